#include "interfaces/FileSystem.h"
#include "interfaces/Shell.h"
#include "rtl/SysUtils.h"

// POSIX file managers show a file by its own name, extension included.
std::optional<std::string> ShellDisplayName(const std::string& fileName) {
  if (!FileExists(fileName)) return std::nullopt;
  return ExtractFileName(fileName);
}
