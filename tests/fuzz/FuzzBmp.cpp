// Any bytes as a BMP file: the headers are read and, when they pass, every pixel is decoded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/BmpDecoder.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  try {
    const BmpHeader header = ReadBmpHeader(file);
    if (header.FileBytes > size) __builtin_trap();
    // A few bytes of run-length data may ask for 100 million pixels; leave those to the unit
    // tests so that the fuzzer keeps its pace.
    if (int64_t{header.Width} * header.Height > (int64_t{1} << 22)) return 0;
    std::vector<Pixel> pixels(static_cast<size_t>(header.Width) * static_cast<size_t>(header.Height));
    DecodeBmpPixels(file, header, PixelSurface{pixels.data(), header.Width, header.Height, header.Width});
  } catch (const EInvalidGraphic&) {
  } catch (const EOutOfResources&) {
  }
  return 0;
}
