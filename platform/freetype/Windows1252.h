// The ANSI code page of the saver's texts.
#pragma once

#include <cstdint>

// The Unicode code point of a Windows-1252 byte. 0x80-0x9F hold typographic marks
// (0x80 is the euro sign); the five bytes the code page leaves unassigned there keep
// their own value, as the system's conversion does. Every other byte is Latin-1.
char32_t Windows1252ToUnicode(uint8_t byte);
