#include "Stretch.h"

void StretchPixels(const PixelSurface& source, const PixelSurface& target, const TRect& dest, const TRect& clip) {
  const TRect area = Intersect(dest, clip);
  if (area.IsEmpty() || source.Width <= 0 || source.Height <= 0) return;
  const int64_t dw = dest.Width(), dh = dest.Height();
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    const Pixel* src = source.Row(static_cast<int32_t>((y - dest.Top) * int64_t{source.Height} / dh));
    Pixel* out = target.Row(y);
    for (int32_t x = area.Left; x < area.Right; ++x)
      out[x] = src[(x - dest.Left) * int64_t{source.Width} / dw];
  }
}
