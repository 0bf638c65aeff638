// BMP files as the Windows loader reads them, from memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Types.h"

// What the headers of a BMP file say, checked against the bytes that are there.
struct BmpHeader {
  int32_t Width = 0;
  int32_t Height = 0;   // always positive; TopDown tells the row order
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t PixelOffset = 0;  // from the start of the file
  size_t FileBytes = 0;      // bytes of the file that the picture uses, from its start

  // For the decoder: the colour table of 1, 4 and 8 bits per pixel (entries the file does not
  // give stay black), and the red, green and blue masks of 16 and 32 bits per pixel.
  std::array<Pixel, 256> Palette{};
  std::array<uint32_t, 3> Masks{};
  size_t PixelBytes = 0;  // length of the pixel data from PixelOffset on
};

// Reads the file header ("BM"), the info header and the colour table.
// Throws EInvalidGraphic on anything malformed, truncated or unsupported, and
// EOutOfResources for a picture of more than 100 million pixels.
BmpHeader ReadBmpHeader(std::span<const uint8_t> file);

// Decodes the pixels into target, which is header.Width x header.Height, top row first.
// Throws EInvalidGraphic when the pixel data is bad; never reads outside file.
// Pixels that run-length data skips (deltas, early line or bitmap ends) get colour-table
// entry 0, as in the zero-filled index memory that the Windows loader decodes into.
void DecodeBmpPixels(std::span<const uint8_t> file, const BmpHeader& header, const PixelSurface& target);
