// A sized bitmap is white, but its memory gets the white only when it is first used, and
// not at all when that first use paints every pixel itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "FakeText.h"
#include "PictureEncoders.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegDecoder.h"
#include "rtl/Exceptions.h"

namespace {

// What fresh memory may hold before anyone writes it.
constexpr Pixel kGarbage = 0x00DEADBE;
const Pixel kWhite = ColorToPixel(clWhite);
const Pixel kBlue = ColorToPixel(clBlue);

// Pixel memory that starts out as garbage, so that a test sees which pixels were written.
// The last block made stays readable behind the bitmap's back.
class GarbageMemory : public PixelMemory {
 public:
  GarbageMemory(int32_t w, int32_t h) : pixels_(static_cast<size_t>(w) * static_cast<size_t>(h), kGarbage), w_(w), h_(h) {
    last = this;
  }
  ~GarbageMemory() override {
    if (last == this) last = nullptr;
  }
  PixelSurface Surface() const override { return {const_cast<Pixel*>(pixels_.data()), w_, h_, w_}; }
  const std::vector<Pixel>& Raw() const { return pixels_; }

  static inline GarbageMemory* last = nullptr;

 private:
  std::vector<Pixel> pixels_;
  int32_t w_, h_;
};

std::unique_ptr<PixelMemory> NewGarbageMemory(int32_t w, int32_t h) { return std::make_unique<GarbageMemory>(w, h); }

class LazyWhite : public ::testing::Test {
 protected:
  LazyWhite() {
    SetPixelMemoryFactory(&NewGarbageMemory);
    SetTextEngine(&text_);
  }
  ~LazyWhite() override {
    SetPixelMemoryFactory(nullptr);
    SetTextEngine(nullptr);
  }

  // A bitmap of the given size and the raw memory behind it.
  static const std::vector<Pixel>& Sized(TBitmap& bitmap, int32_t w, int32_t h) {
    bitmap.SetSize(w, h);
    return GarbageMemory::last->Raw();
  }

  // The bitmap's pixels as everyone sees them, row by row.
  static std::vector<Pixel> Seen(const TBitmap& bitmap) {
    const PixelSurface& s = bitmap.Surface();
    std::vector<Pixel> all;
    for (int32_t y = 0; y < s.Height; ++y) all.insert(all.end(), s.Row(y), s.Row(y) + s.Width);
    return all;
  }

  FakeText text_;
};

}  // namespace

TEST_F(LazyWhite, SizingWritesNothingAndTheFirstReadSeesWhite) {
  TBitmap bitmap;
  const std::vector<Pixel>& raw = Sized(bitmap, 6, 4);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), kGarbage), 24);
  EXPECT_EQ(Seen(bitmap), std::vector<Pixel>(24, kWhite));
  // Sizing it anew owes white again.
  bitmap.Canvas().Brush.SetColor(clBlue);
  bitmap.Canvas().FillRect(bitmap.Canvas().ClipRect());
  const std::vector<Pixel>& again = Sized(bitmap, 3, 2);
  EXPECT_EQ(std::count(again.begin(), again.end(), kGarbage), 6);
  EXPECT_EQ(Seen(bitmap), std::vector<Pixel>(6, kWhite));
}

TEST_F(LazyWhite, AFirstDrawingThatLeavesPixelsUnpaintedLeavesThemWhite) {
  TBitmap small;
  Sized(small, 2, 2);
  small.Canvas().Brush.SetColor(clBlue);
  small.Canvas().FillRect(small.Canvas().ClipRect());
  const TRect painted = Rect(1, 1, 3, 3);

  struct Case {
    const char* what;
    std::function<void(TBitmap&)> draw;
  };
  const Case cases[] = {
      {"fill", [&](TBitmap& b) { b.Canvas().Brush.SetColor(clBlue); b.Canvas().FillRect(painted); }},
      {"copy", [&](TBitmap& b) { b.Canvas().CopyRect(painted, small.Canvas(), Rect(0, 0, 2, 2)); }},
      {"draw", [&](TBitmap& b) { b.Canvas().Draw(1, 1, small); }},
      {"stretch", [&](TBitmap& b) { b.Canvas().StretchDraw(painted, small); }},
      {"text", [&](TBitmap& b) {
         text_.CharWidth = text_.LineHeight = 2;
         b.Canvas().Font.Color = clBlue;
         b.Canvas().TextOut(1, 1, "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bitmap;
    Sized(bitmap, 4, 4);
    c.draw(bitmap);
    const std::vector<Pixel> seen = Seen(bitmap);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(seen[static_cast<size_t>(y * 4 + x)], x >= 1 && x < 3 && y >= 1 && y < 3 ? kBlue : kWhite) << x << "," << y;
  }
}

TEST_F(LazyWhite, AFirstDrawingThatCoversEverythingIsAllThereIs) {
  TBitmap picture;
  Sized(picture, 2, 2);
  picture.Canvas().Brush.SetColor(clBlue);
  picture.Canvas().FillRect(picture.Canvas().ClipRect());

  TBitmap filled, stretched, copied;
  Sized(filled, 5, 3);
  filled.Canvas().Brush.SetColor(clBlue);
  filled.Canvas().FillRect(Rect(-2, -2, 9, 9));
  EXPECT_EQ(Seen(filled), std::vector<Pixel>(15, kBlue));
  Sized(stretched, 5, 3);
  stretched.Canvas().StretchDraw(Rect(0, 0, 5, 3), picture);
  EXPECT_EQ(Seen(stretched), std::vector<Pixel>(15, kBlue));
  Sized(copied, 2, 2);
  copied.Canvas().CopyRect(Rect(0, 0, 2, 2), picture.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Seen(copied), std::vector<Pixel>(4, kBlue));
}

TEST_F(LazyWhite, AnUnusedBitmapReadAsASourceIsWhite) {
  TBitmap unused, target, patterned;
  Sized(unused, 3, 3);
  Sized(target, 3, 3);
  target.Canvas().Draw(0, 0, unused);
  EXPECT_EQ(Seen(target), std::vector<Pixel>(9, kWhite));
  Sized(patterned, 4, 4);
  patterned.Canvas().Brush.SetBitmap(&unused);
  patterned.Canvas().FillRect(patterned.Canvas().ClipRect());
  EXPECT_EQ(Seen(patterned), std::vector<Pixel>(16, kWhite));
}

TEST_F(LazyWhite, ADecodedPictureIsAllDecoderOutputAndAFailedOneIsWhite) {
  RgbImage blue{64, 64, {}};
  for (int i = 0; i < 64 * 64; ++i) blue.rgb.insert(blue.rgb.end(), {0, 0, 255});
  const std::vector<uint8_t> jpeg = EncodeJpeg(blue, 95);
  TBitmap target;
  DecodeJpeg(jpeg, 1, target);
  for (const Pixel p : Seen(target)) {
    EXPECT_LE(PixelRed(p), 8);
    EXPECT_GE(PixelBlue(p), 247);
  }
  // Cut off in its entropy-coded data: the decoder fails after sizing the target.
  const std::vector<uint8_t> cut(jpeg.begin(), jpeg.end() - 30);
  TBitmap failed;
  EXPECT_THROW(DecodeJpeg(cut, 1, failed), EInvalidGraphic);
  ASSERT_EQ(failed.Width(), 64);
  EXPECT_EQ(Seen(failed), std::vector<Pixel>(static_cast<size_t>(failed.Width()) * failed.Height(), kWhite));
}
