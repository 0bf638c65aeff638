#include "Canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Bitmap.h"
#include "Graphic.h"
#include "interfaces/TextEngine.h"

namespace {

void FillSolid(const PixelSurface& s, const TRect& r, Pixel p) {
  for (int32_t y = r.Top; y < r.Bottom; ++y) std::fill_n(s.Row(y) + r.Left, r.Width(), p);
}

// Canvas pixel (x, y) takes pattern pixel (x mod W, y mod H): each row is copied in
// whole spans of the pattern row, so the inner loop is a memcpy.
void FillPattern(const PixelSurface& s, const TRect& r, const PixelSurface& pattern) {
  const int32_t pw = pattern.Width, ph = pattern.Height;
  int32_t py = r.Top % ph;
  const int32_t firstPx = r.Left % pw;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const Pixel* src = pattern.Row(py);
    Pixel* out = s.Row(y) + r.Left;
    int32_t remaining = r.Width();
    int32_t px = firstPx;
    while (remaining > 0) {
      const int32_t n = std::min(remaining, pw - px);
      std::memcpy(out, src + px, static_cast<size_t>(n) * sizeof(Pixel));
      out += n;
      remaining -= n;
      px = 0;
    }
    if (++py == ph) py = 0;
  }
}

}  // namespace

void TCanvas::Changed(const TRect& rect) {
  if (observer_) observer_->CanvasChanged(rect);
}

void TCanvas::PayOwedFill() const {
  if (!owesFill_) return;
  owesFill_ = false;
  FillSolid(surface_, ClipRect(), owedFill_);
}

void TCanvas::BeforePainting(const TRect& area, bool opaque) {
  if (opaque && area == ClipRect())
    owesFill_ = false;
  else
    PayOwedFill();
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = Intersect(rect, ClipRect());
  if (!r.IsEmpty()) {
    BeforePainting(r, true);
    const TBitmap* pattern = Brush.Bitmap();
    if (pattern && !pattern->Empty())
      FillPattern(surface_, r, pattern->Surface());
    else
      FillSolid(surface_, r, ColorToPixel(Brush.Color()));
  }
  Changed(r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  // Clip the destination to this canvas and the source to its canvas, keeping the two aligned.
  const int32_t dx = dest.Left - sourceRect.Left, dy = dest.Top - sourceRect.Top;
  TRect r = Intersect(Rect(dest.Left, dest.Top, dest.Left + sourceRect.Width(), dest.Top + sourceRect.Height()),
                      ClipRect());
  r = Intersect(r, Rect(source.ClipRect().Left + dx, source.ClipRect().Top + dy, source.ClipRect().Right + dx,
                        source.ClipRect().Bottom + dy));
  if (!r.IsEmpty()) {
    const PixelSurface& src = source.Surface();
    BeforePainting(r, &source != this);
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      std::memmove(surface_.Row(y) + r.Left, src.Row(y - dy) + (r.Left - dx), static_cast<size_t>(r.Width()) * sizeof(Pixel));
  }
  Changed(r);
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic) {
  const TRect dest = Bounds(x, y, graphic.Width(), graphic.Height());
  if (!graphic.Empty()) DrawGraphic(dest, graphic);
  Changed(Intersect(dest, ClipRect()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) {
  if (!graphic.Empty() && !rect.IsEmpty()) DrawGraphic(rect, graphic);
  Changed(Intersect(rect, ClipRect()));
}

// A picture paints all of dest that lies on the canvas. Pictures fail, if at all, before
// they paint anything (a JPEG picture decodes first), and then the fill is still owed.
void TCanvas::DrawGraphic(const TRect& dest, TGraphic& graphic) {
  if (Intersect(dest, ClipRect()) != ClipRect()) {
    PayOwedFill();
    graphic.DrawInto(*this, dest);
    return;
  }
  const bool owed = std::exchange(owesFill_, false);
  try {
    graphic.DrawInto(*this, dest);
  } catch (...) {
    owesFill_ = owed;
    throw;
  }
}

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  TextEngine& engine = CurrentTextEngine();
  const TRect band = Intersect(Bounds(x, y, engine.TextWidth(Font, text), engine.TextHeight(Font)), ClipRect());
  if (surface_.Pixels) {
    BeforePainting(band, false);
    engine.TextOut(surface_, ClipRect(), x, y, text, Font, Brush.Color());
  }
  Changed(band);
}

int32_t TCanvas::TextWidth(std::string_view text) { return CurrentTextEngine().TextWidth(Font, text); }

int32_t TCanvas::TextHeight(std::string_view) { return CurrentTextEngine().TextHeight(Font); }
