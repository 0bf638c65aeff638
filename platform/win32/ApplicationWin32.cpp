#include <string>

#include "interfaces/Application.h"
#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"
#include "Win32Headers.h"

namespace {

// The module's own file name, as the loader knows it; grows the buffer until it fits.
std::string ModuleFileName() {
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

std::string FullPath(const std::string& name) {
  const DWORD length = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return name;
  std::string full(length, '\0');
  full.resize(GetFullPathNameA(name.c_str(), length, full.data(), nullptr));
  return full;
}

// The system starts a saver on idle by its short 8.3 path (OCEANS~1.SCR); its files
// carry long names (Ocean Sunset.epc) whose short forms need not match, so the long
// path is what the files are found from. A name that does not exist stays as it is.
std::string LongPath(const std::string& name) {
  const DWORD length = GetLongPathNameA(name.c_str(), nullptr, 0);
  if (length == 0) return name;
  std::string full(length, '\0');
  full.resize(GetLongPathNameA(name.c_str(), full.data(), length));
  return full;
}

}  // namespace

// The system starts savers by their full path, and a tool that runs a saver's show names
// the saver's path as its own; both are taken as given. A bare name (typed at a prompt
// and found on the search path) says nothing about the folder: the module's file does.
std::string ApplicationExeName() {
  const std::string started = ParamStr(0);
  if (started.find_first_of(kPathDelimiters) == std::string::npos) return LongPath(ModuleFileName());
  return LongPath(FullPath(started));
}

std::vector<std::string> ProgramArguments(int, char**) { return SplitCommandLine(GetCommandLineA()); }
