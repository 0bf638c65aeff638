#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "interfaces/Application.h"
#include "interfaces/FileSystem.h"
#include "rtl/CommandLine.h"

namespace {

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// A bare name was found on the search path, as the shell found it.
std::string FromSearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate[0] == '/' ? candidate : CurrentDirectory() + "/" + candidate;
    start = end + 1;
  }
  return CurrentDirectory() + "/" + name;
}

}  // namespace

// Links are not resolved: the name the program was started under is what counts.
std::string ApplicationExeName() {
  const std::string started = ParamStr(0);
  if (started.empty() || started[0] == '/') return started;
  if (started.find('/') == std::string::npos) return FromSearchPath(started);
  return CurrentDirectory() + "/" + started;
}
