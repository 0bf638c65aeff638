/*
 * Asks the Windows shell for a file's display name; a failed query gives nullopt.
 */
#include <cstring>
#include <string>

#include "interfaces/Shell.h"
#include "Win32Headers.h"
#include <shellapi.h>

std::optional<std::string> ShellDisplayName(const std::string& fileName) {
  SHFILEINFOA info{};
  if (!SHGetFileInfoA(fileName.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return std::nullopt;
  // strnlen keeps the read inside the array.
  return std::string(info.szDisplayName, strnlen(info.szDisplayName, sizeof info.szDisplayName));
}
