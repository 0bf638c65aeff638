// The folder search through the system's FindFirstFileA / FindNextFileA. The entries keep
// the attributes the system reports: hidden, system and directory entries (a link to a
// folder included) carry their bits, read-only and archive files none of those the
// interface names.
#include "interfaces/FileSearch.h"
#include "Win32Headers.h"

namespace {

// Closes the search when it goes out of scope.
class Search {
 public:
  Search(const std::string& pattern, WIN32_FIND_DATAA& found) : handle_(FindFirstFileA(pattern.c_str(), &found)) {}
  ~Search() {
    if (valid()) FindClose(handle_);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAA& found) { return FindNextFileA(handle_, &found) != FALSE; }

 private:
  HANDLE handle_;
};

constexpr uint32_t kReportedAttributes = faHidden | faSysFile | faVolumeID | faDirectory;

}  // namespace

std::vector<TSearchRec> FolderEntries(const std::string& folder) {
  std::vector<TSearchRec> entries;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found{};
  Search search(pattern, found);
  if (!search.valid()) return entries;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") entries.push_back({name, found.dwFileAttributes & kReportedAttributes});
  } while (search.Next(found));
  return entries;
}

// The system refuses to delete a read-only file; it stays.
bool DeleteFile(const std::string& fileName) { return DeleteFileA(fileName.c_str()) != FALSE; }
