// The Windows text engine: GDI fonts made from the font's name, size and style at 96
// pixels per inch, text drawn by GDI on an opaque band into the bitmap's DIB section.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "interfaces/TextEngine.h"

class GdiTextEngine final : public TextEngine {
 public:
  GdiTextEngine();
  ~GdiTextEngine() override;
  GdiTextEngine(const GdiTextEngine&) = delete;
  GdiTextEngine& operator=(const GdiTextEngine&) = delete;

  int32_t TextWidth(const TFont& font, std::string_view text) override;
  int32_t TextHeight(const TFont& font) override;
  void TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y, std::string_view text,
               const TFont& font, TColor background) override;

  // The face name GDI actually chose for the font (for tests and diagnostics).
  std::string FaceName(const TFont& font);

 private:
  using FontKey = std::tuple<std::string, int32_t, TFontStyles>;

  // The GDI font (an HFONT) for the font's name, size and style; made once, kept.
  void* FontFor(const TFont& font);
  // The measuring context with the font selected.
  void* MeasuringDcWith(const TFont& font);
  void DrawOnDc(void* dc, const TRect& clip, int32_t x, int32_t y, std::string_view text, const TFont& font,
                TColor background);
  void DrawThroughTemporaryDib(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y,
                               std::string_view text, const TFont& font, TColor background);

  void* measuringDc_;  // HDC
  std::map<FontKey, void*> fonts_;  // HFONT
};
