#include <fcntl.h>
#include <sys/file.h>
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

// A lock file in the user's run-time folder (or /tmp, named with the user's id); the
// kernel drops the lock when the process ends, however it ends.
bool TakeUserLock(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && *runtime ? runtime : "/tmp";
  const std::string path = folder + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // the descriptor stays open
  ::close(fd);
  return false;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }
