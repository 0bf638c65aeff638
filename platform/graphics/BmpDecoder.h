// BMP files as the Windows loader reads them, from memory.
#pragma once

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
  // Further fields private to the decoder (palette, masks) may follow.
};

// Reads the file header ("BM"), the info header and the colour table.
// Throws EInvalidGraphic on anything malformed, truncated or unsupported.
BmpHeader ReadBmpHeader(std::span<const uint8_t> file);

// Decodes the pixels into target, which is header.Width x header.Height, top row first.
// Throws EInvalidGraphic when the pixel data is bad; never reads outside file.
void DecodeBmpPixels(std::span<const uint8_t> file, const BmpHeader& header, const PixelSurface& target);
