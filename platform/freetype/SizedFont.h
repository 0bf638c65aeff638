// One face at one pixel size: its line metrics and its rendered glyphs.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What the matched face lacks of the requested style and is therefore made up.
struct Synthesis {
  bool Embolden = false;
  bool Oblique = false;
};

// Coverage of one character, 0 (none) to 255 (full), placed relative to the pen on
// the baseline: Left columns right of the pen, Top rows above the baseline.
struct Glyph {
  int32_t Advance = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Coverage;  // Width x Height, row by row
};

// A horizontal stroke across the text, in rows from the top of the line.
struct Stroke {
  int32_t Top = 0;
  int32_t Thickness = 1;
};

// The em height in pixels of a font size in points at 96 pixels per inch, rounded
// halves away from zero as the Windows font mapper rounds a negative font height.
// A negative size asks for that many points of line height (ascent plus descent)
// instead, as a positive font height does on Windows. Size 0 takes the 8 points of a
// new canvas font. Em heights are limited to 1..1000 pixels, which keeps a damaged
// size field from asking for glyph bitmaps of gigabytes.
int32_t EmHeightFor(FT_Face face, int32_t pointSize);

class SizedFont {
 public:
  // The face must be scalable and outlive this object.
  SizedFont(FT_Face face, int32_t emHeight, Synthesis synthesis);
  ~SizedFont();
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  int32_t Ascent() const { return ascent_; }
  // The line height: ascent plus descent, each rounded up to whole pixels so that
  // the line covers every glyph.
  int32_t Height() const { return ascent_ + descent_; }
  Stroke Underline() const { return underline_; }
  Stroke StrikeOut() const { return strikeOut_; }

  // Rendered on first use, kept for the life of the font.
  const Glyph& GlyphOf(uint8_t byte);
  // Sum of the advances, without kerning.
  int64_t Width(std::string_view text);

 private:
  Glyph Render(uint8_t byte) const;
  Stroke StrokeAt(long topAboveBaseline, long thickness) const;
  int32_t ScaleRounded(long units) const;

  FT_Face face_;
  FT_Size size_ = nullptr;
  int32_t emHeight_;
  Synthesis synthesis_;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  Stroke underline_;
  Stroke strikeOut_;
  std::array<std::optional<Glyph>, 256> glyphs_;
};
