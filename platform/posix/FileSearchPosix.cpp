#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interfaces/FileSearch.h"
#include "posix/ReadOnly.h"

namespace {

uint32_t AttributesOf(int dirFd, const dirent& entry) {
  const uint32_t attr = entry.d_name[0] == '.' ? uint32_t{faHidden} : 0;
  bool directory = entry.d_type == DT_DIR;
  if (entry.d_type == DT_UNKNOWN) {  // some file systems leave the type to stat
    struct stat st {};
    directory = ::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  }
  return directory ? attr | faDirectory : attr;
}

}  // namespace

std::vector<TSearchRec> FolderEntries(const std::string& folder) {
  std::vector<TSearchRec> entries;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({name, AttributesOf(::dirfd(dir), *entry)});
  }
  ::closedir(dir);
  return entries;
}

// A read-only file stays, as the system keeps one on Windows; unlink would take it.
bool DeleteFile(const std::string& fileName) { return !IsReadOnlyFile(fileName) && ::unlink(fileName.c_str()) == 0; }
