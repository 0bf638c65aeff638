/*
 * Deletes a saver's files and its uninstall entry and then, outside Windows, takes it off the
 * XScreenSaver list. The name is checked before anything is deleted. The folder must end in a
 * separator, because file names are appended to it directly.
 */
#include "SaverRemoval.h"

#include <exception>

#include "BaInstall.h"
#include "interfaces/FileSearch.h"
#include "rtl/SysUtils.h"
#include "XScreenSaverList.h"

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

void RemoveSaverFiles(const std::string& folder, const std::string& name) {
  if (!IsPlainSaverName(name)) return;
  for (const std::string& file : FindSaverFiles(folder, name)) DeleteFile(folder + file);
  DeleteUninstallEntry(name);
}

void UninstallSaver(const std::string& folder, const std::string& name) {
  // RemoveSaverFiles returns silently on a bad name, so without this test the list step would
  // still run with it.
  if (!IsPlainSaverName(name)) return;
  RemoveSaverFiles(folder, name);
#ifndef _WIN32
  try {
    RemoveFromXScreenSaverList(folder + name);
  } catch (const std::exception&) {  // nothing is reported
  }
#endif
}
