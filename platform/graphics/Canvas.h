// A drawing surface: fills, block copies, pictures and text, all clipped.
#pragma once

#include <string_view>

#include "Font.h"
#include "Types.h"

class TGraphic;

// Told after every drawing operation which rectangle it may have changed, already
// clipped to the surface (empty when the operation painted nothing).
class CanvasObserver {
 public:
  virtual ~CanvasObserver() = default;
  virtual void CanvasChanged(const TRect& changed) = 0;
};

class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(const PixelSurface& surface) : surface_(surface) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush Brush;
  TFont Font;

  // The whole drawing area.
  TRect ClipRect() const { return surface_.Bounds(); }

  // Solid brush: the brush colour. Pattern brush: pixel (x, y) gets bitmap pixel
  // (x mod W, y mod H), the pattern anchored at the canvas origin.
  void FillRect(const TRect& rect);
  // Plain block copy; the two rectangles have the same size.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  // A picture at its natural size; negative offsets cut it off.
  void Draw(int32_t x, int32_t y, TGraphic& graphic);
  // A picture scaled into the rectangle.
  void StretchDraw(const TRect& rect, TGraphic& graphic);
  // Text on an opaque band in the brush colour.
  void TextOut(int32_t x, int32_t y, std::string_view text);
  int32_t TextWidth(std::string_view text);
  int32_t TextHeight(std::string_view text);

  // The pixels, for reading them or writing them directly: an owed fill is paid first.
  const PixelSurface& Surface() const {
    PayOwedFill();
    return surface_;
  }
  // A new surface; whatever fill the old one owed is forgotten.
  void SetSurface(const PixelSurface& surface) {
    surface_ = surface;
    owesFill_ = false;
  }
  // Fresh memory whose content is this colour, though nothing has been written yet: the
  // colour is painted before the pixels are first read or drawn on, unless that first
  // drawing covers every pixel itself, and then never.
  void OweFill(TColor color) {
    owesFill_ = surface_.Pixels != nullptr;
    owedFill_ = ColorToPixel(color);
  }
  // For a writer that sets every pixel before anything reads one (a decoder): the
  // pixels without the fill they owe.
  const PixelSurface& SurfaceToOverwrite() {
    owesFill_ = false;
    return surface_;
  }
  void SetObserver(CanvasObserver* observer) { observer_ = observer; }
  // Tells the observer about a change made directly to the surface.
  void Changed(const TRect& rect);

 private:
  PixelSurface surface_;
  CanvasObserver* observer_ = nullptr;
  // Laziness only: the pixels that everyone sees are the same either way.
  mutable bool owesFill_ = false;
  Pixel owedFill_ = 0;

  void PayOwedFill() const;
  // Before a drawing paints area (already clipped): an owed fill is dropped when the
  // drawing covers every pixel opaquely, and paid otherwise.
  void BeforePainting(const TRect& area, bool opaque);
  void DrawGraphic(const TRect& dest, TGraphic& graphic);
};
