// A text engine whose metrics the test fixes: every character is CharWidth pixels wide
// and every line LineHeight tall. It records what is drawn and paints the band.
#pragma once

#include <string>
#include <vector>

#include "interfaces/TextEngine.h"

struct TextCall {
  int32_t x, y;
  std::string text;
  TFont font;
  TColor background;
};

class FakeText : public TextEngine {
 public:
  int32_t CharWidth = 8;
  int32_t LineHeight = 16;
  std::vector<TextCall> Calls;

  int32_t TextWidth(const TFont&, std::string_view text) override { return CharWidth * static_cast<int32_t>(text.size()); }
  int32_t TextHeight(const TFont&) override { return LineHeight; }
  void TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y, std::string_view text,
               const TFont& font, TColor background) override {
    Calls.push_back({x, y, std::string(text), font, background});
    const TRect band = Intersect(Bounds(x, y, TextWidth(font, text), LineHeight), clip);
    for (int32_t row = band.Top; row < band.Bottom; ++row)
      for (int32_t col = band.Left; col < band.Right; ++col) surface.Row(row)[col] = ColorToPixel(font.Color);
  }
};
