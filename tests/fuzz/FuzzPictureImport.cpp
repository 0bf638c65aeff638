// Any bytes as a photo to build a saver of: our glue around each format's library (memory
// readers, the first GIF frame on its screen, alpha onto the background), the EXIF turn and
// the scaling to MaxSize.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "PictureImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    ImportPicture(std::vector<uint8_t>(data, data + size), {0x604020, PictureSize{64, 48}});
  } catch (const std::runtime_error&) {
  }
  return 0;
}
