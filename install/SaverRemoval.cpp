#include "SaverRemoval.h"

#include <exception>
#include <filesystem>

#include "BaInstall.h"
#include "interfaces/FileSearch.h"
#include "rtl/SysUtils.h"
#include "XScreenSaverList.h"

#ifndef _WIN32
namespace {

// Where the program itself lies (/usr/bin, a build folder) the files are other programs':
// "saverremove python3" started there would match python3 and python3.11.
bool IsTheProgramsOwnFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return true;  // without /proc the program's folder is unknown: any may be it
  const bool same = fs::equivalent(folder, program.parent_path(), ec);
  return same || ec;  // a folder that cannot be looked at is taken for it too
}

}  // namespace
#endif

bool IsPlainSaverName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:*?") == std::string_view::npos;
}

bool MatchesSaverName(std::string_view fileName, std::string_view name) {
  const std::string file = UpperCase(fileName);
  const std::string saver = UpperCase(name);
  return file == saver || file.starts_with(saver + ".");
}

std::vector<std::string> FindSaverFiles(const std::string& folder, const std::string& name) {
  constexpr uint32_t kPassedOver = faHidden | faSysFile | faVolumeID | faDirectory;
  std::vector<std::string> files;
  for (const TSearchRec& entry : FolderEntries(folder)) {
    if ((entry.Attr & kPassedOver) == 0 && MatchesSaverName(entry.Name, name)) files.push_back(entry.Name);
  }
  return files;
}

std::optional<std::string> UninstallerFolder([[maybe_unused]] const std::string& startedAs, const std::string& exeName) {
  // Without the program's own path its folder is unknown: the current folder is not it.
  if (exeName.empty()) return std::nullopt;
  const std::string folder = ExtractFilePath(exeName);
#ifndef _WIN32
  const bool fromSearchPath = startedAs.find('/') == std::string::npos;
  if (fromSearchPath || IsTheProgramsOwnFolder(folder)) return std::nullopt;
#endif
  return folder;
}

void RemoveSaverFiles(const std::string& folder, const std::string& name) {
  if (!IsPlainSaverName(name)) return;
  for (const std::string& file : FindSaverFiles(folder, name)) DeleteFile(folder + file);
  DeleteUninstallEntry(name);
}

void UninstallSaver(const std::string& folder, const std::string& name) {
  if (!IsPlainSaverName(name)) return;
  RemoveSaverFiles(folder, name);
#ifndef _WIN32
  // Even while XScreenSaver's settings program runs (saverpack refuses then): this
  // reports nothing, so it cannot ask for that window to be closed, and the line taken out
  // is at worst put back at that program's next change, as if it had been left.
  try {
    RemoveFromXScreenSaverList(folder + name);
  } catch (const std::exception&) {  // nothing is reported
  }
#endif
}
