// Scaling a whole picture into a destination rectangle.
#pragma once

#include "Types.h"

// Paints all of source scaled into dest on target, writing only inside clip (which
// lies within target). At scale 1 this is an exact copy.
void StretchPixels(const PixelSurface& source, const PixelSurface& target, const TRect& dest, const TRect& clip);
