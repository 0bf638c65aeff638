// String and file-name routines of the run-time library: ANSI strings, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Characters that end a folder part of a file name: "\" and ":" on Windows, "/" on POSIX.
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = "\\:";
#else
inline constexpr std::string_view kPathDelimiters = "/";
#endif

// Changes the ASCII letters only; every other byte stays as it is.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Leading blanks and a sign are allowed, and hexadecimal with a "$" or "0x" prefix.
// Anything that is not a valid 32-bit integer as a whole gives def.
int32_t StrToIntDef(std::string_view s, int32_t def);

// The extension is the part from the last "." that stands after the last delimiter.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string ExtractFileExt(std::string_view fileName);
// Everything up to and including the last delimiter; empty when there is none.
std::string ExtractFilePath(std::string_view fileName);
// Everything after the last delimiter.
std::string ExtractFileName(std::string_view fileName);
