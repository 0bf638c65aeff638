// What a JPEG's EXIF block says about the picture as taken: which way up it is and when
// it was taken. Read from memory, every offset and length checked against the data, so
// that any bytes are safe to hand it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct JpegExif {
  // 1 = upright; 2-8 as cameras write them (mirrored and turned by quarter turns).
  std::optional<uint16_t> Orientation;
  // Where the orientation's two bytes lie in the file, in the block's own byte order, so
  // that a picture turned upright can be marked as such in place.
  std::optional<size_t> OrientationOffset;
  bool BigEndian = false;
  // The date taken (DateTimeOriginal) as YYYY-MM-DD, when it holds a plausible date.
  std::optional<std::string> DateTaken;
};

// Reads the first EXIF block among the markers before the first scan. A file that is no
// JPEG, has no EXIF block or a malformed one gives what could be read (often nothing);
// it never throws.
JpegExif ReadJpegExif(std::span<const uint8_t> jpeg);

// Marks the picture as upright (orientation 1) where ReadJpegExif found the orientation.
void MarkUpright(std::span<uint8_t> jpeg, const JpegExif& exif);
