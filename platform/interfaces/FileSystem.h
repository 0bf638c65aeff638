// Whole-file reading and writing, implemented by each backend.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class ShareMode {
  DenyWrite,  // others may read the file while it is open, but not write it
  Exclusive,  // others may neither read nor write it while it is open
};

// Reads the whole file; throws EFOpenError when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName, ShareMode share);

// Reads the whole file into the memory that allocate hands out for the file's size, asked
// for once, after the open and before the first read. Returns the number of bytes read,
// fewer than the size when the file shrank meanwhile. Throws EFOpenError when the file
// cannot be opened or read.
size_t ReadWholeFileInto(const std::string& fileName, ShareMode share,
                         const std::function<uint8_t*(size_t size)>& allocate);

// Replaces the file with exactly these bytes, atomically: a temporary file in the same
// folder is written and flushed, then renamed over the old one, so a failure or a crash
// leaves either the old file or the new one. A read-only file (on POSIX one without its
// owner's write bit, whoever asks) is not replaced. Throws EFCreateError on failure.
void WriteFileReplacing(const std::string& fileName, std::span<const uint8_t> bytes);

bool FileExists(const std::string& fileName);

// Whether anything lies at the path (a file, a folder, a link, a device), or whether it
// cannot be told; only a name that plainly does not exist counts as free. The path is in
// the system's file-name text, as for the other calls here.
bool SomethingLiesAt(const std::string& path);
