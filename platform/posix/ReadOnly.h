// Whether a file is read-only, as the saver's programs understand it on POSIX.
#pragma once

#include <sys/stat.h>

#include <string>

// A file without its owner's write bit is read-only: it is neither replaced nor deleted,
// as Windows keeps a file with the read-only attribute. The bit decides, not whether
// this process may write (access() or a failed open): root may write any file. A
// symbolic link is never read-only itself.
inline bool IsReadOnlyFile(const std::string& fileName) {
  struct stat st {};
  return ::lstat(fileName.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}
