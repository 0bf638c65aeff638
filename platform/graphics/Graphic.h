// A picture that can be drawn onto a canvas: a bitmap or a JPEG picture.
#pragma once

#include <cstdint>

#include "Types.h"

class TCanvas;

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }

 protected:
  friend class TCanvas;
  // Paints the whole picture scaled into dest, clipped to the canvas.
  virtual void DrawInto(TCanvas& canvas, const TRect& dest) = 0;
};
