#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "freetype/FontLookup.h"
#include "freetype/SizedFont.h"
#include "rtl/Cp1252.h"
#include "interfaces/TextEngine.h"

namespace {

constexpr Pixel kUntouched = 0x00FF00;  // green: never a text or band colour below
constexpr TColor kTextColor = 0x0000FF;  // red in the record's byte order
constexpr TColor kBandColor = clBlue;

// Pixel memory pre-filled with a marker colour, so that every write shows.
struct Sheet {
  Sheet(int32_t w, int32_t h) : pixels(static_cast<size_t>(w) * h, kUntouched), surface{pixels.data(), w, h, w} {}
  Pixel At(int32_t x, int32_t y) const { return surface.Row(y)[x]; }
  std::vector<Pixel> pixels;
  PixelSurface surface;
};

TFont Font(const char* name, int32_t size, TFontStyles style = 0) {
  TFont f;
  f.Name = name;
  f.Size = size;
  f.Style = style;
  f.Color = kTextColor;
  return f;
}

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetTextEngine(&PlatformTextEngine()); }
  static TextEngine& Engine() { return CurrentTextEngine(); }

  // Draws the text at (x, y) on a fresh sheet, clipped to the sheet or to clip.
  static Sheet Draw(const TFont& font, std::string_view text, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0, const TRect* clip = nullptr) {
    Sheet sheet(w ? w : Engine().TextWidth(font, text), h ? h : Engine().TextHeight(font));
    Engine().TextOut(sheet.surface, clip ? *clip : sheet.surface.Bounds(), x, y, text, font, kBandColor);
    return sheet;
  }
};

bool IsInk(Pixel p) { return p != ColorToPixel(kBandColor) && p != kUntouched; }

// The text colour's share of every pixel, summed: 255 for each fully covered pixel.
int32_t Ink(const Sheet& s) {
  int32_t sum = 0;
  for (int32_t y = 0; y < s.surface.Height; ++y)
    for (int32_t x = 0; x < s.surface.Width; ++x)
      if (IsInk(s.At(x, y))) sum += PixelRed(s.At(x, y));
  return sum;
}

// Rows whose every pixel is the exact text colour: where a stroke runs through the whole line.
std::vector<int32_t> FullTextRows(const Sheet& s) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < s.surface.Height; ++y) {
    bool full = true;
    for (int32_t x = 0; x < s.surface.Width && full; ++x) full = s.At(x, y) == ColorToPixel(kTextColor);
    if (full) rows.push_back(y);
  }
  return rows;
}

// Mean column of the ink within rows [top, bottom).
double InkCentre(const Sheet& s, int32_t top, int32_t bottom) {
  double sum = 0;
  int32_t n = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = 0; x < s.surface.Width; ++x)
      if (IsInk(s.At(x, y))) sum += x, ++n;
  return n ? sum / n : -1;
}

std::pair<int32_t, int32_t> InkRows(const Sheet& s) {
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < s.surface.Height; ++y)
    for (int32_t x = 0; x < s.surface.Width; ++x)
      if (IsInk(s.At(x, y))) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

TEST_F(TextTest, LineHeightIsSaneAndGrowsWithSize) {
  int32_t previousHeight = 0, previousWidth = 0;
  for (int32_t size : {8, 10, 12, 24, 48}) {
    SCOPED_TRACE(size);
    const TFont font = Font("Arial", size);
    const int32_t em = (size * 96 + 36) / 72;
    const int32_t height = Engine().TextHeight(font);
    // Arial's line is 1.117 em: at least the em, at most a quarter more plus rounding.
    EXPECT_GE(height, em + 1);
    EXPECT_LE(height, em + em / 4 + 2);
    const int32_t width = Engine().TextWidth(font, "Hamburgefonstiv");
    EXPECT_GT(height, previousHeight);
    EXPECT_GT(width, previousWidth);
    previousHeight = height;
    previousWidth = width;
  }
}

// Arial's published advances (in 2048ths of an em), which Liberation Sans shares:
// W 1933, i 455, space 569, A 1366, V 1366, euro 1139, trade mark 2048, e-acute 1139.
// At 12 points the em is 16 pixels.
TEST_F(TextTest, WidthsAreArialsRoundedAdvancesWithoutKerning) {
  const TFont font = Font("Arial", 12);
  const struct {
    const char* text;
    int32_t width;
  } cases[] = {
      {"W", 15}, {"i", 4}, {" ", 4}, {"WiW", 34}, {"AV", 22}, {"\x80", 9}, {"\x99", 16}, {"\xE9", 9}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Engine().TextWidth(font, c.text), c.width) << c.text;
}

TEST_F(TextTest, SizeIsPointsAtNinetySixPixelsPerInch) {
  // Arial's capital H is 1466/2048 of the em: 11.5 pixels at 12 points, 22.9 at 24.
  for (const auto& [size, low, high] : {std::tuple{12, 11, 12}, std::tuple{24, 22, 24}}) {
    const auto [top, bottom] = InkRows(Draw(Font("Arial", size), "H"));
    EXPECT_GE(bottom - top + 1, low) << size;
    EXPECT_LE(bottom - top + 1, high) << size;
  }
}

TEST_F(TextTest, SizeZeroIsTheNewCanvasSizeAndNegativeSizesSetTheLineHeight) {
  EXPECT_EQ(Engine().TextHeight(Font("Arial", 0)), Engine().TextHeight(Font("Arial", 8)));
  EXPECT_EQ(Engine().TextWidth(Font("Arial", 0), "Hamburg"), Engine().TextWidth(Font("Arial", 8), "Hamburg"));
  // -12 points of line height are 16 pixels, give or take the rounding of ascent and descent.
  EXPECT_NEAR(Engine().TextHeight(Font("Arial", -12)), 16, 1);
  // A damaged size draws at a bounded size rather than failing.
  EXPECT_GT(Engine().TextHeight(Font("Arial", INT32_MIN)), 0);
  EXPECT_LE(Engine().TextHeight(Font("Arial", INT32_MAX)), 1200);
}

TEST_F(TextTest, BoldIsWiderAndDarker) {
  const TFont regular = Font("Arial", 12), bold = Font("Arial", 12, fsBold);
  EXPECT_GT(Engine().TextWidth(bold, "Hamburgefonstiv"), Engine().TextWidth(regular, "Hamburgefonstiv"));
  EXPECT_GT(Ink(Draw(bold, "Hamburgefonstiv")), Ink(Draw(regular, "Hamburgefonstiv")) * 5 / 4);
}

TEST_F(TextTest, ItalicLeansTheStemsToTheRight) {
  for (TFontStyles style : {TFontStyles{0}, TFontStyles{fsItalic}}) {
    const Sheet s = Draw(Font("Arial", 36, style), "l");
    const auto [top, bottom] = InkRows(s);
    const int32_t quarter = (bottom - top) / 4;
    const double lean = InkCentre(s, top, top + quarter) - InkCentre(s, bottom - quarter + 1, bottom + 1);
    if (style)
      EXPECT_GT(lean, 3.0);
    else
      EXPECT_NEAR(lean, 0.0, 0.5);
  }
}

TEST_F(TextTest, UnderlineBelowAndStrikeOutAboveTheBaselineRunTheWholeLine) {
  const TFont regular = Font("Arial", 16);
  EXPECT_TRUE(FullTextRows(Draw(regular, "Typography")).empty());
  const int32_t height = Engine().TextHeight(regular);
  const std::vector<int32_t> underline = FullTextRows(Draw(Font("Arial", 16, fsUnderline), "Typography"));
  const std::vector<int32_t> strike = FullTextRows(Draw(Font("Arial", 16, fsStrikeOut), "Typography"));
  ASSERT_FALSE(underline.empty());
  ASSERT_FALSE(strike.empty());
  // Arial: baseline at 0.81 of the line, underline just below it, strike-out near 0.58.
  EXPECT_GT(underline.front(), height * 8 / 10);
  EXPECT_GT(strike.front(), height * 4 / 10);
  EXPECT_LT(strike.back(), height * 7 / 10);
  const std::vector<int32_t> both = FullTextRows(Draw(Font("Arial", 16, fsUnderline | fsStrikeOut), "Typography"));
  EXPECT_EQ(both.size(), underline.size() + strike.size());
}

TEST_F(TextTest, BandIsExactlyTextWidthByLineHeightAndTextIsInTheFontColour) {
  const TFont font = Font("Arial", 14, fsItalic | fsUnderline);
  const std::string text = "Wavy jig, fjord & quay";
  const TRect band = Bounds(7, 5, Engine().TextWidth(font, text), Engine().TextHeight(font));
  const Sheet s = Draw(font, text, band.Left, band.Top, band.Right + 9, band.Bottom + 6);
  bool sawFullTextColour = false;
  for (int32_t y = 0; y < s.surface.Height; ++y)
    for (int32_t x = 0; x < s.surface.Width; ++x) {
      const Pixel p = s.At(x, y);
      const bool inside = x >= band.Left && x < band.Right && y >= band.Top && y < band.Bottom;
      ASSERT_EQ(p != kUntouched, inside) << x << "," << y;
      if (!inside) continue;
      // Band blue blended towards text red: no green, red and blue trading places.
      ASSERT_EQ(PixelGreen(p), 0) << x << "," << y;
      ASSERT_NEAR(PixelRed(p) + PixelBlue(p), 255, 1) << x << "," << y;
      sawFullTextColour |= p == MakePixel(255, 0, 0);
    }
  EXPECT_TRUE(sawFullTextColour);
}

TEST_F(TextTest, ClippingNeverWritesOutsideTheClipAndFillsAllOfTheBandInside) {
  const TFont font = Font("Arial", 20, fsBold | fsItalic | fsUnderline | fsStrikeOut);
  const std::string text = "Clip\xE9 W\x80";
  const int32_t w = Engine().TextWidth(font, text), h = Engine().TextHeight(font);
  constexpr int32_t kW = 60, kH = 30;
  const TRect whole = Rect(0, 0, kW, kH), inner = Rect(10, 4, 50, 25);
  const struct {
    int32_t x, y;
    TRect clip;
  } cases[] = {
      {-5, -3, whole},       {kW - 10, kH - 4, whole}, {-w + 3, 2, whole},       {4, -h + 2, whole},
      {-1000, -1000, whole}, {kW, 0, whole},           {0, kH, whole},           {-20, -10, inner},
      {30, 15, inner},       {5, 0, Rect(0, 0, 0, 0)}, {5, 0, Rect(-9, -9, 99, 99)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const Sheet s = Draw(font, text, c.x, c.y, kW, kH, &c.clip);
    const TRect drawn = Intersect(Intersect(Bounds(c.x, c.y, w, h), c.clip), whole);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const bool inside = x >= drawn.Left && x < drawn.Right && y >= drawn.Top && y < drawn.Bottom;
        ASSERT_EQ(s.At(x, y) != kUntouched, inside) << x << "," << y;
      }
  }
}

TEST_F(TextTest, Windows1252BytesDrawTheirOwnGlyphs) {
  const TFont font = Font("Arial", 24);
  EXPECT_GT(Ink(Draw(font, "\xE9")), Ink(Draw(font, "e")));  // the accent adds ink
  EXPECT_GT(Ink(Draw(font, "\x80")), 0);
  // Unmapped in the code page, so the face's missing-glyph box rather than the euro.
  EXPECT_NE(Engine().TextWidth(font, "\x81"), Engine().TextWidth(font, "\x80"));
  const struct {
    uint8_t byte;
    char32_t code;
  } cases[] = {{0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, 0x81}, {0x92, 0x2019},
               {0x9F, 0x178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}};
  for (const auto& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int{c.byte};
}

TEST_F(TextTest, UnknownAndBitmapFaceNamesDrawWithASansSubstitute) {
  const std::string text = "Hamburgefonstiv";
  const TFont unknown = Font("No Such Face At All", 12);
  EXPECT_GT(Engine().TextWidth(unknown, text), 0);
  EXPECT_GT(Ink(Draw(unknown, text)), 100 * 255);
  // The default face of a new canvas takes Arial's metric-compatible stand-in.
  for (int32_t size : {8, 12, 24})
    EXPECT_EQ(Engine().TextWidth(Font("MS Sans Serif", size), text), Engine().TextWidth(Font("Arial", size), text));
}

// Made-up styles, tried on a face that has real ones so that the change is measurable.
class SynthesisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    const std::vector<FontFile> files = FontLookup().Candidates("Liberation Sans", false, false);
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(FT_New_Face(library_, files[0].Path.c_str(), files[0].Index, &face_), 0);
  }
  void TearDown() override { FT_Done_FreeType(library_); }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

int32_t GlyphInk(const Glyph& g) {
  int32_t sum = 0;
  for (uint8_t c : g.Coverage) sum += c;
  return sum;
}

TEST_F(SynthesisTest, EmboldenWidensGlyphsAndTheirAdvancesByWholePixels) {
  SizedFont regular(face_, 32, {}), bold(face_, 32, {.Embolden = true});
  const Glyph &r = regular.GlyphOf('H'), &b = bold.GlyphOf('H');
  EXPECT_EQ(b.Advance, r.Advance + 1);
  EXPECT_EQ(b.Width, r.Width + 1);
  EXPECT_GT(GlyphInk(b), GlyphInk(r) * 11 / 10);
  EXPECT_EQ(bold.Height(), regular.Height());
}

TEST_F(SynthesisTest, ObliqueShearsTheTopRightAndKeepsTheAdvance) {
  SizedFont upright(face_, 32, {}), oblique(face_, 32, {.Oblique = true});
  const Glyph &u = upright.GlyphOf('l'), &o = oblique.GlyphOf('l');
  EXPECT_EQ(o.Advance, u.Advance);
  // tan 12 degrees times the letter's 23 rows of height: about five columns wider.
  EXPECT_NEAR(o.Width - u.Width, 5, 1);
  EXPECT_NEAR(GlyphInk(o), GlyphInk(u), GlyphInk(u) / 20);
}

}  // namespace
