// Writing pictures as the stored files of a pack: JPEG through libjpeg-turbo, plain BMP.
#pragma once

#include <cstdint>
#include <vector>

// 8-bit RGB triples, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality);
// A 24-bit, bottom-up BMP file with a 40-byte info header.
std::vector<uint8_t> EncodeBmp(const RgbImage& image);
