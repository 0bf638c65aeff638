#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <cstdlib>

#include "interfaces/FileSystem.h"
#include "posix/Descriptor.h"
#include "posix/LargePages.h"
#include "posix/ReadOnly.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace {

// Opens a regular file for reading without waiting: an open of a FIFO (or of a device) in
// a file's place could wait for ever. What the descriptor turns out to be is checked on
// the descriptor itself, since a check of the name before the open could meet another
// file than the open. Anything but a regular file gives no descriptor.
Fd OpenRegularFile(const std::string& fileName, struct stat& st) {
  Fd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fd(-1);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fd(-1);
  return fd;
}

// The name of the file that fileName stands for: symbolic links are followed, a relative
// one from the folder that holds it, to a name that is no link (and need not exist yet).
std::string FollowLinks(const std::string& fileName) {
  namespace fs = std::filesystem;
  fs::path name = fileName;
  for (int hops = 0; hops < 40; ++hops) {  // as many as the kernel follows
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(name, ec))) return name.string();
    const fs::path target = fs::read_symlink(name, ec);
    if (ec) return name.string();
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  throw EFCreateError(fileName);  // a loop of links
}

// The new file takes the old one's owner and group where the process may give them (or
// else the group alone), then its permission bits, which a change of owner may clear.
void TakeOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is allowed: the file stays the process's own, as a new file would.
  }
  ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

size_t ReadWholeFileInto(const std::string& fileName, ShareMode,
                         const std::function<uint8_t*(size_t size)>& allocate) {
  // POSIX has no mandatory sharing modes; the file is read in one go instead.
  struct stat st {};
  Fd fd = OpenRegularFile(fileName, st);
  if (fd.get() < 0) throw EFOpenError(fileName);
  const auto size = static_cast<size_t>(st.st_size);
  uint8_t* bytes = allocate(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd.get(), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(fileName);
    if (n == 0) break;  // the file shrank while we read it
    done += static_cast<size_t>(n);
  }
  return done;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName, ShareMode share) {
  std::vector<uint8_t> bytes;
  const size_t done = ReadWholeFileInto(fileName, share, [&](size_t size) {
    // A sound file is megabytes: on huge pages its memory costs a fault per 2 MiB, not per 4 KiB.
    bytes.reserve(size);
    AdviseLargePages(bytes.data(), bytes.capacity());
    bytes.resize(size);
    return bytes.data();
  });
  bytes.resize(done);
  return bytes;
}

// Through a symbolic link the link's target is replaced, so that the link stays a link.
// A read-only file stays as it is: a rename would replace it whatever its mode.
void WriteFileReplacing(const std::string& fileName, std::span<const uint8_t> bytes) {
  const std::string target = FollowLinks(fileName);
  if (IsReadOnlyFile(target)) throw EFCreateError(fileName);
  std::string temp = ExtractFilePath(target) + "." + ExtractFileName(target) + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) throw EFCreateError(fileName);
  struct stat old {};
  // Keep the owner and permissions of the file being replaced; a new file gets the usual
  // 0666 less umask.
  if (::stat(target.c_str(), &old) == 0) {
    TakeOwnerAndMode(fd.get(), old);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), 0666 & ~mask);
  }
  const bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
  const bool closed = ::close(fd.release()) == 0;
  if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw EFCreateError(fileName);
  }
}

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SomethingLiesAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}
