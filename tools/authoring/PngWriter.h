// Writing pixels as PNG files.
#pragma once

#include <string>

#include "graphics/Types.h"

// Writes the surface as an 8-bit RGB PNG; throws EFCreateError when it cannot.
void WritePng(const std::string& fileName, const PixelSurface& surface);
