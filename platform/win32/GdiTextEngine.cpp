/*
 * Measures and draws text with GDI, using fonts that are made on first use and kept until the
 * engine is destroyed. Measuring selects the font into one memory context owned by the engine.
 * Drawing clips to the surface, then goes straight to the surface's own device context, or through
 * a temporary DIB section when it has none. Both drawing paths end in DrawOnDc, which restores the
 * context and flushes GDI.
 */
#include "GdiTextEngine.h"

#include <algorithm>

#include "DibSection.h"
#include "rtl/Exceptions.h"
#include "Win32Headers.h"

namespace {

constexpr int kPixelsPerInch = 96;

// The top byte of a COLORREF is not colour but selects how the value is read, so it is cleared.
COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(color) & 0x00FFFFFF; }

int TextLength(std::string_view text) { return static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF)); }

HFONT MakeFont(const TFont& font) {
  const TFontStyles style = font.Style;
  // A negative height asks for the character height without internal leading. Size 9 gives 9 * 96
  // / 72 = 12, passed as -12.
  HFONT made = CreateFontA(-MulDiv(font.Size, kPixelsPerInch, 72), 0, 0, 0, (style & fsBold) ? FW_BOLD : FW_NORMAL,
                           (style & fsItalic) != 0, (style & fsUnderline) != 0, (style & fsStrikeOut) != 0,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
  if (!made) throw EOutOfResources("Out of system resources");
  return made;
}

// Puts a device context back as it was before one drawing changed its font, colours
// and clipping.
class DrawingState {
 public:
  explicit DrawingState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  DrawingState(const DrawingState&) = delete;
  DrawingState& operator=(const DrawingState&) = delete;
  ~DrawingState() { RestoreDC(dc_, saved_); }

 private:
  HDC dc_;
  int saved_;
};

}  // namespace

GdiTextEngine::GdiTextEngine() : measuringDc_(CreateCompatibleDC(nullptr)) {
  if (!measuringDc_) throw EOutOfResources("Out of system resources");
}

GdiTextEngine::~GdiTextEngine() {
  // The context goes first because GDI does not delete a font that is still selected into one.
  DeleteDC(static_cast<HDC>(measuringDc_));  // selects no font of ours any more
  for (auto& [key, font] : fonts_) DeleteObject(static_cast<HFONT>(font));
}

void* GdiTextEngine::FontFor(const TFont& font) {
  // Colour is not part of the key, as it is set at drawing time; fonts that differ only in colour
  // share one handle.
  const FontKey key{font.Name, font.Size, static_cast<TFontStyles>(font.Style & 0x0F)};
  auto found = fonts_.find(key);
  // MakeFont throws before anything is stored, so a failed font is tried again on the next call.
  if (found == fonts_.end()) found = fonts_.emplace(key, MakeFont(font)).first;
  return found->second;
}

void* GdiTextEngine::MeasuringDcWith(const TFont& font) {
  HDC dc = static_cast<HDC>(measuringDc_);
  // The font stays selected until the next call, so use the context before measuring with another
  // font.
  SelectObject(dc, static_cast<HFONT>(FontFor(font)));
  return dc;
}

int32_t GdiTextEngine::TextWidth(const TFont& font, std::string_view text) {
  SIZE size{};
  GetTextExtentPoint32A(static_cast<HDC>(MeasuringDcWith(font)), text.data(), TextLength(text), &size);
  return size.cx;
}

int32_t GdiTextEngine::TextHeight(const TFont& font) {
  TEXTMETRICA metrics{};
  GetTextMetricsA(static_cast<HDC>(MeasuringDcWith(font)), &metrics);
  return metrics.tmHeight;
}

std::string GdiTextEngine::FaceName(const TFont& font) {
  char face[LF_FACESIZE] = {};
  GetTextFaceA(static_cast<HDC>(MeasuringDcWith(font)), sizeof face, face);
  return face;
}

void GdiTextEngine::TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y,
                            std::string_view text, const TFont& font, TColor background) {
  const TRect area = Intersect(clip, surface.Bounds());
  if (area.IsEmpty() || !surface.Pixels) return;
  if (surface.Native)
    DrawOnDc(surface.Native, area, x, y, text, font, background);
  else
    DrawThroughTemporaryDib(surface, area, x, y, text, font, background);
}

void GdiTextEngine::DrawOnDc(void* target, const TRect& clip, int32_t x, int32_t y, std::string_view text,
                             const TFont& font, TColor background) {
  HDC dc = static_cast<HDC>(target);
  {
    // The inner block ends before GdiFlush, so the old font and clipping are back by then.
    DrawingState state(dc);
    // Narrows whatever clipping the context already has.
    IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
    SelectObject(dc, static_cast<HFONT>(FontFor(font)));
    // TA_NOUPDATECP makes TextOutA use the given x and y, not the context's current position.
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ToColorRef(background));
    SetTextColor(dc, ToColorRef(font.Color));
    ::TextOutA(dc, x, y, text.data(), TextLength(text));
  }
  GdiFlush();  // GDI may batch; the pixels are read directly right after
}

// Pixel memory that GDI cannot reach (no DIB section behind it): the clipped area is
// copied into a DIB section, drawn there and copied back.
void GdiTextEngine::DrawThroughTemporaryDib(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y,
                                            std::string_view text, const TFont& font, TColor background) {
  const std::unique_ptr<PixelMemory> dib = NewDibSection(clip.Width(), clip.Height());
  const PixelSurface temp = dib->Surface();
  // The old pixels are copied in first because the text may cover only part of the area, and all
  // of it is copied back.
  for (int32_t row = 0; row < temp.Height; ++row)
    std::copy_n(surface.Row(clip.Top + row) + clip.Left, temp.Width, temp.Row(row));
  // Positions become relative to the clip: with clip.Left 40, x 50 becomes 10 and x 30 becomes
  // -10, cut off at the left edge.
  DrawOnDc(temp.Native, temp.Bounds(), x - clip.Left, y - clip.Top, text, font, background);
  for (int32_t row = 0; row < temp.Height; ++row)
    std::copy_n(temp.Row(row), temp.Width, surface.Row(clip.Top + row) + clip.Left);
}

TextEngine& PlatformTextEngine() {
  // Made on the first call and shared by all callers.
  static GdiTextEngine engine;
  return engine;
}
