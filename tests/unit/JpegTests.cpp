// JPEG decoding compared pixel for pixel with djpeg's output of pictures written by
// independent encoders (tests/fixtures/jpeg/make-fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "data/CaUnpack.h"
#include "graphics/JpegDecoder.h"
#include "graphics/JpegImage.h"
#include "graphics/Stretch.h"
#include "rtl/Exceptions.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kFixtures = std::string(SAVER_FIXTURES) + "/jpeg/";
// Neither side is a multiple of 8, so the right and bottom blocks are partly filled and reduced
// sizes round up: 31x22 at 1/2, 16x11 at 1/4 and 8x6 at 1/8.
constexpr int32_t kWidth = 61, kHeight = 43;

Bytes Fixture(const std::string& name) { return TempDir::Read(kFixtures + name); }

// The span is taken after the move, from the vector that the shared pointer owns, so it stays
// valid as long as a copy of that pointer lives.
SharedBytes Share(Bytes bytes) {
  auto owner = std::make_shared<const Bytes>(std::move(bytes));
  return {owner, std::span<const uint8_t>(*owner)};
}

// djpeg's output: binary PGM (P5) or PPM (P6) with maxval 255.
struct Reference {
  int32_t Width = 0, Height = 0;
  std::vector<Pixel> Pixels;
  // A view into Pixels with no padding between rows. It is valid only while the Reference lives
  // and Pixels is not resized.
  PixelSurface Surface() { return {Pixels.data(), Width, Height, Width}; }
};

Reference ReadPnm(const std::string& name) {
  const Bytes file = Fixture(name);
  std::istringstream in(std::string(file.begin(), file.end()));
  std::string magic;
  int maxval = 0;
  Reference ref;
  in >> magic >> ref.Width >> ref.Height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
  // general would also swallow leading pixel bytes that happen to have such a value, and shift the
  // picture.
  in.get();
  EXPECT_TRUE((magic == "P5" || magic == "P6") && maxval == 255) << name;
  const int channels = magic == "P6" ? 3 : 1;
  const size_t start = static_cast<size_t>(in.tellg());
  // A colour picture of 61x43 needs 61 * 43 * 3 = 7869 bytes behind the header. The size_t at the
  // front makes the whole product size_t.
  EXPECT_EQ(file.size(), start + size_t(ref.Width) * ref.Height * channels) << name;
  // The bound keeps a truncated file from being read past its end, since the failed size check
  // above does not stop the function. Grey samples are repeated in the three channels.
  for (size_t i = start; i + channels <= file.size(); i += channels)
    ref.Pixels.push_back(channels == 3 ? MakePixel(file[i], file[i + 1], file[i + 2])
                                       : MakePixel(file[i], file[i], file[i]));
  return ref;
}

// Names the first differing pixel, if any.
::testing::AssertionResult SamePixels(const PixelSurface& actual, Reference expected) {
  // The sizes must agree before the loops run, because they index the expected pixels with the
  // actual picture's coordinates.
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height << ", expected "
                                         << expected.Width << "x" << expected.Height;
  for (int32_t y = 0; y < actual.Height; ++y)
    for (int32_t x = 0; x < actual.Width; ++x)
      if (actual.Row(y)[x] != expected.Pixels[size_t(y) * expected.Width + x])
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << actual.Row(y)[x]
                                             << ", expected " << expected.Pixels[size_t(y) * expected.Width + x];
  return ::testing::AssertionSuccess();
}

// Gives the position of the 0xFF byte, not of the marker code behind it. When nothing is found the
// test is marked as failed, and 0 merely lets the caller go on.
size_t FindMarker(const Bytes& jpeg, uint8_t marker, size_t from = 0) {
  for (size_t i = from; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  ADD_FAILURE() << "marker missing";
  return 0;
}

// The segment length is big-endian and counts its own two bytes but not the marker's two. A scan
// of three components has length 12, so its compressed data begins 14 bytes after the marker's
// 0xFF.
size_t ScanStart(const Bytes& jpeg) {
  const size_t sos = FindMarker(jpeg, 0xDA);
  return sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

const char* const kPictures[] = {"baseline", "progressive", "grey", "cmyk", "ycck"};

class JpegMatchesDjpeg : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(JpegMatchesDjpeg, AtEveryScale) {
  const auto [name, scale] = GetParam();
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Share(Fixture(std::string(name) + ".jpg")));
  EXPECT_EQ(jpeg.Width(), kWidth);
  EXPECT_EQ(jpeg.Height(), kHeight);
  // The parentheses make the std::string first, so that the fixture name, a plain char pointer,
  // can be added to it: "baseline" and 2 give "baseline-2.pnm".
  EXPECT_TRUE(SamePixels(jpeg.Decoded(scale).Surface(), ReadPnm(name + ("-" + std::to_string(scale)) + ".pnm")));
}

// Five pictures at four scales make 20 tests. Names such as baseline_2 use an underscore because
// GoogleTest does not accept a hyphen in a parameter name.
INSTANTIATE_TEST_SUITE_P(Fixtures, JpegMatchesDjpeg,
                         ::testing::Combine(::testing::ValuesIn(kPictures), ::testing::Values(1, 2, 4, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
                         });

TEST(JpegHeader, TellsSizeColourModelAndMode) {
  struct Case {
    const char* name;
    JpegColorModel model;
    int components;
    bool progressive;
  };
  for (const Case& c : {Case{"baseline", JpegColorModel::YCbCr, 3, false},
                        Case{"progressive", JpegColorModel::YCbCr, 3, true},
                        Case{"grey", JpegColorModel::Grey, 1, false}, Case{"cmyk", JpegColorModel::Cmyk, 4, false},
                        Case{"ycck", JpegColorModel::Ycck, 4, false}}) {
    const JpegHeader h = ReadJpegHeader(Fixture(std::string(c.name) + ".jpg"));
    EXPECT_EQ(h.Width, kWidth) << c.name;
    EXPECT_EQ(h.Height, kHeight) << c.name;
    EXPECT_EQ(h.ColorModel, c.model) << c.name;
    EXPECT_EQ(h.Components, c.components) << c.name;
    EXPECT_EQ(h.Progressive, c.progressive) << c.name;
  }
}

// A pack as the slideshow reads it: two pictures, the second right before the index, and
// the index and trailer behind both. A reload must not hand out the previous pixels.
TEST(JpegInPack, BytesBehindThePictureChangeNothing) {
  const Bytes first = Fixture("baseline.jpg"), second = Fixture("progressive.jpg");
  Bytes pack(PackSignature, PackSignature + kPackSignatureLength);
  auto addEntry = [](Bytes& index, int32_t offset, int32_t size) {
    // The entry is appended as its raw bytes, so the index has the struct's exact layout and the
    // machine's byte order.
    TPackEntry e{offset, size, {'.', 'j', 'p', 'g', 0}};
    const auto* raw = reinterpret_cast<const uint8_t*>(&e);
    index.insert(index.end(), raw, raw + sizeof e);
  };
  // One byte precedes the entries in the index. The offsets added below are the pack's size just
  // before the picture is appended, which is where the picture starts.
  Bytes index{0};
  addEntry(index, static_cast<int32_t>(pack.size()), 0);
  pack.insert(pack.end(), first.begin(), first.end());
  // The sizes 0 and -1 are wrong on purpose: the reader has to find the end of a picture without
  // them.
  addEntry(index, static_cast<int32_t>(pack.size()), -1);
  pack.insert(pack.end(), second.begin(), second.end());
  pack.insert(pack.end(), index.begin(), index.end());
  // The trailer holds the length of the index alone, without its own four bytes.
  const auto length = static_cast<int32_t>(index.size());
  pack.insert(pack.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);

  TempDir dir;
  TCaUnpackImages reader;
  ASSERT_TRUE(reader.Open(dir.Write("pack.epi", pack)));
  for (const int scale : {1, 8}) {
    const std::string suffix = "-" + std::to_string(scale) + ".pnm";
    auto* jpeg = dynamic_cast<TJPEGImage*>(reader.GetImage(0));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_TRUE(SamePixels(jpeg->Decoded(scale).Surface(), ReadPnm("baseline" + suffix)));
    // The same object comes back refilled, so jpeg now stands for the second picture. In the
    // second round it is loaded with the first one again, at another scale.
    ASSERT_EQ(reader.GetImage(1), jpeg);
    EXPECT_TRUE(SamePixels(jpeg->Decoded(scale).Surface(), ReadPnm("progressive" + suffix)));
  }
}

TEST(JpegTrailingBytes, AnyTailDecodesIdentically) {
  // These tails try different confusions: arbitrary data, a run of 0xFF, which may precede a
  // marker as fill, and a second complete picture with its own start marker.
  const struct {
    const char* what;
    Bytes tail;
  } tails[] = {{"random bytes", RandomBytes(4000, 1)},
               {"marker-like bytes", Bytes(300, 0xFF)},
               {"another picture", Fixture("grey.jpg")}};
  for (const char* name : {"baseline", "progressive", "cmyk"}) {
    for (const auto& t : tails) {
      Bytes bytes = Fixture(std::string(name) + ".jpg");
      bytes.insert(bytes.end(), t.tail.begin(), t.tail.end());
      TJPEGImage jpeg;
      jpeg.LoadFromBytes(Share(bytes));
      EXPECT_TRUE(SamePixels(jpeg.Decoded(2).Surface(), ReadPnm(std::string(name) + "-2.pnm")))
          << name << " followed by " << t.what;
    }
  }
}

// The header alone decides whether a picture loads; damage behind it shows when drawn.
TEST(JpegDamage, PixelDataFailsOnlyAtDecode) {
  const Bytes baseline = Fixture("baseline.jpg"), progressive = Fixture("progressive.jpg");
  // Halfway between the start of the compressed data and the end of the file, so a cut or a marker
  // placed here leaves part of the picture decodable.
  const size_t middle = (ScanStart(baseline) + baseline.size()) / 2;
  Bytes endInScan = baseline;
  endInScan[middle] = 0xFF;
  endInScan[middle + 1] = 0xD9;
  // Starting behind the first scan's header skips that scan's own marker. The stretch between the
  // two markers also takes in any tables that stand before the second scan.
  const size_t secondScan = FindMarker(progressive, 0xDA, ScanStart(progressive));
  // The first scan over and over: libjpeg itself would only warn and decode it all.
  const size_t firstScan = FindMarker(progressive, 0xDA);
  // This prefix already holds the first scan. The loop adds 600 more copies, and the remaining
  // scans with the end marker follow, so the file is complete apart from the repetition.
  Bytes manyScans(progressive.begin(), progressive.begin() + secondScan);
  for (int i = 0; i < 600; ++i)
    manyScans.insert(manyScans.end(), progressive.begin() + firstScan, progressive.begin() + secondScan);
  manyScans.insert(manyScans.end(), progressive.begin() + secondScan, progressive.end());
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {{"cut in the scan", Bytes(baseline.begin(), baseline.begin() + middle)},
               {"cut right after the scan header", Bytes(baseline.begin(), baseline.begin() + ScanStart(baseline))},
               {"end-of-image marker in the scan", endInScan},
               {"progressive cut after its first scan", Bytes(progressive.begin(), progressive.begin() + secondScan)},
               {"600 scans", manyScans}};
  for (const auto& c : cases) {
    TJPEGImage jpeg;
    ASSERT_NO_THROW(jpeg.LoadFromBytes(Share(c.bytes))) << c.what;
    EXPECT_EQ(jpeg.Width(), kWidth) << c.what;
    // Scale 1 comes twice because a failed decode must not leave a partial picture that a later
    // request for the same scale would get.
    for (const int scale : {1, 8, 1}) EXPECT_THROW(jpeg.Decoded(scale), EInvalidGraphic) << c.what << " at " << scale;
  }
}

TEST(JpegDamage, BadHeaderFailsAtLoadAndLeavesNoPicture) {
  const Bytes baseline = Fixture("baseline.jpg");
  Bytes bitmapLike{'B', 'M'};
  bitmapLike.resize(200, 0);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {{"nothing", {}},
               {"start-of-image marker only", {0xFF, 0xD8}},
               {"random bytes", RandomBytes(5000, 2)},
               {"a bitmap", bitmapLike},
               {"cut inside the tables", Bytes(baseline.begin(), baseline.begin() + FindMarker(baseline, 0xDA) - 20)},
               {"cut inside the scan header", Bytes(baseline.begin(), baseline.begin() + FindMarker(baseline, 0xDA) + 6)}};
  for (const auto& c : cases) {
    TJPEGImage jpeg;
    // A good picture is loaded first, so that the failing load has something to clear.
    jpeg.LoadFromBytes(Share(baseline));
    EXPECT_THROW(jpeg.LoadFromBytes(Share(c.bytes)), EInvalidGraphic) << c.what;
    EXPECT_TRUE(jpeg.Empty()) << c.what;
    // An object without a picture does not throw when drawn; it gives a surface of width 0.
    EXPECT_EQ(jpeg.Decoded(1).Width(), 0) << c.what;
  }
}

// The size limit applies to the decoded size, before any pixel memory is taken.
TEST(JpegSizeLimit, RefusesMoreThanHundredMegapixels) {
  // 10001x10000 is just over the limit with 100,010,000 pixels. 40000x40000 at 1/2 still gives 400
  // million, and 65500x65500 at 1/4 about 268 million. 20000x20000 would be too large in full, but
  // at 1/4 it is 5000x5000, or 25 million, and passes.
  const struct {
    uint16_t width, height;
    int scale;
    bool refused;
  } cases[] = {{10001, 10000, 1, true}, {40000, 40000, 2, true}, {65500, 65500, 4, true}, {20000, 20000, 4, false}};
  for (const auto& c : cases) {
    Bytes bytes = Fixture("baseline.jpg");
    // In the frame header the marker, a two-byte length and a precision byte come first, then the
    // height and after it the width, both big-endian. The compressed data still belongs to a 61x43
    // picture.
    const size_t sof = FindMarker(bytes, 0xC0);
    bytes[sof + 5] = uint8_t(c.height >> 8), bytes[sof + 6] = uint8_t(c.height);
    bytes[sof + 7] = uint8_t(c.width >> 8), bytes[sof + 8] = uint8_t(c.width);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(Share(bytes));
    EXPECT_EQ(jpeg.Width(), c.width);
    // Allowed sizes get as far as decoding and then run out of data.
    if (c.refused)
      EXPECT_THROW(jpeg.Decoded(c.scale), EOutOfResources) << c.width << "x" << c.height << " at 1/" << c.scale;
    else
      EXPECT_THROW(jpeg.Decoded(c.scale), EInvalidGraphic) << c.width << "x" << c.height << " at 1/" << c.scale;
  }
}

TEST(JpegScale, LargestReductionThatStillCoversTheDestination) {
  const JpegHeader header{kWidth, kHeight, 3, JpegColorModel::YCbCr, false};
  // Both reduced sides, rounded up, must reach the destination. 31x22 matches the 1/2 size
  // exactly, while 31x23 is one row too tall and needs the full decode. 17x1 exceeds the width of
  // 16 at 1/4 and falls back to 1/2. 100x100 is larger than the picture itself and gets scale 1.
  const struct {
    int32_t width, height;
    int scale;
  } cases[] = {{61, 43, 1}, {100, 100, 1}, {32, 22, 1}, {31, 23, 1}, {31, 22, 2}, {30, 5, 2},
               {16, 11, 4}, {17, 1, 2},    {8, 6, 8},   {1, 1, 8},   {9, 6, 4}};
  for (const auto& c : cases)
    EXPECT_EQ(JpegScaleFor(header, c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(JpegDraw, StretchesTheReducedDecode) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(Share(Fixture("baseline.jpg")));
  TBitmap canvas, expected;
  canvas.SetSize(20, 12);
  expected.SetSize(20, 12);
  const TRect dest = Rect(3, 1, 18, 11);  // 15x10: the 1/4 decode (16x11) still covers it
  canvas.Canvas().StretchDraw(dest, jpeg);
  Reference quarter = ReadPnm("baseline-4.pnm");
  // The expected canvas is stretched from djpeg's 1/4 picture, so a decode at another scale would
  // show up as different pixels.
  StretchPixels(quarter.Surface(), expected.Surface(), dest, expected.Surface().Bounds());
  Reference want{20, 12, {}};
  // Rows are copied through Row(y), so the comparison does not depend on how the bitmap stores
  // them. The whole canvas is compared, which also shows drawing outside dest.
  for (int32_t y = 0; y < 12; ++y) want.Pixels.insert(want.Pixels.end(), expected.Surface().Row(y), expected.Surface().Row(y) + 20);
  EXPECT_TRUE(SamePixels(canvas.Surface(), want));
}

}  // namespace
