// Text split into lines, as a string list takes a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A line ends at CR LF, at a lone CR or at a lone LF; a line end at the very end adds no
// empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
