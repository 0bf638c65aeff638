// The photo formats that a camera, a phone or a screenshot gives, and the libraries that
// read them. BMP and JPEG are what a saver stores; every other format is decoded here and
// stored as JPEG. A platform that lacks those libraries refuses the other formats.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/Bitmap.h"

enum class PhotoFormat { Unknown, Bmp, Jpeg, Png, Gif, Tiff, WebP, Heif };

// The format the first bytes announce, whatever the file's name says.
PhotoFormat DetectPhotoFormat(std::span<const uint8_t> file);
const char* PhotoFormatName(PhotoFormat format);

// Pictures larger than this are refused before their pixels are allocated.
inline constexpr int64_t kMaxPhotoPixels = 100'000'000;

// Decodes the first picture (frame, page) of a file of a format other than BMP, with
// transparent pixels composited onto background, into target. A JPEG goes through the
// library that the saver's own decoder may have refused. Throws std::runtime_error with a
// short reason when the file cannot be read.
void DecodePhoto(PhotoFormat format, std::span<const uint8_t> file, Pixel background, TBitmap& target);

// The JPEG turned as its EXIF orientation (2-8) says, without decoding it again; nothing
// when that would leave a partial block at an edge (the turn would not be exact) or the
// platform cannot turn JPEG files losslessly. The EXIF block is copied as it was.
std::optional<std::vector<uint8_t>> TurnJpegLosslessly(std::span<const uint8_t> jpeg, uint16_t orientation);
