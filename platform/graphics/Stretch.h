// Scaling a whole picture into a destination rectangle.
#pragma once

#include "Types.h"

// Paints all of source scaled into dest on target, writing only inside clip (which
// lies within target); source and target are distinct memory. At scale 1 this is an
// exact copy; an axis that grows by a pixel or so repeats source pixels, a shrinking
// axis averages the pixels it covers, and an axis that grows more is interpolated.
void StretchPixels(const PixelSurface& source, const PixelSurface& target, const TRect& dest, const TRect& clip);
