#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "interfaces/Application.h"
#include "rtl/CommandLine.h"

namespace fs = std::filesystem;

namespace {

// A bare name was found on the search path, as the shell found it.
fs::path FromSearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(end > start ? dirs.substr(start, end - start) : ".") / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

}  // namespace

// Links are not resolved: the name the program was started under is what counts.
std::string ApplicationExeName() {
  const std::string started = ParamStr(0);
  if (started.empty()) return started;
  const fs::path found = started.find('/') == std::string::npos ? FromSearchPath(started) : fs::path(started);
  std::error_code ec;
  const fs::path absolute = fs::absolute(found, ec);
  return ec ? started : absolute.string();
}
