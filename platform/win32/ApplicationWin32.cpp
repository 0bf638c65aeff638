#include <string>

#include "interfaces/Application.h"
#include "Win32Headers.h"

// The module's own file name, as the loader knows it; grows the buffer until it fits.
std::string ApplicationExeName() {
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}
