// Any bytes as a photo's EXIF block: what is read, and marking it upright where the
// orientation was found, which must then read back as upright.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "JpegExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> jpeg(data, data + size);
  const JpegExif exif = ReadJpegExif(jpeg);
  if (!exif.OrientationOffset) return 0;
  MarkUpright(jpeg, exif);
  if (ReadJpegExif(jpeg).Orientation != 1) std::abort();
  return 0;
}
