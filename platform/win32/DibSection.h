// Bitmap memory as a 32-bit top-down DIB section selected into its own memory device
// context, so that the shared raster code and GDI's text drawing work on the same
// pixels. PixelSurface::Native is that device context.
#pragma once

#include <memory>

#include "graphics/Bitmap.h"

std::unique_ptr<PixelMemory> NewDibSection(int32_t width, int32_t height);
