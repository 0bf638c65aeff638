// The ANSI code page of the saver's text: Windows-1252.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Unicode code point of one Windows-1252 byte (the five unassigned bytes map to
// themselves, as the system's conversion does).
char32_t Cp1252ToUnicode(unsigned char c);

std::string Cp1252ToUtf8(std::string_view text);
// Nothing when the text holds a character that Windows-1252 cannot write, or is no valid UTF-8.
std::optional<std::string> Utf8ToCp1252(std::string_view text);
