// The system's search of a folder, and deleting a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Attributes of a folder entry as the system's file search reports them. On POSIX an
// entry whose name begins with a dot is hidden; the other two never occur there.
enum FileAttributes : uint32_t {
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
};

struct TSearchRec {
  std::string Name;  // without the folder
  uint32_t Attr = 0;
};

// Every entry of the folder but "." and "..", in the order the system lists them; none
// when the folder cannot be read. An empty folder name is the current folder. A symbolic
// link is an entry of its own: it is never a directory, whatever it points to.
std::vector<TSearchRec> FolderEntries(const std::string& folder);

// Deletes the file; a symbolic link is deleted itself, never what it points to. A
// read-only file stays (on POSIX one without its owner's write bit, whoever asks).
// False when the file stays.
bool DeleteFile(const std::string& fileName);
