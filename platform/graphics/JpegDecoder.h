// JPEG files decoded from memory by libjpeg, straight into 0x00RRGGBB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "Bitmap.h"

enum class JpegColorModel { Grey, YCbCr, Rgb, Cmyk, Ycck };

// What the markers before the first scan say.
struct JpegHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int Components = 0;
  JpegColorModel ColorModel = JpegColorModel::YCbCr;
  bool Progressive = false;
};

// Pictures larger than this, at the size they are decoded at, are refused.
inline constexpr int64_t kMaxJpegPixels = 100'000'000;

// Reads the markers up to the first scan. Throws EInvalidGraphic when they are malformed,
// truncated or describe a colour space that cannot be shown.
JpegHeader ReadJpegHeader(std::span<const uint8_t> data);

// The size of the picture decoded at 1/scale (1, 2, 4 or 8): the DCT scaling rounds up.
int32_t ScaledJpegExtent(int32_t extent, int scale);

// The smallest decode (scale 8, 4 or 2, else 1) that is still at least as large as a
// destination of destWidth x destHeight, so that a picture drawn at half its size or
// less needs only a reduced decode.
int JpegScaleFor(const JpegHeader& header, int32_t destWidth, int32_t destHeight);

// Decodes the picture at 1/scale into target, which it resizes. Throws EOutOfResources
// before allocating anything when the result would exceed kMaxJpegPixels (or libjpeg's own
// buffers would grow too large), EInvalidGraphic when the data is bad; a target that was
// resized is then white. Decoding stops at the end-of-image marker (sequential pictures:
// at their last row), so whatever lies behind the picture is never looked at.
void DecodeJpeg(std::span<const uint8_t> data, int scale, TBitmap& target);
