// A photo as a saver stores it. BMP and JPEG files are stored byte for byte when the
// saver's own decoders read them, they fit the largest size asked for and a JPEG stands
// upright; anything else is decoded, turned upright, scaled down and stored as JPEG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/Types.h"

struct PictureSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const PictureSize&) const = default;
};

// "WIDTHxHEIGHT", each from 1 to 65535; nothing for any other text.
std::optional<PictureSize> ParsePictureSize(std::string_view text);

// The quality of the JPEG files that import writes.
inline constexpr int kImportJpegQuality = 92;

struct ImportOptions {
  TColor BackColor = clBlack;           // what shows through transparent pixels
  std::optional<PictureSize> MaxSize;   // larger pictures are scaled down to fit it
};

struct ImportedPicture {
  std::vector<uint8_t> Bytes;
  std::string Ext;     // ".bmp" or ".jpg", as the pack records it
  std::string Change;  // what import did, for the progress line: empty when stored as it was
};

// Throws std::runtime_error with a short reason when the file cannot be read or converted.
ImportedPicture ImportPicture(std::vector<uint8_t> file, const ImportOptions& options);
