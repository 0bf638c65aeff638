/*
 * Packs a surface's pixels into an unpadded RGB buffer and hands it to libpng's simplified
 * interface, which writes the whole file in one call.
 */
#include "PngWriter.h"

#include <png.h>

#include <vector>

#include "rtl/Exceptions.h"

void WritePng(const std::string& fileName, const PixelSurface& surface) {
  if (surface.Width <= 0 || surface.Height <= 0) throw EFCreateError(fileName);
  std::vector<uint8_t> rgb(static_cast<size_t>(surface.Width) * static_cast<size_t>(surface.Height) * 3);
  uint8_t* out = rgb.data();
  for (int32_t y = 0; y < surface.Height; ++y) {
    const Pixel* row = surface.Row(y);
    for (int32_t x = 0; x < surface.Width; ++x) {
      *out++ = PixelRed(row[x]);
      *out++ = PixelGreen(row[x]);
      *out++ = PixelBlue(row[x]);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width);
  image.height = static_cast<png_uint_32>(surface.Height);
  image.format = PNG_FORMAT_RGB;
  // The row stride of 0 lets libpng derive it from width and format, which holds only because the
  // buffer has no padding between rows.
  if (!png_image_write_to_file(&image, fileName.c_str(), 0, rgb.data(), 0, nullptr)) throw EFCreateError(fileName);
}
