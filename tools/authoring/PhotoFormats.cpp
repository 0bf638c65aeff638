/*
 * Recognises a picture format from the leading bytes of a file, whatever the file is called, and
 * supplies the format's name for messages. The signatures are tried in turn and the first match
 * wins; HEIF alone needs a walk through a list of brands. A match says nothing about the rest of
 * the file, so a decoder can still refuse it.
 */
#include <algorithm>
#include <string_view>

#include "PhotoCodecs.h"

namespace {

// The length test comes first, so a file too short for the signature gives false and callers may
// ask about any offset.
bool StartsWith(std::span<const uint8_t> file, size_t at, std::string_view magic) {
  return file.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), file.begin() + at,
                    [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

// An ISO media file whose major or compatible brands name a HEIF picture format.
bool IsHeif(std::span<const uint8_t> file) {
  if (!StartsWith(file, 4, "ftyp") || file.size() < 12) return false;
  // The box length is big-endian: bytes 00 00 00 18 give 24, so the brands at 8, 16 and 20 are
  // compared. Widening before the shift keeps a high first byte out of an int's sign bit.
  const size_t boxSize = size_t{file[0]} << 24 | size_t{file[1]} << 16 | size_t{file[2]} << 8 | file[3];
  const size_t end = std::min(file.size(), boxSize);
  for (size_t at = 8; at + 4 <= end; at += 4) {
    if (at == 12) continue;  // the minor version
    for (const std::string_view brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
      if (StartsWith(file, at, brand)) return true;
  }
  return false;
}

}  // namespace

PhotoFormat DetectPhotoFormat(std::span<const uint8_t> file) {
  if (StartsWith(file, 0, "BM")) return PhotoFormat::Bmp;
  if (StartsWith(file, 0, "\xFF\xD8\xFF")) return PhotoFormat::Jpeg;
  if (StartsWith(file, 0, "\x89PNG\r\n\x1A\n")) return PhotoFormat::Png;
  if (StartsWith(file, 0, "GIF87a") || StartsWith(file, 0, "GIF89a")) return PhotoFormat::Gif;
  // The explicit length 4 keeps the zero byte; built from the bare literal, the second signature
  // would shrink to "MM".
  if (StartsWith(file, 0, std::string_view("II*\0", 4)) || StartsWith(file, 0, std::string_view("MM\0*", 4)))
    return PhotoFormat::Tiff;
  if (StartsWith(file, 0, "RIFF") && StartsWith(file, 8, "WEBP")) return PhotoFormat::WebP;
  if (IsHeif(file)) return PhotoFormat::Heif;
  return PhotoFormat::Unknown;
}

const char* PhotoFormatName(PhotoFormat format) {
  switch (format) {
    case PhotoFormat::Bmp: return "BMP";
    case PhotoFormat::Jpeg: return "JPEG";
    case PhotoFormat::Png: return "PNG";
    case PhotoFormat::Gif: return "GIF";
    case PhotoFormat::Tiff: return "TIFF";
    case PhotoFormat::WebP: return "WebP";
    case PhotoFormat::Heif: return "HEIC";
    case PhotoFormat::Unknown: break;
  }
  return "unknown";
}
