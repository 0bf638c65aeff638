// The system registry: a tree of keys below a root, each key holding named values.
// On Windows it is the system's own; elsewhere a folder tree stands in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Exceptions.h"

// A value could not be written, or read as the type asked for.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

enum class RegistryRoot {
  LocalMachine,  // HKEY_LOCAL_MACHINE
};

// One open key at a time, below a chosen root. Key paths are separated by backslashes;
// a path that begins with one starts at the root, any other at the open key (or at the
// root while none is open). Key and value names compare without regard to the case of
// their letters. Strings are stored as given: this platform's file-name text.
class TRegistry {
 public:
  TRegistry();  // full access, root LocalMachine, no key open
  ~TRegistry();  // closes the open key
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Changing the root closes the open key.
  void SetRootKey(RegistryRoot root);
  RegistryRoot RootKey() const;

  // Makes the key the open one; false when it does not exist (and canCreate is false)
  // or cannot be opened or made.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  bool KeyExists(const std::string& key);
  // Deletes the key and everything beneath it: its subkeys, enumerated in byte order of
  // their names, go from the last to the first, each with its own subkeys first, and
  // then the key itself. False when the key does not exist or was not deleted whole.
  bool DeleteKey(const std::string& key);

  // The values of the open key. Writing throws ERegistryException when it fails.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);
  bool ValueExists(const std::string& name);
  // An empty string when the value does not exist.
  std::string ReadString(const std::string& name);
  // Throws ERegistryException when the value does not exist or holds no number.
  int32_t ReadInteger(const std::string& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
