/*
 * Changes letter case, reads integers and takes file names apart by plain byte comparison, with no
 * locale involved. The file-name routines share two searches, NameStart for the last delimiter and
 * ExtensionStart for the dot, so they agree on where a name is cut. No state is kept between
 * calls.
 */
#include "SysUtils.h"

#include <limits>

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position just after the last delimiter, 0 when there is none.
size_t NameStart(std::string_view fileName) {
  const size_t last = fileName.find_last_of(kPathDelimiters);
  return last == std::string_view::npos ? 0 : last + 1;
}

// Position of the extension's dot, or npos when the name part holds no dot.
size_t ExtensionStart(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  // A dot in a folder name does not count: in "a.b/c" on POSIX the dot is at 1 but the name starts
  // at 4, so there is no extension.
  if (dot == std::string_view::npos || dot < NameStart(fileName)) return std::string_view::npos;
  return dot;
}

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  // A hexadecimal letter in decimal text is worth 10 or more and fails here.
  return v < base ? v : -1;
}

}  // namespace

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Blank text, a lone sign or a bare prefix has no digits.
  if (i == s.size()) return def;
  // Hexadecimal text may spell any 32-bit pattern (window ids are written so);
  // decimal text must lie within the signed range.
  const uint64_t limit = base == 16 ? std::numeric_limits<uint32_t>::max()
                                    : uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i], base);
    if (d < 0) return def;
    value = value * base + d;
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot wrap however long the text is.
    if (value > limit) return def;
  }
  // Unsigned subtraction wraps to the two's complement pattern: "-1" gives 0xFFFFFFFF and so -1,
  // the same result as "$FFFFFFFF".
  const auto bits = static_cast<uint32_t>(negative ? 0 - value : value);
  return static_cast<int32_t>(bits);
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  const size_t dot = ExtensionStart(fileName);
  std::string r(fileName.substr(0, dot == std::string_view::npos ? fileName.size() : dot));
  r += extension;
  return r;
}

std::string ExtractFileExt(std::string_view fileName) {
  const size_t dot = ExtensionStart(fileName);
  return dot == std::string_view::npos ? std::string() : std::string(fileName.substr(dot));
}

std::string ExtractFilePath(std::string_view fileName) {
  return std::string(fileName.substr(0, NameStart(fileName)));
}

std::string ExtractFileName(std::string_view fileName) {
  return std::string(fileName.substr(NameStart(fileName)));
}
