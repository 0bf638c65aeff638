/*
 * Checks StretchPixels pixel by pixel, and at the end StretchDraw through a canvas, against
 * results worked out by hand or read back from the source. Helpers build a source whose pixels are
 * easy to recognise, stretch it into a prefilled target and turn the result back into coordinates
 * or grey levels. The ratio on each axis decides what is expected: a copy at scale one, one
 * repeated line when growing by a pixel, an average when shrinking, interpolation when growing
 * further.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Stretch.h"

namespace {

// A pixel that still holds this value after a stretch was not painted, which exposes writes
// outside the destination or the clip.
constexpr Pixel kUntouched = 0x00ABCDEF;

// Pixel memory of its own, filled with one value.
struct Image {
  Image(int32_t width, int32_t height, Pixel fill = kUntouched)
      : pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill),
        surface{pixels.data(), width, height, width} {}
  Pixel& At(int32_t x, int32_t y) { return surface.Row(y)[x]; }
  Pixel At(int32_t x, int32_t y) const { return surface.Row(y)[x]; }

  // Declared before surface, which takes its pointer from pixels.data(): members are initialised
  // in declaration order. An Image can be returned by value because moving the vector keeps its
  // buffer; a copy's surface would still point into the original.
  std::vector<Pixel> pixels;
  PixelSurface surface;
};

// The first row sets the width, so there must be at least one row and the others must be as long.
Image Grey(const std::vector<std::vector<int>>& rows) {
  Image image(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < image.surface.Height; ++y)
    for (int32_t x = 0; x < image.surface.Width; ++x) {
      const auto v = static_cast<uint8_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
      image.At(x, y) = MakePixel(v, v, v);
    }
  return image;
}

std::vector<std::vector<int>> GreyLevels(const Image& image) {
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < image.surface.Height; ++y) {
    rows.emplace_back();
    for (int32_t x = 0; x < image.surface.Width; ++x) {
      const Pixel p = image.At(x, y);
      EXPECT_TRUE(PixelRed(p) == PixelGreen(p) && PixelGreen(p) == PixelBlue(p)) << x << "," << y;
      rows.back().push_back(PixelBlue(p));
    }
  }
  return rows;
}

// Every pixel tells where it comes from: x in the upper twelve bits, y in the lower.
Image CoordinateImage(int32_t width, int32_t height) {
  // Needs a height of at most 4096, or y would spill into the bits of x.
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.At(x, y) = static_cast<Pixel>(x << 12 | y);
  return image;
}

Image Checkerboard(int32_t width, int32_t height) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image.At(x, y) = (x + y) % 2 ? ColorToPixel(clWhite) : ColorToPixel(clBlack);
  return image;
}

Image Stretched(const Image& source, int32_t width, int32_t height) {
  Image target(width, height);
  StretchPixels(source.surface, target.surface, Rect(0, 0, width, height), target.surface.Bounds());
  return target;
}

TEST(Stretch, ScaleOneIsAnExactCopyWherever) {
  const Image source = CoordinateImage(37, 23);
  // The three places put the copy wholly inside, cut it at the left and top, and cut it at the
  // right and bottom. At (-10, -5) target pixel (0, 0) must show source pixel (10, 5).
  for (const auto& [left, top] : {std::pair{5, 7}, std::pair{-10, -5}, std::pair{30, 20}}) {
    Image target(60, 40);
    StretchPixels(source.surface, target.surface, Bounds(left, top, 37, 23), target.surface.Bounds());
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        const bool inside = x >= left && x < left + 37 && y >= top && y < top + 23;
        ASSERT_EQ(target.At(x, y), inside ? source.At(x - left, y - top) : kUntouched) << x << "," << y;
      }
  }
}

// The stage bitmap is one pixel larger than the window: the frame must stay sharp, each
// source row and column used once, one of each repeated, nothing blended.
TEST(Stretch, GrowingByOnePixelRepeatsOneRowAndColumn) {
  const Image source = CoordinateImage(1920, 1080);
  const Image target = Stretched(source, 1921, 1081);
  std::vector<int32_t> columns, rows;
  // One row and one column are enough to learn which source column and row each target line came
  // from; the last loop then holds the whole picture to these two lists.
  for (int32_t x = 0; x < 1921; ++x) columns.push_back(static_cast<int32_t>(target.At(x, 0) >> 12));
  for (int32_t y = 0; y < 1081; ++y) rows.push_back(static_cast<int32_t>(target.At(0, y) & 0xFFF));
  for (const auto& [map, size] : {std::pair{&columns, 1920}, std::pair{&rows, 1080}}) {
    EXPECT_EQ(map->front(), 0);
    EXPECT_EQ(map->back(), size - 1);
    int32_t repeats = 0;
    for (size_t i = 1; i < map->size(); ++i) {
      const int32_t step = (*map)[i] - (*map)[i - 1];
      ASSERT_TRUE(step == 0 || step == 1) << i;
      repeats += step == 0;
    }
    EXPECT_EQ(repeats, 1);
  }
  for (int32_t y = 0; y < 1081; ++y)
    for (int32_t x = 0; x < 1921; ++x)
      ASSERT_EQ(target.At(x, y), source.At(columns[static_cast<size_t>(x)], rows[static_cast<size_t>(y)])) << x << "," << y;
}

TEST(Stretch, ShrinkingAveragesTheCoveredPixels) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> source;
    int32_t width, height;
    std::vector<std::vector<int>> expected;
  };
  // In "thirds overlap" a target pixel covers 4/3 source pixels, so the first is (10 + 20/3) /
  // (4/3) = 12.5, rounded up to 13. In "shrink and grow" the middle of target row 2 lies at 2.5/3
  // - 0.5 = 1/3 of the way between the source rows, giving 20 + 100/3 = 53; rows 0 and 5 lie
  // beyond the outer middles and keep the end values.
  const Case cases[] = {
      {"halves", {{10, 20, 30, 40}}, 2, 1, {{15, 35}}},
      {"thirds overlap", {{10, 20, 30, 40}}, 3, 1, {{13, 25, 38}}},  // 12.5, 25, 37.5
      {"to one", {{10, 20, 30, 40}, {50, 60, 70, 80}}, 1, 1, {{45}}},
      {"two axes", {{0, 40, 80, 120}, {100, 140, 180, 220}}, 2, 1, {{70, 150}}},
      // Shrinking across, growing down by one pixel: the repeated row is a copy.
      {"shrink and repeat", {{0, 40, 80, 120}, {100, 140, 180, 220}}, 2, 3, {{20, 100}, {120, 200}, {120, 200}}},
      // Shrinking across, growing down threefold: interpolated between the two rows.
      {"shrink and grow",
       {{0, 40, 80, 120}, {100, 140, 180, 220}},
       2,
       6,
       {{20, 100}, {20, 100}, {53, 133}, {87, 167}, {120, 200}, {120, 200}}},
  };
  for (const Case& c : cases) EXPECT_EQ(GreyLevels(Stretched(Grey(c.source), c.width, c.height)), c.expected) << c.what;
}

// A full-screen frame in the preview: fine detail turns into its average, not into noise.
TEST(Stretch, FineDetailShrinksToItsAverage) {
  // The first size averages blocks of two white and two black pixels. At 153 by 113 the blocks
  // have fractional edges, so the colours need not balance exactly, hence the tolerance.
  for (const auto& [width, height] : {std::pair{960, 540}, std::pair{160, 120}, std::pair{153, 113}}) {
    const Image target = Stretched(Checkerboard(1920, 1080), width, height);
    for (const Pixel p : target.pixels) {
      ASSERT_NEAR(PixelRed(p), 127.5, 4.0) << width << "x" << height;
      ASSERT_EQ(PixelRed(p), PixelBlue(p));
    }
  }
}

TEST(Stretch, GrowingInterpolatesSmoothly) {
  // The target centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels; the outer two are held
  // at the end values, the inner two give 63.75 and 191.25.
  EXPECT_EQ(GreyLevels(Stretched(Grey({{0, 255}}), 4, 1)), (std::vector<std::vector<int>>{{0, 64, 191, 255}}));
  const auto levels = GreyLevels(Stretched(Grey({{0, 100, 200}}), 30, 1))[0];
  EXPECT_EQ(levels.front(), 0);
  EXPECT_EQ(levels.back(), 200);
  EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
  EXPECT_GE(std::set<int>(levels.begin(), levels.end()).size(), 20u);
}

TEST(Stretch, OneColourStaysExactInEveryMode) {
  const Pixel colour = MakePixel(200, 100, 50);
  struct Case {
    int32_t sourceWidth, sourceHeight;
    TRect dest;
  };
  // Weights that do not add up to one, or a sum that overflows, would show as a changed colour.
  // The extremes are a destination 200000 pixels wide with 20 of them visible, and 40000 source
  // pixels averaged into one.
  const Case cases[] = {
      {10, 10, Rect(0, 0, 10, 10)},        {10, 10, Rect(0, 0, 11, 11)},   {10, 10, Rect(0, 0, 37, 29)},
      {37, 29, Rect(0, 0, 10, 10)},        {37, 29, Rect(0, 0, 5, 40)},    {1000, 3, Rect(0, 0, 7, 4)},
      {1, 1, Rect(-3, -3, 50, 50)},        {3, 3, Rect(-100000, -100000, 100000, 100000)},
      {20000, 2, Rect(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    Image target(20, 20);
    const Image source(c.sourceWidth, c.sourceHeight, colour);
    StretchPixels(source.surface, target.surface, c.dest, target.surface.Bounds());
    const TRect painted = Intersect(c.dest, target.surface.Bounds());
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        const bool inside = x >= painted.Left && x < painted.Right && y >= painted.Top && y < painted.Bottom;
        ASSERT_EQ(target.At(x, y), inside ? colour : kUntouched)
            << c.sourceWidth << "x" << c.sourceHeight << " at " << x << "," << y;
      }
  }
}

// A clipped stretch paints exactly the clipped part of the whole one.
TEST(Stretch, ClipCutsOutPartOfTheSamePicture) {
  const TRect dests[] = {Rect(0, 0, 40, 30), Rect(-7, 3, 41, 31), Rect(2, -5, 13, 29), Rect(0, 0, 12, 9),
                         Rect(-30, -20, 70, 50)};
  // A clip may lie outside a destination, as (39, 29, 40, 30) does for the 12 by 9 one; both
  // pictures then hold kUntouched there and still agree.
  const TRect clips[] = {Rect(3, 2, 17, 25), Rect(0, 0, 1, 1), Rect(39, 29, 40, 30), Rect(10, 0, 40, 12)};
  Image source(23, 17);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x) source.At(x, y) = MakePixel(uint8_t(x * 11), uint8_t(y * 15), uint8_t(x * y));
  for (const TRect& dest : dests) {
    Image whole(40, 30);
    StretchPixels(source.surface, whole.surface, dest, whole.surface.Bounds());
    for (const TRect& clip : clips) {
      Image part(40, 30);
      StretchPixels(source.surface, part.surface, dest, clip);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const bool inClip = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
          ASSERT_EQ(part.At(x, y), inClip ? whole.At(x, y) : kUntouched)
              << "dest " << dest.Left << "," << dest.Top << " clip " << clip.Left << "," << clip.Top << " at " << x
              << "," << y;
        }
    }
  }
}

// The engine's road: a screen-sized frame stretched into the stage bitmap's canvas.
TEST(Stretch, StretchDrawOfABitmapIntoTheStage) {
  TBitmap frame, stage;
  frame.SetSize(64, 48);
  frame.Canvas().Brush.SetColor(clLime);
  frame.Canvas().FillRect(Rect(32, 0, 64, 48));
  stage.SetSize(65, 49);
  stage.Canvas().StretchDraw(stage.Canvas().ClipRect(), frame);
  for (int32_t x = 0; x < 65; ++x) {
    // One of the 65 columns is a repeat, so those below 32 come from the white half and those
    // above from the lime one. Column 32 shows frame column 31 or 32, depending on where the
    // repeat falls; either will do, but the last row must agree with the first.
    const Pixel expected = x < 32 ? ColorToPixel(clWhite) : x > 32 ? ColorToPixel(clLime) : stage.Surface().Row(0)[32];
    ASSERT_EQ(stage.Surface().Row(48)[x], expected) << x;
  }
  const Pixel middle = stage.Surface().Row(0)[32];
  EXPECT_TRUE(middle == ColorToPixel(clWhite) || middle == ColorToPixel(clLime));
}

}  // namespace
