// Display names of files and stored font descriptions.
#pragma once

#include <string>

#include "data/SaverSettings.h"
#include "graphics/Font.h"

// The shell's display name of the file, or the name unchanged when the shell cannot name it.
std::string GetDisplayName(const std::string& FileName);
// The folder part of the name followed by its display name; the name itself when the
// shell cannot name the file.
std::string GetDisplayPath(const std::string& FileName);
// Sets the font's name (an empty one leaves the face), size, style and colour.
void ApplyFontSpec(const TFontSpec& Spec, TFont& Font);
