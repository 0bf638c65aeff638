/*
 * Finds the first EXIF block in a JPEG held in memory and takes from it the orientation, the place
 * of its two bytes and the date taken. ReadJpegExif walks the marker segments and hands APP1
 * payloads to ReadExifBlock, which lays a TiffReader over the bytes behind the "Exif" header.
 * ReadHeader has to run before the other reads, because it sets the byte order they depend on.
 * Offsets inside the reader count from the TIFF start; the orientation's is turned into a file
 * offset, so that MarkUpright can overwrite the value in place.
 */
#include "JpegExif.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint16_t kAsciiType = 2;
constexpr size_t kEntrySize = 12;

// The TIFF structure inside the EXIF block: offsets count from its first byte.
class TiffReader {
 public:
  explicit TiffReader(std::span<const uint8_t> tiff) : tiff_(tiff) {}

  // The byte order has to be known before the 42 can be read, hence the order of steps. The
  // directory offset is handed out unchecked; FindEntry tests it.
  bool ReadHeader(uint32_t& firstIfd) {
    if (tiff_.size() < 8) return false;
    if (tiff_[0] == 'I' && tiff_[1] == 'I') {
      bigEndian_ = false;
    } else if (tiff_[0] == 'M' && tiff_[1] == 'M') {
      bigEndian_ = true;
    } else {
      return false;
    }
    return U16(2) == 42 && U32(4, firstIfd);
  }

  bool BigEndian() const { return bigEndian_; }

  // The entry with the tag in the directory at offset: its own offset, or nothing.
  std::optional<size_t> FindEntry(uint32_t ifd, uint16_t tag) const {
    // Comparing before subtracting keeps the unsigned difference from wrapping when the offset
    // lies past the end.
    if (ifd > tiff_.size() || tiff_.size() - ifd < 2) return std::nullopt;
    const size_t count = U16(ifd);
    const size_t first = size_t{ifd} + 2;
    // Only entries that fit whole are visited, whatever the count claims: with 30 bytes left and a
    // count of 5, room is 2. An entry returned from here therefore has all its 12 bytes in range,
    // which Type, Count and ValueOffset rely on.
    const size_t room = (tiff_.size() - first) / kEntrySize;
    for (size_t i = 0; i < std::min(count, room); ++i) {
      const size_t entry = first + i * kEntrySize;
      if (U16(entry) == tag) return entry;
    }
    return std::nullopt;
  }

  uint16_t Type(size_t entry) const { return U16(entry + 2); }
  uint32_t Count(size_t entry) const { return Raw32(entry + 4); }
  // Where an entry's value lies: inside the entry when it fits in four bytes.
  std::optional<size_t> ValueOffset(size_t entry, size_t valueSize) const {
    if (valueSize <= 4) return entry + 8;
    const uint32_t offset = Raw32(entry + 8);
    if (offset > tiff_.size() || tiff_.size() - offset < valueSize) return std::nullopt;
    return offset;
  }

  // Does no range check: the caller must know that both bytes exist. U32 is the checked way in for
  // four bytes.
  uint16_t U16(size_t at) const {
    return bigEndian_ ? uint16_t(tiff_[at] << 8 | tiff_[at + 1]) : uint16_t(tiff_[at + 1] << 8 | tiff_[at]);
  }
  bool U32(size_t at, uint32_t& value) const {
    if (at > tiff_.size() || tiff_.size() - at < 4) return false;
    value = Raw32(at);
    return true;
  }
  std::span<const uint8_t> Bytes(size_t at, size_t size) const { return tiff_.subspan(at, size); }

 private:
  uint32_t Raw32(size_t at) const {
    return bigEndian_ ? uint32_t(U16(at)) << 16 | U16(at + 2) : uint32_t(U16(at + 2)) << 16 | U16(at);
  }

  std::span<const uint8_t> tiff_;
  bool bigEndian_ = false;
};

// "YYYY:MM:DD HH:MM:SS" as YYYY-MM-DD; cameras without a clock write blanks or zeros.
std::optional<std::string> DateOf(std::span<const uint8_t> text) {
  // Only the first ten characters count, so "2021:07:04 10:00:00" gives "2021-07-04" and the time
  // is ignored.
  if (text.size() < 10 || text[4] != ':' || text[7] != ':') return std::nullopt;
  std::string date(text.begin(), text.begin() + 10);
  for (const size_t digit : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (!std::isdigit(static_cast<unsigned char>(date[digit]))) return std::nullopt;
  if (date.starts_with("0000") || date.substr(5, 2) == "00" || date.substr(8, 2) == "00") return std::nullopt;
  date[4] = date[7] = '-';
  return date;
}

void ReadOrientation(const TiffReader& tiff, uint32_t ifd0, size_t tiffStart, JpegExif& exif) {
  const std::optional<size_t> entry = tiff.FindEntry(ifd0, kOrientationTag);
  if (!entry || tiff.Type(*entry) != kShortType || tiff.Count(*entry) != 1) return;
  // A single SHORT fills the first two of the four value bytes in either byte order, so it is read
  // at entry + 8 without following an offset.
  exif.Orientation = tiff.U16(*entry + 8);
  exif.OrientationOffset = tiffStart + *entry + 8;
}

void ReadDateTaken(const TiffReader& tiff, uint32_t ifd0, JpegExif& exif) {
  const std::optional<size_t> pointer = tiff.FindEntry(ifd0, kExifIfdTag);
  uint32_t exifIfd = 0;
  // The date is not in the first directory but in one of its own, whose offset is the value of
  // this entry.
  if (!pointer || tiff.Type(*pointer) != kLongType || !tiff.U32(*pointer + 8, exifIfd)) return;
  const std::optional<size_t> entry = tiff.FindEntry(exifIfd, kDateTimeOriginalTag);
  if (!entry || tiff.Type(*entry) != kAsciiType) return;
  const size_t size = tiff.Count(*entry);
  if (const std::optional<size_t> at = tiff.ValueOffset(*entry, size)) exif.DateTaken = DateOf(tiff.Bytes(*at, size));
}

// Whether the block is an EXIF block (an APP1 segment may also hold XMP, for one).
bool ReadExifBlock(std::span<const uint8_t> block, size_t blockStart, JpegExif& exif) {
  static constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (block.size() < sizeof kExifHeader || !std::equal(std::begin(kExifHeader), std::end(kExifHeader), block.begin()))
    return false;
  TiffReader tiff(block.subspan(sizeof kExifHeader));
  uint32_t ifd0 = 0;
  // Still true: the block was EXIF, so the search ends here with the fields left empty.
  if (!tiff.ReadHeader(ifd0)) return true;
  exif.BigEndian = tiff.BigEndian();
  ReadOrientation(tiff, ifd0, blockStart + sizeof kExifHeader, exif);
  ReadDateTaken(tiff, ifd0, exif);
  return true;
}

}  // namespace

JpegExif ReadJpegExif(std::span<const uint8_t> jpeg) {
  JpegExif exif;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return exif;
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return exif;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return exif;  // the first scan or the end: no more markers
    // The length counts its own two bytes but not the marker. With a segment at 2 and a length of
    // 16, the payload is 14 bytes from 6 and the next marker is at 20.
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (length < 2 || jpeg.size() - (at + 2) < length) return exif;
    if (marker == 0xE1 && ReadExifBlock(jpeg.subspan(at + 4, length - 2), at + 4, exif)) return exif;
    at += 2 + length;
  }
  return exif;
}

void MarkUpright(std::span<uint8_t> jpeg, const JpegExif& exif) {
  // The size is tested first so that size - 2 cannot wrap; both bytes of the value must lie inside
  // the data.
  if (!exif.OrientationOffset || jpeg.size() < 2 || *exif.OrientationOffset > jpeg.size() - 2) return;
  uint8_t* value = jpeg.data() + *exif.OrientationOffset;
  value[0] = exif.BigEndian ? 0 : 1;
  value[1] = exif.BigEndian ? 1 : 0;
}
