/*
 * Runs the BMP decoder over stored fixture files, over the same files with rewritten headers or
 * rows, and over small files assembled from a list of fields. Decode has ReadBmpHeader parse the
 * headers first and then passes the result to DecodeBmpPixels with a buffer to fill; the last test
 * goes through TBitmap::LoadFromStream instead. The result is compared pixel by pixel, top row
 * first, with a reference image or with colours written in the test, and refused input is sorted
 * by the exception it raises. The helpers patch fields at fixed file offsets, counting 14 bytes of
 * file header before the info header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "graphics/Bitmap.h"
#include "graphics/BmpDecoder.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr Pixel kUntouched = 0xDEADBEEF;  // no decoded pixel has a nonzero top byte

// Pixels holds Width * Height entries without row padding, so the pixel at x, y is Pixels[y *
// Width + x]. The comparison derives its coordinates from that.
struct Picture {
  int32_t Width = 0, Height = 0;
  std::vector<Pixel> Pixels;  // top row first
};

Bytes Fixture(const std::string& name) { return TempDir::Read(std::string(SAVER_FIXTURES) + "/bmp/" + name); }

// ImageMagick's own decoding of a fixture, as the binary PPM that make-fixtures wrote.
Picture Reference(const std::string& name) {
  std::ifstream in(std::string(SAVER_FIXTURES) + "/bmp/" + name + ".ppm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Picture p;
  in >> magic >> p.Width >> p.Height >> maxValue;
  // Skips the one whitespace byte between the maximum value and the binary samples. The formatted
  // read stops in front of it, and if it stayed, each sample would be read one byte early.
  in.get();
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns void.
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(maxValue, 255);
  for (int32_t i = 0; i < p.Width * p.Height; ++i) {
    uint8_t rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    p.Pixels.push_back(MakePixel(rgb[0], rgb[1], rgb[2]));
  }
  // A read past the end leaves the stream in a failed state, so this one check after the loop
  // covers the header and each sample.
  EXPECT_TRUE(in) << name;
  return p;
}

// The buffer starts out as kUntouched, so a pixel the decoder leaves out shows up as a mismatch
// instead of passing for black. It is sized from the parsed header, so a top-down file must also
// come back from ReadBmpHeader with a positive height.
Picture Decode(const Bytes& file) {
  const BmpHeader h = ReadBmpHeader(file);
  Picture p{h.Width, h.Height, std::vector<Pixel>(size_t(h.Width) * h.Height, kUntouched)};
  DecodeBmpPixels(file, h, PixelSurface{p.Pixels.data(), p.Width, p.Height, p.Width});
  return p;
}

// The sizes are compared first because the loop indexes both pixel arrays by the wanted count. The
// fatal assertions leave just this function, so a caller's loop goes on with its next case. Index
// 11 in a picture 6 wide is reported as x 5, y 1.
void ExpectSamePicture(const Picture& got, const Picture& want, const std::string& label) {
  ASSERT_EQ(got.Width, want.Width) << label;
  ASSERT_EQ(got.Height, want.Height) << label;
  for (size_t i = 0; i < want.Pixels.size(); ++i) {
    ASSERT_EQ(got.Pixels[i], want.Pixels[i]) << label << " at x " << i % want.Width << ", y " << i / want.Width;
  }
}

// Goes through memcpy because fields at offsets such as 10 or 14 are not aligned for a 32-bit
// read. The bytes are taken in host order, which fits the file's little-endian fields on a
// little-endian machine.
uint32_t GetU32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void PutU32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void PutU16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void AppendU32(Bytes& b, uint32_t v) {
  // Grows first, since PutU32 overwrites in place and needs its four bytes to exist.
  b.resize(b.size() + 4);
  PutU32(b, b.size() - 4, v);
}

// Each name needs two files in the fixture folder, name.bmp and name.ppm. The truncation test
// walks this list too, so a fixture added here is also decoded at each shorter length, and a large
// one costs time there.
const char* const kImageMagickFixtures[] = {
    "core-1", "core-4",   "core-8", "core-24", "info-1", "info-4", "info-8",  "info-rle8",
    "info-24", "info-32", "v5-rle8", "v5-24",  "v5-565", "v5-555", "v5-32",
};

// The same picture in a header that ImageMagick does not write: the header is cut to or padded
// to newSize bytes; masksAfter moves the masks of a longer header behind a 40-byte one.
Bytes Reheader(const Bytes& file, uint32_t newSize, bool masksAfter = false) {
  const uint32_t oldSize = GetU32(file, 14);
  // The minimum keeps this copy inside the old header. When the header grows, the resize fills the
  // rest with zeros, for instance 24 bytes when 40 becomes 64.
  Bytes out(file.begin(), file.begin() + 14 + std::min(oldSize, newSize));
  out.resize(14 + newSize);
  // The three masks are bytes 40 to 51 of a longer header, which is file offset 54 to 65. Behind a
  // 40-byte header they land at the same offset again, now outside the header.
  if (masksAfter) out.insert(out.end(), file.begin() + 54, file.begin() + 66);
  out.insert(out.end(), file.begin() + 14 + oldSize, file.end());
  // Negative when the header shrinks: 124 bytes cut to 40 plus 12 bytes of masks gives -72. Added
  // to the unsigned pixel offset below, it wraps to the right result, so an offset of 138 becomes
  // 66.
  const int32_t grown = static_cast<int32_t>(out.size() - file.size());
  PutU32(out, 14, newSize);
  PutU32(out, 2, static_cast<uint32_t>(out.size()));
  PutU32(out, 10, GetU32(file, 10) + grown);
  return out;
}

// The same picture stored top row first: negative height, rows in reverse order.
Bytes TopDown(const Bytes& file) {
  Bytes out = file;
  const int32_t width = static_cast<int32_t>(GetU32(file, 18)), height = static_cast<int32_t>(GetU32(file, 22));
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, hence 12 bytes. Run-length data has no fixed row size, so such files must not be passed
  // in.
  const size_t rowBytes = (size_t(width) * (file[28] | file[29] << 8) + 31) / 32 * 4;
  const size_t start = GetU32(file, 10);
  for (int32_t r = 0; r < height; ++r) {
    // Reads from file and writes to out, so no row is overwritten before it has been copied.
    std::memcpy(&out[start + r * rowBytes], &file[start + (height - 1 - r) * rowBytes], rowBytes);
  }
  PutU32(out, 22, static_cast<uint32_t>(-height));
  return out;
}

Bytes WithOffset(const Bytes& file, uint32_t offBits) {
  Bytes out = file;
  PutU32(out, 10, offBits);
  return out;
}

// A BMP file with a 40-byte (or longer, zero-padded) info header, built field by field.
struct BmpSpec {
  // The tests fill this struct with designated initializers, which C++ accepts only in declaration
  // order; moving a member breaks them.
  int32_t Width = 1, Height = 1;
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  std::vector<Pixel> Palette{};  // written as blue, green, red, 0
  std::optional<uint32_t> ColorsUsed{};  // the palette's length unless given
  std::vector<uint32_t> MasksAfterHeader{};
  Bytes Data{};
  uint32_t HeaderSize = 40;
  uint16_t Planes = 1;
  bool ZeroOffset = false;  // bfOffBits 0: the pixels follow the colour table
};

// Lays the file out as headers, masks, palette, pixels. The pixel offset is the length reached
// after the palette, and the file size is the length at the very end, so both must be written at
// those points. With a 40-byte header and two colours, the pixels start at 14 + 40 + 8 = 62.
Bytes Build(const BmpSpec& s) {
  Bytes b(14 + s.HeaderSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 14, s.HeaderSize);
  PutU32(b, 18, static_cast<uint32_t>(s.Width));
  PutU32(b, 22, static_cast<uint32_t>(s.Height));
  PutU16(b, 26, s.Planes);
  PutU16(b, 28, s.Bits);
  PutU32(b, 30, s.Compression);
  PutU32(b, 34, static_cast<uint32_t>(s.Data.size()));
  PutU32(b, 46, s.ColorsUsed.value_or(static_cast<uint32_t>(s.Palette.size())));
  for (uint32_t m : s.MasksAfterHeader) AppendU32(b, m);
  for (Pixel p : s.Palette) AppendU32(b, p & 0xFFFFFF);
  PutU32(b, 10, s.ZeroOffset ? 0 : static_cast<uint32_t>(b.size()));
  b.insert(b.end(), s.Data.begin(), s.Data.end());
  PutU32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

constexpr Pixel kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080, kBlack = 0, kWhite = 0xFFFFFF;

// A picture given as palette indices, top row first.
Picture FromIndices(int32_t width, const std::vector<Pixel>& palette, const std::vector<int>& indices) {
  // The height follows from the index count, so the count must be a multiple of the width: 24
  // indices at width 6 make 4 rows.
  Picture p{width, static_cast<int32_t>(indices.size()) / width, {}};
  for (int i : indices) p.Pixels.push_back(palette[i]);
  return p;
}

enum class Outcome { Decoded, Invalid, TooLarge };

// Other exception types are not caught here and fail the calling test. A plain allocation failure
// in Decode's buffer therefore does not count as a refusal by the decoder.
Outcome Try(const Bytes& file) {
  try {
    Decode(file);
    return Outcome::Decoded;
  } catch (const EInvalidGraphic&) {
    return Outcome::Invalid;
  } catch (const EOutOfResources&) {
    return Outcome::TooLarge;
  }
}

}  // namespace

TEST(Bmp, DecodesImageMagickFilesAsImageMagickDoes) {
  for (const char* name : kImageMagickFixtures) {
    const Bytes file = Fixture(std::string(name) + ".bmp");
    ExpectSamePicture(Decode(file), Reference(name), name);
    EXPECT_EQ(ReadBmpHeader(file).FileBytes, file.size()) << name;
  }
}

TEST(Bmp, BytesBehindThePictureAreNotPartOfIt) {
  for (const char* name : {"info-24", "info-rle8", "v5-565"}) {
    const Bytes file = Fixture(std::string(name) + ".bmp");
    Bytes padded = file;
    padded.insert(padded.end(), 100, 0x55);
    // FileBytes must come from the headers and not from the buffer length, or it would be 100 too
    // large here.
    EXPECT_EQ(ReadBmpHeader(padded).FileBytes, file.size()) << name;
    ExpectSamePicture(Decode(padded), Reference(name), name);
  }
}

TEST(Bmp, OtherHeaderFormsOfTheSamePictureDecodeAlike) {
  struct Case {
    const char* label;
    const char* fixture;
    std::function<Bytes(const Bytes&)> rewrite;
  };
  const auto info40WithMasks = [](const Bytes& f) { return Reheader(f, 40, true); };
  const auto v4 = [](const Bytes& f) { return Reheader(f, 108); };
  // The rewrites change how the picture is stored but not its pixels, so each row is held against
  // the reference of the fixture it started from. An offset of 0, or of 20, which lies inside the
  // headers, cannot be the start of the pixels; the decoder then has to find them behind the
  // headers, masks and colour table.
  const Case cases[] = {
      {"top-down 1 bit", "info-1", TopDown},
      {"top-down 4 bits", "info-4", TopDown},
      {"top-down 8 bits", "info-8", TopDown},
      {"top-down 24 bits", "info-24", TopDown},
      {"top-down 32 bits", "info-32", TopDown},
      {"top-down 565", "v5-565", TopDown},
      {"masks after a 40-byte header, 565", "v5-565", info40WithMasks},
      {"masks after a 40-byte header, 555", "v5-555", info40WithMasks},
      {"masks after a 40-byte header, 32 bits", "v5-32", info40WithMasks},
      {"masks after a 40-byte header, no pixel offset", "v5-565",
       [](const Bytes& f) { return WithOffset(Reheader(f, 40, true), 0); }},
      {"V2 header with masks", "v5-565", [](const Bytes& f) { return Reheader(f, 52); }},
      {"V3 header with alpha mask", "v5-32", [](const Bytes& f) { return Reheader(f, 56); }},
      {"V4 header, 565", "v5-565", v4},
      {"V4 header, run-length", "v5-rle8", v4},
      {"V4 header, 24 bits", "v5-24", v4},
      {"OS/2 2.x header, 4 bits", "info-4", [](const Bytes& f) { return Reheader(f, 64); }},
      {"OS/2 2.x header, run-length", "info-rle8", [](const Bytes& f) { return Reheader(f, 64); }},
      {"no pixel offset, core", "core-8", [](const Bytes& f) { return WithOffset(f, 0); }},
      {"no pixel offset, info", "info-4", [](const Bytes& f) { return WithOffset(f, 0); }},
      {"pixel offset inside the headers", "info-8", [](const Bytes& f) { return WithOffset(f, 20); }},
  };
  for (const Case& c : cases) {
    const Bytes file = c.rewrite(Fixture(std::string(c.fixture) + ".bmp"));
    ExpectSamePicture(Decode(file), Reference(c.fixture), c.label);
    EXPECT_EQ(ReadBmpHeader(file).FileBytes, file.size()) << c.label;
  }
}

TEST(Bmp, RunLengthEscapesAndSkippedPixels) {
  // Index 0 is grey, so pixels that a delta or an early end of line skips can be told apart from
  // black and from kUntouched.
  const std::vector<Pixel> palette = {kGrey, kRed, kGreen, kBlue};
  struct Case {
    const char* label;
    BmpSpec spec;
    // The colours for the expected indices, separate from the palette in the file. In the second
    // case the file has three colours, while this list adds black at index 4 for the out-of-range
    // index 7.
    std::vector<Pixel> palette;
    std::vector<int> expected;  // indices, top row first; 4 stands for black
  };
  // In the first case the delta starts at x 3 after the absolute run 3 1 2, and 2 right, 1 up
  // leads to x 5 one row higher, where a single 3 is written. The five absolute pixels of the top
  // row take three bytes and one pad byte. The run of four that follows starts at x 5 of 6, so
  // just one of its pixels fits.
  const Case cases[] = {
      {"4 bits: runs, odd absolute runs with padding, delta, clipping, end of bitmap",
       {.Width = 6, .Height = 4, .Bits = 4, .Compression = 2, .Palette = palette,
        .Data = {0x04, 0x12, 0x00, 0x00,                          // bottom row: 1 2 1 2, end of line
                 0x00, 0x03, 0x31, 0x20,                          // absolute 3 1 2
                 0x00, 0x02, 0x02, 0x01,                          // delta: 2 right, 1 up
                 0x01, 0x30, 0x00, 0x00,                          // 3, end of line
                 0x00, 0x05, 0x12, 0x31, 0x20, 0x00,              // absolute 1 2 3 1 2 and its pad byte
                 0x04, 0x33,                                      // 3 3 3 3, clipped after one
                 0x00, 0x01, 0x02, 0x11}},                        // end of bitmap; the rest is ignored
       palette,
       {1, 2, 3, 1, 2, 3,  //
        0, 0, 0, 0, 0, 3,  //
        3, 1, 2, 0, 0, 0,  //
        1, 2, 1, 2, 0, 0}},
      {"8 bits: overlong run, index beyond a short palette, data ending without end of bitmap",
       {.Width = 5, .Height = 3, .Bits = 8, .Compression = 1, .Palette = {kGrey, kRed, kGreen},
        .Data = {0x07, 0x01, 0x00, 0x00,              // 1 1 1 1 1 (7 asked), end of line
                 0x00, 0x03, 0x02, 0x00, 0x07, 0x00,  // absolute 2 0 7 and its pad byte
                 0x00, 0x02, 0x01, 0x01,              // delta: 1 right, 1 up
                 0x01, 0x02}},
       {kGrey, kRed, kGreen, kBlue, kBlack},
       {0, 0, 0, 0, 2,  //
        2, 0, 4, 0, 0,  //
        1, 1, 1, 1, 1}},
      {"8 bits: end of line past the last row stops",
       {.Width = 2, .Height = 1, .Bits = 8, .Compression = 1, .Palette = palette,
        .Data = {0x02, 0x03, 0x00, 0x00, 0x02, 0x01}},
       palette,
       {3, 3}},
  };
  for (const Case& c : cases) {
    ExpectSamePicture(Decode(Build(c.spec)), FromIndices(c.spec.Width, c.palette, c.expected), c.label);
  }
}

TEST(Bmp, PalettesMasksAndPlainDepths) {
  struct Case {
    const char* label;
    BmpSpec spec;
    std::vector<Pixel> expected;
  };
  // Worked values: in the 4-4-4 case the bytes 5F 0A read as 0x0A5F, whose digits A, 5, F widen to
  // AA, 55, FF. In the 10-bit case 0x20040000 holds red 0x200 and green 0x100, and dropping the
  // two low bits gives 0x80 and 0x40. In the 1-bit case 0xA0 begins with the bits 1 0 1, so blue,
  // red, blue, though the palette has five entries to step over.
  const Case cases[] = {
      {"short palette: indices beyond it are black",
       {.Width = 4, .Bits = 8, .Palette = {kRed, kGreen}, .Data = {0, 1, 2, 255}},
       {kRed, kGreen, kBlack, kBlack}},
      {"colour table that the pixel data cuts short",
       {.Width = 3, .Bits = 8, .Palette = {kRed, kGreen}, .ColorsUsed = 0, .Data = {1, 0, 7, 0}},
       {kGreen, kRed, kBlack}},
      {"long palette of 1 bit, pixels after it",
       {.Width = 3, .Bits = 1, .Palette = {kRed, kBlue, kGreen, kWhite, kGrey}, .Data = {0xA0, 0, 0, 0},
        .ZeroOffset = true},
       {kBlue, kRed, kBlue}},
      {"16 bits without masks are 5-5-5, the top bit unused",
       {.Width = 4, .Bits = 16, .Data = {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0xFC}},
       {kWhite, kBlue, kGreen, kRed}},
      {"32 bits without masks ignore the fourth byte",
       {.Width = 2, .Bits = 32, .Data = {0x01, 0x02, 0x03, 0xAB, 0xFF, 0x00, 0x80, 0xFF}},
       {0x030201, 0x8000FF}},
      {"4-4-4 masks widen by repeating bits",
       {.Width = 2, .Bits = 16, .Compression = 3, .MasksAfterHeader = {0x0F00, 0x00F0, 0x000F},
        .Data = {0x5F, 0x0A, 0x00, 0xF0}},
       {0xAA55FF, kBlack}},
      {"10-bit masks keep their top 8 bits; an empty mask gives 0",
       {.Width = 2, .Bits = 32, .Compression = 3, .MasksAfterHeader = {0x3FF00000, 0x000FFC00, 0},
        .Data = {0xFF, 0xFF, 0xFF, 0x3F, 0x00, 0x00, 0x04, 0x20}},
       {0xFFFF00, 0x804000}},
  };
  for (const Case& c : cases) {
    // The specs leave Height at 1, so the expected colours form a single row.
    ExpectSamePicture(Decode(Build(c.spec)), Picture{c.spec.Width, 1, c.expected}, c.label);
  }
}

TEST(Bmp, RejectsWhatIsNoPictureAndRefusesHugeOnes) {
  // Two pixels of 24 bits pad to 8 bytes a row, so 16 bytes are exactly enough and removing a
  // single one makes the file too short.
  const Bytes good = Build({.Width = 2, .Height = 2, .Data = Bytes(16, 0)});
  // Copies the low bytes of v, so a 16-bit field is patched with bytes = 2 and the field next to
  // it keeps its value.
  const auto patched = [&](size_t at, uint32_t v, size_t bytes = 4) {
    Bytes b = good;
    std::memcpy(&b[at], &v, bytes);
    return b;
  };
  const auto sized = [&](uint32_t width, uint32_t height) {
    Bytes b = good;
    PutU32(b, 18, width);
    PutU32(b, 22, height);
    return b;
  };
  const Bytes palette8 = Build({.Bits = 8, .Palette = std::vector<Pixel>(256, 0), .Data = Bytes(4, 0)});
  // The escape announces five literal pixels, but two bytes follow.
  const BmpSpec rle8{.Width = 2, .Bits = 8, .Compression = 1, .Data = {0x00, 0x05, 1, 2}};
  struct Case {
    const char* label;
    Bytes file;
    Outcome outcome;
  };
  // The size limit has to be checked before the data length, as none of the resized files has its
  // pixels. 10000 x 10000 is exactly 100 million and fails for its absent data, while 2 x
  // 50,000,001 is over the limit. The widest and highest case needs a 64-bit product: in 32 bits,
  // 0x7FFFFFFF squared wraps to 1. A height of 0x80000000 is invalid because it has no positive
  // 32-bit counterpart.
  const Case cases[] = {
      {"good", good, Outcome::Decoded},
      {"empty", {}, Outcome::Invalid},
      {"bad magic", patched(0, 'B' | 'A' << 8, 2), Outcome::Invalid},
      {"unknown header size", patched(14, 41), Outcome::Invalid},
      {"header beyond the file", patched(14, 124), Outcome::Invalid},
      {"two planes", patched(26, 2, 2), Outcome::Invalid},
      {"2 bits per pixel", patched(28, 2, 2), Outcome::Invalid},
      {"zero width", patched(18, 0), Outcome::Invalid},
      {"negative width", patched(18, uint32_t(-2)), Outcome::Invalid},
      {"zero height", patched(22, 0), Outcome::Invalid},
      {"most negative height", patched(22, 0x80000000), Outcome::Invalid},
      {"JPEG compression", patched(30, 4), Outcome::Invalid},
      {"masks on 24 bits", patched(30, 3), Outcome::Invalid},
      {"run-length on 24 bits", patched(30, 1), Outcome::Invalid},
      {"pixel data cut short", Bytes(good.begin(), good.end() - 1), Outcome::Invalid},
      {"pixel offset beyond the file", patched(10, 1000), Outcome::Invalid},
      {"100 million pixels without their data", sized(10000, 10000), Outcome::Invalid},
      {"colour table cut short", Bytes(palette8.begin(), palette8.begin() + 54 + 1023), Outcome::Invalid},
      {"run-length top-down", Build({.Width = 2, .Height = -1, .Bits = 8, .Compression = 1, .Data = {0, 1}}),
       Outcome::Invalid},
      {"absolute run cut short", Build(rle8), Outcome::Invalid},
      {"delta cut short", Build({.Width = 2, .Bits = 8, .Compression = 1, .Data = {0x00, 0x02, 1}}),
       Outcome::Invalid},
      {"OS/2 2.x Huffman", [] {
         Bytes b = Build({.Width = 2, .Bits = 1, .Palette = {0, 0}, .Data = Bytes(4, 0), .HeaderSize = 64});
         // Compression 3 means masks in a 40-byte header but Huffman coding in the 64-byte one, so
         // the header size decides how it is read.
         PutU32(b, 30, 3);
         return b;
       }(), Outcome::Invalid},
      {"over 100 million pixels", sized(2, 50'000'001), Outcome::TooLarge},
      {"widest and highest", sized(0x7FFFFFFF, 0x7FFFFFFF), Outcome::TooLarge},
      {"widest and highest top-down", sized(0x7FFFFFFF, 0x80000001), Outcome::TooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(Try(c.file), c.outcome) << c.label;
}

// Every prefix of a valid file is a truncated file: it must be refused or decoded from the
// bytes that are there. Each prefix is copied into memory of exactly its length, so that
// the sanitizer build catches any read beyond it.
TEST(Bmp, EveryTruncationIsRefusedOrDecodedWithinItsBytes) {
  std::vector<Bytes> files;
  for (const char* name : kImageMagickFixtures) files.push_back(Fixture(std::string(name) + ".bmp"));
  // Adds 4-bit escapes to the list, so that cuts fall inside an absolute run, its pad byte and a
  // delta. After five pixels the delta moves x from 5 to 6, so the run of two starts beyond the
  // right edge of the row.
  files.push_back(Build({.Width = 6, .Height = 2, .Bits = 4, .Compression = 2, .Palette = {kRed, kBlue},
                         .Data = {0x00, 0x05, 0x10, 0x10, 0x10, 0x00, 0x00, 0x02, 0x01, 0x01, 0x02, 0x11, 0x00, 0x01}}));
  for (const Bytes& file : files) {
    for (size_t n = 0; n < file.size(); ++n) {
      const Bytes prefix(file.begin(), file.begin() + n);
      try {
        // A header that is accepted must not claim more bytes than the prefix has. The try block
        // sits inside the loop, so a refusal ends one prefix and not the whole walk; an exception
        // of another type fails the test.
        EXPECT_LE(ReadBmpHeader(prefix).FileBytes, n);
        Decode(prefix);
      } catch (const EInvalidGraphic&) {
      }
    }
  }
}

TEST(Bmp, BitmapLoadsFromAStreamPositionAndMovesPastThePicture) {
  const Bytes first = Fixture("info-8.bmp"), second = Fixture("v5-rle8.bmp");
  Bytes pack = {'x', 'y', 'z'};
  pack.insert(pack.end(), first.begin(), first.end());
  pack.insert(pack.end(), second.begin(), second.end());
  pack.insert(pack.end(), {0, 0, 0, 0});
  TempDir dir;
  TMemoryStream stream;
  stream.LoadFromFile(dir.Write("pack", pack));
  // Skips the three bytes in front, so a loader that seeks from the start of the stream instead of
  // from its position would fail.
  stream.SetPosition(3);

  TBitmap bitmap;
  // Both pictures go into the same bitmap, so the second load also has to replace the size and
  // pixels of the first. The four zero bytes at the end of the pack show that the last load stops
  // at its picture and not at the end of the stream.
  for (const auto& [name, end] : {std::pair{"info-8", 3 + first.size()}, {"v5-rle8", 3 + first.size() + second.size()}}) {
    bitmap.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(end)) << name;
    // Fetched anew after each load, since the bitmap's size may have changed.
    const PixelSurface& s = bitmap.Surface();
    Picture got{s.Width, s.Height, {}};
    for (int32_t y = 0; y < s.Height; ++y) got.Pixels.insert(got.Pixels.end(), s.Row(y), s.Row(y) + s.Width);
    ExpectSamePicture(got, Reference(name), name);
  }
}
