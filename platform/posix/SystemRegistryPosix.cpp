// The registry as a folder tree: $XDG_DATA_HOME/slidesaver/registry/<root>/<key>/<subkey>...
// A key is a folder and a value a file holding its text (a number as decimal text).
// Below the root folder nothing is reached through a symbolic link: every step opens
// the next folder with O_NOFOLLOW relative to the one before, and deleting unlinks links
// without following them, so a link in the tree never leads out of it.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "interfaces/SystemRegistry.h"
#include "posix/Descriptor.h"
#include "rtl/SysUtils.h"

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The XDG data folder; a relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
  return HomeFolder() + "/.local/share";
}

const char* RootFolderName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
  }
  return "HKEY_LOCAL_MACHINE";
}

// A key or value name that can be a file name inside its key's folder.
bool IsStorableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The names of a key path; empty names (doubled or trailing backslashes) are skipped.
std::vector<std::string> KeyPathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

enum class EntryKind { Missing, Folder, File, Other };

EntryKind KindAt(int dirFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

// Every entry of the folder but "." and "..", in the order the system lists them.
std::vector<std::string> EntryNames(int dirFd) {
  std::vector<std::string> names;
  const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return names;
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    ::close(own);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// The name on disk of the entry of this kind that `name` denotes: the same name, or
// else the first in byte order that equals it without regard to case.
std::optional<std::string> FindEntry(int dirFd, const std::string& name, EntryKind kind) {
  if (KindAt(dirFd, name) == kind) return name;
  std::vector<std::string> names = EntryNames(dirFd);
  std::sort(names.begin(), names.end());
  const std::string wanted = UpperCase(name);
  for (const std::string& candidate : names) {
    if (UpperCase(candidate) == wanted && KindAt(dirFd, candidate) == kind) return candidate;
  }
  return std::nullopt;
}

Fd OpenFolder(int dirFd, const std::string& name) {
  return Fd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens (and with create, makes) the folder of the key `parts` below dirFd.
Fd WalkKeys(int dirFd, const std::vector<std::string>& parts, bool create) {
  if (!std::all_of(parts.begin(), parts.end(), IsStorableName)) return Fd();  // before anything is made
  Fd current(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : parts) {
    if (!current.valid()) return Fd();
    std::optional<std::string> onDisk = FindEntry(current.get(), part, EntryKind::Folder);
    if (!onDisk) {
      if (!create || (::mkdirat(current.get(), part.c_str(), 0700) != 0 && errno != EEXIST)) return Fd();
      onDisk = part;
    }
    current = OpenFolder(current.get(), *onDisk);
  }
  return current;
}

// Deletes the key folder `name` below parentFd: its subkeys from the last to the first in
// byte order (each the same way), then its values and whatever else lies in it, then the
// folder. Links are unlinked, never followed.
bool DeleteTree(int parentFd, const std::string& name) {
  const Fd dir = OpenFolder(parentFd, name);
  if (!dir.valid()) return false;
  std::vector<std::string> subkeys;
  std::vector<std::string> others;
  for (std::string& entry : EntryNames(dir.get())) {
    (KindAt(dir.get(), entry) == EntryKind::Folder ? subkeys : others).push_back(std::move(entry));
  }
  std::sort(subkeys.begin(), subkeys.end());
  bool whole = true;
  for (auto key = subkeys.rbegin(); key != subkeys.rend(); ++key) whole = DeleteTree(dir.get(), *key) && whole;
  for (const std::string& entry : others) whole = ::unlinkat(dir.get(), entry.c_str(), 0) == 0 && whole;
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 && whole;
}

// Makes the folder and its missing parents, as `mkdir -p` does, private to the user.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::optional<std::string> ReadAll(int dirFd, const std::string& name) {
  const Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// A name for a temporary file beside the values that no other writer uses at the same time.
std::string TemporaryName(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

}  // namespace

struct TRegistry::Impl {
  RegistryRoot root = RegistryRoot::LocalMachine;
  Fd current;  // the open key's folder; invalid while none is open

  // The root's folder; with create, it and the folders above it are made when missing.
  Fd RootFolder(bool create) const {
    const std::string folder = DataHome() + "/slidesaver/registry";
    if (create && !MakeFolders(folder)) return Fd();
    const Fd base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) return Fd();
    return WalkKeys(base.get(), {RootFolderName(root)}, create);
  }

  // The folder a key path starts from: the root for an absolute path or while no key is open.
  Fd StartFolder(const std::string& key, bool create) const {
    if (!key.starts_with('\\') && current.valid()) return Fd(::dup(current.get()));
    return RootFolder(create);
  }

  Fd KeyFolder(const std::string& key, bool create) const {
    const Fd start = StartFolder(key, create);
    return start.valid() ? WalkKeys(start.get(), KeyPathParts(key), create) : Fd();
  }

  // The folder that holds the values: the open key's, or the root's while none is open.
  Fd ValueFolder(bool create) const { return current.valid() ? Fd(::dup(current.get())) : RootFolder(create); }
};

TRegistry::TRegistry() : impl_(std::make_unique<Impl>()) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RegistryRoot root) {
  CloseKey();
  impl_->root = root;
}

RegistryRoot TRegistry::RootKey() const { return impl_->root; }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  Fd folder = impl_->KeyFolder(key, canCreate);
  if (!folder.valid()) return false;
  impl_->current = std::move(folder);
  return true;
}

void TRegistry::CloseKey() { impl_->current = Fd(); }

bool TRegistry::KeyExists(const std::string& key) { return impl_->KeyFolder(key, false).valid(); }

bool TRegistry::DeleteKey(const std::string& key) {
  std::vector<std::string> parts = KeyPathParts(key);
  if (parts.empty() || !IsStorableName(parts.back())) return false;
  const std::string last = parts.back();
  parts.pop_back();
  const Fd start = impl_->StartFolder(key, false);
  const Fd parent = start.valid() ? WalkKeys(start.get(), parts, false) : Fd();
  if (!parent.valid()) return false;
  const std::optional<std::string> onDisk = FindEntry(parent.get(), last, EntryKind::Folder);
  return onDisk && DeleteTree(parent.get(), *onDisk);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const Fd folder = impl_->ValueFolder(true);
  if (!folder.valid() || !IsStorableName(name)) throw ERegistryException("Failed to set data for '" + name + "'");
  // Replace atomically, keeping the spelling of a value that is already there.
  const std::string target = FindEntry(folder.get(), name, EntryKind::File).value_or(name);
  const std::string temp = TemporaryName(target);
  Fd fd(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  const bool written = fd.valid() && WriteAll(fd.get(), value.data(), value.size()) && ::fsync(fd.get()) == 0;
  const bool closed = fd.valid() && ::close(fd.release()) == 0;
  if (!written || !closed || KindAt(folder.get(), target) == EntryKind::Folder ||
      ::renameat(folder.get(), temp.c_str(), folder.get(), target.c_str()) != 0) {
    ::unlinkat(folder.get(), temp.c_str(), 0);
    throw ERegistryException("Failed to set data for '" + name + "'");
  }
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) { WriteString(name, std::to_string(value)); }

bool TRegistry::ValueExists(const std::string& name) {
  const Fd folder = impl_->ValueFolder(false);
  return folder.valid() && IsStorableName(name) && FindEntry(folder.get(), name, EntryKind::File).has_value();
}

std::string TRegistry::ReadString(const std::string& name) {
  const Fd folder = impl_->ValueFolder(false);
  if (!folder.valid() || !IsStorableName(name)) return {};
  const std::optional<std::string> onDisk = FindEntry(folder.get(), name, EntryKind::File);
  return onDisk ? ReadAll(folder.get(), *onDisk).value_or("") : "";
}

int32_t TRegistry::ReadInteger(const std::string& name) {
  const Fd folder = impl_->ValueFolder(false);
  std::optional<std::string> text;
  if (folder.valid() && IsStorableName(name)) {
    if (const auto onDisk = FindEntry(folder.get(), name, EntryKind::File)) text = ReadAll(folder.get(), *onDisk);
  }
  int32_t value = 0;
  if (text) {
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error == std::errc() && stop == end && !text->empty()) return value;
  }
  throw ERegistryException("Invalid data type for '" + name + "'");
}
