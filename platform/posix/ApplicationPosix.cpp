#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// A folder that only this user can change: a lock file there cannot have been made, held
// or replaced by a link by anyone else.
bool OnlyOursToWrite(const fs::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = ::getpwuid(::getuid());
  return user && user->pw_dir ? user->pw_dir : "";
}

// The user's run-time folder, else a folder of ours in the user's cache, made private;
// empty when neither is only the user's.
fs::path LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && OnlyOursToWrite(runtime)) return runtime;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const fs::path base = cache && *cache ? fs::path(cache) : HomeFolder() / ".cache";
  if (!base.is_absolute()) return {};  // no home folder
  ::mkdir(base.c_str(), 0700);
  const fs::path folder = base / "slidesaver";
  ::mkdir(folder.c_str(), 0700);
  return OnlyOursToWrite(folder) ? folder : fs::path();
}

}  // namespace

// The kernel drops the lock when the process ends, however it ends. A lock that cannot be
// kept safely stops nothing: without a private folder the caller goes on as the first.
bool TakeUserLock(const std::string& name) {
  const fs::path folder = LockFolder();
  if (folder.empty()) return true;
  const fs::path path = folder / (name + ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // the descriptor stays open
  ::close(fd);
  return false;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }
