/*
 * Encodes RGB pixels in memory as complete JPEG or BMP files, returned as byte vectors. JPEG goes
 * through libjpeg, whose own output buffer is copied and then freed; BMP is put together field by
 * field, low byte first. Both read the pixels as unpadded rows of width * 3 bytes and rely on the
 * vector holding all of them.
 */
#include "PictureEncoders.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);  // compressing our own pixels cannot meet bad data
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer and may replace it as the output grows, so pointer and size are
  // final only after jpeg_finish_compress. Destroying the compressor does not release it, hence
  // the std::free below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(image.width);
  c.image_height = static_cast<JDIMENSION>(image.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, which must be set before this call, and they reset the
  // quality, which must be set after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
  while (c.next_scanline < c.image_height) {
    auto* row = const_cast<JSAMPLE*>(image.rgb.data() + static_cast<size_t>(c.next_scanline) * image.width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const RgbImage& image) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16, while
  // width 4 needs 12 and stays at 12.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + pixelBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, pixelBytes);
  Put32(out, 3780);  // 96 pixels per inch
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // The positive height in the header means that the bottom row comes first; within a pixel the
  // order is blue, green, red.
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
    for (int x = 0; x < image.width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    out.resize(out.size() + (rowBytes - static_cast<uint32_t>(image.width) * 3), 0);
  }
  return out;
}
