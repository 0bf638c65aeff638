// The registry through advapi32. Key paths are normalised to the system's form (no empty
// names from doubled or trailing backslashes) before they reach it.
#include <algorithm>
#include <utility>
#include <vector>

#include "interfaces/SystemRegistry.h"
#include "Win32Headers.h"

namespace {

HKEY RootHandle(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
  }
  return HKEY_LOCAL_MACHINE;
}

// The names of a key path joined by single backslashes; empty names are skipped.
std::string SystemKeyPath(const std::string& path) {
  std::string joined;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) {
      if (!joined.empty()) joined += '\\';
      joined.append(path, start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

// Closes the key when it goes out of scope.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY key) : key_(key) {}
  Key(Key&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  Key& operator=(Key&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  ~Key() { Close(); }
  HKEY get() const { return key_; }
  bool valid() const { return key_ != nullptr; }

 private:
  void Close() {
    if (key_) RegCloseKey(std::exchange(key_, nullptr));
  }
  HKEY key_ = nullptr;
};

Key OpenSubKey(HKEY parent, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  return RegOpenKeyExA(parent, path.c_str(), 0, access, &key) == ERROR_SUCCESS ? Key(key) : Key();
}

// Deletes the key `name` below parent: its subkeys from the last index down to the first,
// each the same way, then the key itself.
bool DeleteTree(HKEY parent, const std::string& name) {
  const Key key = OpenSubKey(parent, name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE);
  if (!key.valid()) return false;
  DWORD subkeys = 0;
  DWORD longest = 0;
  bool whole = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  std::vector<char> subkey(longest + 1);
  for (DWORD index = subkeys; index-- > 0;) {
    DWORD length = static_cast<DWORD>(subkey.size());
    if (RegEnumKeyExA(key.get(), index, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      whole = DeleteTree(key.get(), std::string(subkey.data(), length)) && whole;
  }
  return RegDeleteKeyA(parent, name.c_str()) == ERROR_SUCCESS && whole;
}

[[noreturn]] void WriteFailed(const std::string& name) {
  throw ERegistryException("Failed to set data for '" + name + "'");
}

[[noreturn]] void InvalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}

}  // namespace

struct TRegistry::Impl {
  RegistryRoot root = RegistryRoot::LocalMachine;
  Key current;  // the open key; invalid while none is open

  // The key a path starts from: the root for an absolute path or while no key is open.
  HKEY Start(const std::string& key) const {
    return !key.starts_with('\\') && current.valid() ? current.get() : RootHandle(root);
  }
  // The key that holds the values: the open one, or the root while none is open.
  HKEY Values() const { return current.valid() ? current.get() : RootHandle(root); }
};

TRegistry::TRegistry() : impl_(std::make_unique<Impl>()) {}
TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RegistryRoot root) {
  CloseKey();
  impl_->root = root;
}

RegistryRoot TRegistry::RootKey() const { return impl_->root; }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = SystemKeyPath(key);
  HKEY opened = nullptr;
  LONG result;
  if (canCreate) {
    result = RegCreateKeyExA(impl_->Start(key), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &opened, nullptr);
  } else {
    result = RegOpenKeyExA(impl_->Start(key), path.c_str(), 0, KEY_ALL_ACCESS, &opened);
  }
  if (result != ERROR_SUCCESS) return false;
  impl_->current = Key(opened);
  return true;
}

void TRegistry::CloseKey() { impl_->current = Key(); }

// A key this user may not read still exists.
bool TRegistry::KeyExists(const std::string& key) {
  HKEY opened = nullptr;
  const LONG result = RegOpenKeyExA(impl_->Start(key), SystemKeyPath(key).c_str(), 0, KEY_QUERY_VALUE, &opened);
  if (result == ERROR_SUCCESS) RegCloseKey(opened);
  return result == ERROR_SUCCESS || result == ERROR_ACCESS_DENIED;
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string path = SystemKeyPath(key);
  if (path.empty()) return false;  // never the start key itself
  const size_t split = path.rfind('\\');
  if (split == std::string::npos) return DeleteTree(impl_->Start(key), path);
  const Key parent = OpenSubKey(impl_->Start(key), path.substr(0, split), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  return parent.valid() && DeleteTree(parent.get(), path.substr(split + 1));
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const auto* data = reinterpret_cast<const BYTE*>(value.c_str());
  if (RegSetValueExA(impl_->Values(), name.c_str(), 0, REG_SZ, data, static_cast<DWORD>(value.size() + 1)) !=
      ERROR_SUCCESS)
    WriteFailed(name);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  const DWORD data = static_cast<DWORD>(value);
  if (RegSetValueExA(impl_->Values(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) !=
      ERROR_SUCCESS)
    WriteFailed(name);
}

bool TRegistry::ValueExists(const std::string& name) {
  return RegQueryValueExA(impl_->Values(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(impl_->Values(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) InvalidType(name);
  std::string text(size, '\0');
  // The value may change between the two calls: read what is there the second time.
  while (RegQueryValueExA(impl_->Values(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                          &size) == ERROR_MORE_DATA)
    text.resize(size);
  text.resize(std::min<size_t>(size, text.size()));
  const size_t end = text.find('\0');  // stored with its terminator, or not
  return end == std::string::npos ? text : text.substr(0, end);
}

int32_t TRegistry::ReadInteger(const std::string& name) {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(impl_->Values(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    InvalidType(name);
  return static_cast<int32_t>(data);
}
