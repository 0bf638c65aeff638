// File names in the order people expect them: runs of digits compare as numbers (img2
// before img10), letters without regard to case.
#pragma once

#include <string_view>

// A strict weak order, total on distinct names: names equal but for case or leading
// zeros fall back to the order of their bytes.
bool NaturalLess(std::string_view a, std::string_view b);
