/*
 * Reads whole files into memory and replaces files by way of a temporary one. Reading takes the
 * size first, has the caller supply the buffer, then fills it until done or the file ends early.
 * Writing fills a temporary file in the target's folder and renames it over the target only after
 * the flush and close succeeded, so a failure before that leaves the old contents in place.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/FileSystem.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "Win32Headers.h"

namespace {

// Closes the handle when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The member is reset before the result is known, so the destructor cannot close the handle
  // twice. An invalid handle counts as closed and gives true, so callers must test valid()
  // separately.
  bool Close() { return !valid() || CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)); }

 private:
  HANDLE handle_;
};

DWORD ShareFlags(ShareMode share) { return share == ShareMode::DenyWrite ? FILE_SHARE_READ : 0; }

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// A new, empty file with a unique name in the folder of fileName.
std::string CreateTempFileBeside(const std::string& fileName) {
  const std::string folder = ExtractFilePath(fileName);
  char temp[MAX_PATH];
  // With 0 as the number, Windows picks an unused name and creates the file, which is why the
  // writer opens it with TRUNCATE_EXISTING.
  if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "sav", 0, temp) == 0) throw EFCreateError(fileName);
  return temp;
}

}  // namespace

size_t ReadWholeFileInto(const std::string& fileName, ShareMode share,
                         const std::function<uint8_t*(size_t size)>& allocate) {
  FileHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, ShareFlags(share), nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER fileSize{};
  // The limit keeps the size within the DWORD that ReadFile takes.
  if (!file.valid() || !GetFileSizeEx(file.get(), &fileSize) || fileSize.QuadPart > 0x7FFFFFFF)
    throw EFOpenError(fileName);
  const auto size = static_cast<size_t>(fileSize.QuadPart);
  // Called once, after the size check, and with 0 for an empty file; the memory must hold size
  // bytes.
  uint8_t* bytes = allocate(size);
  size_t done = 0;
  while (done < size) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes + done, static_cast<DWORD>(size - done), &read, nullptr))
      throw EFOpenError(fileName);
    if (read == 0) break;  // the file shrank while we read it
    done += read;
  }
  return done;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, ShareMode share) {
  std::vector<uint8_t> bytes;
  const size_t done = ReadWholeFileInto(fileName, share, [&](size_t size) {
    bytes.resize(size);
    return bytes.data();
  });
  // Drops the unread tail: 100 bytes expected and 60 read leaves 60.
  bytes.resize(done);
  return bytes;
}

void WriteFileReplacing(const std::string& fileName, std::span<const uint8_t> bytes) {
  const std::string temp = CreateTempFileBeside(fileName);
  FileHandle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  const bool written = file.valid() && WriteAll(file.get(), bytes.data(), bytes.size()) &&
                       FlushFileBuffers(file.get());
  // The handle shares nothing, so it must be closed before the file can be renamed or deleted.
  const bool closed = file.Close();
  if (!written || !closed ||
      !MoveFileExA(temp.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    throw EFCreateError(fileName);
  }
}

bool FileExists(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SomethingLiesAt(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  // Other errors, such as denied access, do not prove the place is free, so they count as
  // occupied.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
