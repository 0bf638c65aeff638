// Where the photo libraries are not built (the Windows tools), BMP and JPEG files are all
// that a saver can be made of; a JPEG is turned upright by decoding it.
#include <stdexcept>
#include <string>

#include "PhotoCodecs.h"

void DecodePhoto(PhotoFormat format, std::span<const uint8_t>, Pixel, TBitmap&) {
  throw std::runtime_error(std::string("this saverpack reads only BMP and JPEG files that its saver can show, not ") +
                           PhotoFormatName(format) + " (the Linux saverpack converts it)");
}

std::optional<std::vector<uint8_t>> TurnJpegLosslessly(std::span<const uint8_t>, uint16_t) { return std::nullopt; }
