// Text drawing and measuring, supplied by the platform's font backend.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/Font.h"
#include "graphics/Types.h"

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // Advance width of the text in pixels. Text is in the ANSI code page (Windows-1252).
  virtual int32_t TextWidth(const TFont& font, std::string_view text) = 0;
  // The font's line height, ascent plus descent.
  virtual int32_t TextHeight(const TFont& font) = 0;
  // Paints the text with its top-left corner at (x, y) on an opaque band of the
  // background colour (text width by line height), clipped to clip.
  virtual void TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y, std::string_view text,
                       const TFont& font, TColor background) = 0;
};

// The platform's own engine, defined by the font backend that the program links.
// Programs install it at start: SetTextEngine(&PlatformTextEngine()).
TextEngine& PlatformTextEngine();

// The engine every canvas uses. Throws when none was installed.
TextEngine& CurrentTextEngine();
void SetTextEngine(TextEngine* engine);
