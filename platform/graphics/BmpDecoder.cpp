#include "BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "rtl/Exceptions.h"

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kOs2HeaderBytes = 64;
constexpr size_t kMaskBytes = 12;
constexpr int64_t kMaxPixels = 100'000'000;

[[noreturn]] void Invalid(const char* why = "Bitmap image is not valid") { throw EInvalidGraphic(why); }

uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return b[at] | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
int32_t I32(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

bool IsKnownHeaderSize(uint32_t size) {
  switch (size) {
    case kCoreHeaderBytes:
    case kInfoHeaderBytes:
    case 52:  // with red, green and blue masks
    case 56:  // with an alpha mask as well
    case kOs2HeaderBytes:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

bool IsKnownBitCount(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Run-length data is defined for bottom-up pictures of its own depth only; OS/2 2.x gives
// compressions 3 and 4 other meanings (Huffman, 24-bit runs) that are not supported.
bool IsSupportedCompression(const BmpHeader& h, uint32_t headerSize) {
  switch (h.Compression) {
    case kBiRgb:
      return true;
    case kBiRle8:
      return h.BitCount == 8 && !h.TopDown;
    case kBiRle4:
      return h.BitCount == 4 && !h.TopDown;
    case kBiBitfields:
      return (h.BitCount == 16 || h.BitCount == 32) && headerSize != kOs2HeaderBytes;
    default:
      return false;
  }
}

struct Geometry {
  int64_t width = 0;
  int64_t height = 0;  // signed as stored: negative for top-down rows
  uint16_t planes = 0;
  uint32_t colorsUsed = 0;
  uint32_t imageBytes = 0;
};

Geometry ReadGeometry(std::span<const uint8_t> file, uint32_t headerSize, BmpHeader& h) {
  Geometry g;
  if (headerSize == kCoreHeaderBytes) {
    g.width = U16(file, 18);
    g.height = U16(file, 20);
    g.planes = U16(file, 22);
    h.BitCount = U16(file, 24);
    h.Compression = kBiRgb;
  } else {
    g.width = I32(file, 18);
    g.height = I32(file, 22);
    g.planes = U16(file, 26);
    h.BitCount = U16(file, 28);
    h.Compression = U32(file, 30);
    g.imageBytes = U32(file, 34);
    g.colorsUsed = U32(file, 46);
  }
  return g;
}

void CheckSize(const Geometry& g, BmpHeader& h) {
  if (g.width <= 0 || g.height == 0 || g.height == INT32_MIN) Invalid();
  h.TopDown = g.height < 0;
  h.Width = static_cast<int32_t>(g.width);
  h.Height = static_cast<int32_t>(h.TopDown ? -g.height : g.height);
  if (int64_t{h.Width} * h.Height > kMaxPixels) {
    throw EOutOfResources("Not enough storage is available to process this command");
  }
}

// Masks sit inside headers of 52 bytes and more, or follow a 40-byte header.
// Returns where the colour table starts.
size_t ReadMasks(std::span<const uint8_t> file, uint32_t headerSize, BmpHeader& h) {
  size_t tableStart = kFileHeaderBytes + headerSize;
  if (h.Compression == kBiBitfields) {
    size_t at = kFileHeaderBytes + kInfoHeaderBytes;
    if (headerSize == kInfoHeaderBytes) tableStart += kMaskBytes;
    if (file.size() < at + kMaskBytes) Invalid();
    for (uint32_t& mask : h.Masks) {
      mask = U32(file, at);
      at += 4;
    }
  } else if (h.BitCount == 16) {
    h.Masks = {0x7C00, 0x03E0, 0x001F};  // 5-5-5; 32 bits without masks are read byte by byte
  }
  return tableStart;
}

// The colour table as the headers declare it: biClrUsed entries, or as many as the depth
// can address when that is 0; 3 bytes each behind a core header, 4 behind the others.
struct ColorTable {
  uint64_t entries = 0;
  size_t entryBytes = 4;
  uint64_t Bytes() const { return entries * entryBytes; }
};

uint64_t DepthEntries(const BmpHeader& h) { return h.BitCount <= 8 ? uint64_t{1} << h.BitCount : 0; }

ColorTable DeclaredTable(uint32_t headerSize, uint32_t colorsUsed, const BmpHeader& h) {
  return {colorsUsed != 0 ? colorsUsed : DepthEntries(h), headerSize == kCoreHeaderBytes ? size_t{3} : size_t{4}};
}

// Reads the entries that the pixels can address and that lie in front of the pixel data.
void ReadPalette(std::span<const uint8_t> file, size_t tableStart, const ColorTable& table, BmpHeader& h) {
  const uint64_t room = (h.PixelOffset - tableStart) / table.entryBytes;
  const uint64_t used = std::min({table.entries, DepthEntries(h), room});
  for (size_t i = 0; i < used; ++i) {
    const size_t at = tableStart + i * table.entryBytes;
    h.Palette[i] = MakePixel(file[at + 2], file[at + 1], file[at]);
  }
}

uint64_t RowBytes(const BmpHeader& h) { return (uint64_t(h.Width) * h.BitCount + 31) / 32 * 4; }

bool IsRunLength(const BmpHeader& h) { return h.Compression == kBiRle8 || h.Compression == kBiRle4; }

// The pixel data starts where the file header points, unless that points into the headers;
// then it follows the colour table. A table that runs into the pixel data ends there.
void LocatePixels(std::span<const uint8_t> file, uint32_t offBits, size_t tableStart, uint64_t tableBytes,
                  uint32_t imageBytes, BmpHeader& h) {
  const uint64_t offset = offBits >= tableStart ? offBits : tableStart + tableBytes;
  if (offset > file.size() || offset > UINT32_MAX) Invalid();
  const uint64_t available = file.size() - offset;
  uint64_t needed;
  if (IsRunLength(h)) {
    needed = imageBytes != 0 && imageBytes <= available ? imageBytes : available;
  } else {
    needed = RowBytes(h) * uint64_t(h.Height);
    if (needed > available) Invalid();
  }
  h.PixelOffset = static_cast<uint32_t>(offset);
  h.PixelBytes = static_cast<size_t>(needed);
  h.FileBytes = static_cast<size_t>(offset + needed);
}

// One colour channel of a bit mask, widened to 8 bits by repeating its bits (5 bits abcde
// become abcdeabc) or cut to its top 8 bits.
class MaskChannel {
 public:
  explicit MaskChannel(uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), bits_(std::bit_width(mask >> shift_)) {
    if (bits_ > 8) return;
    for (uint32_t v = 0; v < (1u << bits_); ++v) widened_[v] = Widen(v);
  }

  uint8_t operator()(uint32_t value) const {
    const uint32_t v = (value & mask_) >> shift_;
    return bits_ > 8 ? static_cast<uint8_t>(v >> (bits_ - 8)) : widened_[v];
  }

 private:
  uint8_t Widen(uint32_t v) const {
    if (bits_ == 0) return 0;
    uint32_t out = 0;
    for (int s = 8 - bits_; s > -bits_; s -= bits_) out |= s >= 0 ? v << s : v >> -s;
    return static_cast<uint8_t>(out);
  }

  uint32_t mask_;
  int shift_;
  int bits_;
  std::array<uint8_t, 256> widened_{};
};

struct MaskedColor {
  MaskChannel red, green, blue;
  explicit MaskedColor(const std::array<uint32_t, 3>& m) : red(m[0]), green(m[1]), blue(m[2]) {}
  Pixel operator()(uint32_t v) const { return MakePixel(red(v), green(v), blue(v)); }
};

void DecodeRow(const uint8_t* src, const BmpHeader& h, const MaskedColor& masked, Pixel* dst) {
  const int32_t w = h.Width;
  switch (h.BitCount) {
    case 1:
      for (int32_t x = 0; x < w; ++x) dst[x] = h.Palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (int32_t x = 0; x < w; ++x) dst[x] = h.Palette[(x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4];
      break;
    case 8:
      for (int32_t x = 0; x < w; ++x) dst[x] = h.Palette[src[x]];
      break;
    case 16:
      for (int32_t x = 0; x < w; ++x) dst[x] = masked(U16({src + 2 * x, 2}, 0));
      break;
    case 24:
      for (int32_t x = 0; x < w; ++x, src += 3) dst[x] = MakePixel(src[2], src[1], src[0]);
      break;
    case 32:
      if (h.Compression == kBiBitfields) {
        for (int32_t x = 0; x < w; ++x) dst[x] = masked(U32({src + 4 * x, 4}, 0));
      } else {
        for (int32_t x = 0; x < w; ++x, src += 4) dst[x] = MakePixel(src[2], src[1], src[0]);
      }
      break;
  }
}

void DecodeRows(std::span<const uint8_t> data, const BmpHeader& h, const PixelSurface& target) {
  const MaskedColor masked(h.Masks);
  const size_t rowBytes = static_cast<size_t>(RowBytes(h));
  for (int32_t r = 0; r < h.Height; ++r) {
    const int32_t y = h.TopDown ? r : h.Height - 1 - r;
    DecodeRow(data.data() + size_t(r) * rowBytes, h, masked, target.Row(y));
  }
}

// Writes run-length output row by row. Pixels beyond a row's end are dropped, so runs and
// deltas that overshoot a row are clipped rather than wrapped into the next one.
class RunWriter {
 public:
  RunWriter(const BmpHeader& h, const PixelSurface& target) : h_(h), target_(target) { SeekLine(0); }

  // count pixels whose colour-table indices indexAt(0..count-1) gives.
  template <class IndexAt>
  void Write(int count, IndexAt indexAt) {
    const int64_t visible = row_ ? std::clamp<int64_t>(h_.Width - x_, 0, count) : 0;
    for (int64_t i = 0; i < visible; ++i) row_[x_ + i] = h_.Palette[indexAt(i)];
    x_ += count;
  }
  void EndLine() {
    x_ = 0;
    SeekLine(line_ + 1);
  }
  void Move(uint8_t dx, uint8_t dy) {
    x_ += dx;
    SeekLine(line_ + dy);
  }
  bool Done() const { return line_ >= h_.Height; }

 private:
  // Lines count from the bottom row up.
  void SeekLine(int64_t line) {
    line_ = line;
    row_ = line < h_.Height ? target_.Row(h_.Height - 1 - static_cast<int32_t>(line)) : nullptr;
  }

  const BmpHeader& h_;
  const PixelSurface& target_;
  Pixel* row_ = nullptr;
  int64_t x_ = 0;
  int64_t line_ = 0;
};

uint8_t Nibble(uint8_t byte, int64_t i) { return (i & 1) ? byte & 0x0F : byte >> 4; }

void PutRun(RunWriter& out, bool fourBits, int count, uint8_t value) {
  if (fourBits) {
    out.Write(count, [value](int64_t i) { return Nibble(value, i); });
  } else {
    out.Write(count, [value](int64_t) { return value; });
  }
}

// Absolute runs: count pixels from the following bytes, padded to an even byte count.
size_t PutAbsolute(RunWriter& out, bool fourBits, int count, std::span<const uint8_t> rest) {
  const size_t bytes = fourBits ? (size_t(count) + 1) / 2 : size_t(count);
  if (bytes > rest.size()) Invalid();
  if (fourBits) {
    out.Write(count, [rest](int64_t i) { return Nibble(rest[i / 2], i); });
  } else {
    out.Write(count, [rest](int64_t i) { return rest[i]; });
  }
  return std::min(bytes + (bytes & 1), rest.size());
}

// Run-length data as pairs: a count with a value, or 0 with an escape (0 end of line,
// 1 end of bitmap, 2 delta, 3..255 an absolute run). Data that ends without the end of
// bitmap ends the picture there.
void DecodeRunLength(std::span<const uint8_t> data, const BmpHeader& h, const PixelSurface& target) {
  for (int32_t y = 0; y < h.Height; ++y) std::fill_n(target.Row(y), h.Width, h.Palette[0]);
  const bool fourBits = h.Compression == kBiRle4;
  RunWriter out(h, target);
  size_t pos = 0;
  while (pos + 2 <= data.size() && !out.Done()) {
    const uint8_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      PutRun(out, fourBits, count, value);
    } else if (value == 0) {
      out.EndLine();
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (pos + 2 > data.size()) Invalid();
      out.Move(data[pos], data[pos + 1]);
      pos += 2;
    } else {
      pos += PutAbsolute(out, fourBits, value, data.subspan(pos));
    }
  }
}

}  // namespace

BmpHeader ReadBmpHeader(std::span<const uint8_t> file) {
  if (file.size() < kFileHeaderBytes + 4 || file[0] != 'B' || file[1] != 'M') Invalid();
  const uint32_t offBits = U32(file, 10);
  const uint32_t headerSize = U32(file, 14);
  if (!IsKnownHeaderSize(headerSize) || file.size() < kFileHeaderBytes + headerSize) Invalid();

  BmpHeader h;
  const Geometry g = ReadGeometry(file, headerSize, h);
  if (g.planes != 1 || !IsKnownBitCount(h.BitCount)) Invalid();
  CheckSize(g, h);
  if (!IsSupportedCompression(h, headerSize)) Invalid();

  const size_t tableStart = ReadMasks(file, headerSize, h);
  const ColorTable table = DeclaredTable(headerSize, g.colorsUsed, h);
  LocatePixels(file, offBits, tableStart, table.Bytes(), g.imageBytes, h);
  ReadPalette(file, tableStart, table, h);
  return h;
}

void DecodeBmpPixels(std::span<const uint8_t> file, const BmpHeader& header, const PixelSurface& target) {
  if (target.Pixels == nullptr || target.Width != header.Width || target.Height != header.Height) {
    throw std::invalid_argument("DecodeBmpPixels: target does not match the picture");
  }
  if (header.FileBytes > file.size() || header.PixelOffset + header.PixelBytes != header.FileBytes) Invalid();
  const std::span<const uint8_t> data = file.subspan(header.PixelOffset, header.PixelBytes);
  if (IsRunLength(header)) {
    DecodeRunLength(data, header, target);
  } else {
    DecodeRows(data, header, target);
  }
}
