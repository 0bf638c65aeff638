#include "UserInstall.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaInstall.h"
#include "SaverInstall.h"
#include "SaverRemoval.h"
#include "XScreenSaverList.h"
#include "data/SaverSettings.h"
#include "interfaces/FileSystem.h"
#include "interfaces/SystemRegistry.h"
#include "rtl/Cp1252.h"
#include "rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("HOME is not set: the user's folders are unknown");
  return home;
}

// The user's saver folder; a relative XDG_DATA_HOME is ignored, as the XDG rules say.
fs::path SaversFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const fs::path dataHome = data && data[0] == '/' ? fs::path(data) : fs::path(HomeFolder()) / ".local/share";
  return (dataHome / "slidesaver/savers").lexically_normal();
}

void RequireSaverName(const std::string& name, const char* what) {
  if (const std::optional<std::string> problem = SaverNameProblem(name)) {
    throw std::runtime_error(std::string("cannot ") + what + " \"" + name + "\": " + *problem);
  }
}

bool ExistsOrIsLink(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

fs::path RequireProgram(const fs::path& folder, const char* name) {
  const fs::path program = folder / name;
  if (::access(program.c_str(), X_OK) != 0) {
    throw std::runtime_error(std::string(name) + " is not installed beside saverpack: " + program.string() +
                             " is missing or cannot be run");
  }
  return program;
}

std::string SettingText(const std::string& fixedText) { return Cp1252ToUtf8(fixedText); }

struct CopiedFile {
  std::string source;
  std::string target;             // the name in the saver folder
  bool keepsUserChoices = false;  // the settings file, where an earlier install's choices stay
};

// The saver's files as `saverpack install` copies them.
std::vector<CopiedFile> SaverFiles(const std::string& saver, const std::string& name, const TSaverSettings& settings) {
  std::vector<CopiedFile> files = {{ChangeFileExt(saver, ".epc"), name + ".epc", true},
                                   {ChangeFileExt(saver, ".epi"), name + ".epi"}};
  if (const std::optional<std::string> ext = SoundExtension(settings)) files.push_back({ChangeFileExt(saver, *ext), name + *ext});
  for (const CopiedFile& f : files) {
    if (!FileExists(f.source)) throw std::runtime_error("the saver's file " + f.source + " is missing");
  }
  return files;
}

// Whether the file is one that an earlier install of the saver may have left, and so is
// replaced: its link, NAME.epc, NAME.epi or its sound. The extension's letters count in
// any case, as the removal matches them and as the sound keeps the settings' spelling
// (Demo.MP3). Anything else that the removal would take (every NAME.* in the folder,
// demo.epc too) is not ours to take.
bool IsEarlierInstallFile(const std::string& file, const std::string& name) {
  if (!file.starts_with(name)) return false;
  const std::string ext = LowerCase(file.substr(name.size()));
  return ext.empty() || ext == ".epc" || ext == ".epi" || std::ranges::find(kSoundExtensions, ext) != kSoundExtensions.end();
}

void RequireNothingForeign(const fs::path& folder, const std::string& name) {
  for (const std::string& file : FindSaverFiles(folder.string() + "/", name)) {
    if (!IsEarlierInstallFile(file, name)) {
      throw std::runtime_error("cannot install \"" + name + "\": removing it would also remove " + (folder / file).string() +
                               ", which is no file of an earlier install of it (move that file away first)");
    }
  }
  for (const char* link : {name.c_str(), "saverremove"}) {
    const fs::path path = folder / link;
    if (ExistsOrIsLink(path) && !fs::is_symlink(path)) {
      throw std::runtime_error("cannot install \"" + name + "\": " + path.string() +
                               " is no link to a program; it is left alone (move it away first)");
    }
  }
}

// What an earlier install left that this one did not replace: another sound, or one of
// its files spelt otherwise (Demo.MP3 beside a new Demo.mp3). A file system that folds
// case may hold a new file under its old spelling; that one stays.
void RemoveWhatIsLeftOfAnEarlierInstall(const fs::path& folder, const std::string& name,
                                        const std::vector<fs::path>& installed) {
  for (const std::string& file : FindSaverFiles(folder.string() + "/", name)) {
    const fs::path path = folder / file;
    const bool isNew = std::ranges::any_of(installed, [&](const fs::path& p) {
      std::error_code ec;
      return p == path || fs::equivalent(p, path, ec);
    });
    if (!isNew && IsEarlierInstallFile(file, name)) fs::remove(path);
  }
}

// A name in the folder for a file being made, which the uninstaller passes over (hidden).
fs::path TemporaryPath(const fs::path& folder, const std::string& name) {
  return folder / ("." + name + ".saverpack-" + std::to_string(::getpid()));
}

// Copies the file into the folder under its new name, replacing an earlier one at once;
// true when it kept the user's choices of the earlier settings file.
bool InstallFile(const CopiedFile& file, const fs::path& folder) {
  const fs::path temp = TemporaryPath(folder, file.target);
  std::error_code ec;
  bool kept = false;
  fs::copy_file(file.source, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (!ec && file.keepsUserChoices) kept = KeepUserChoices(folder / file.target, temp, ec);
  if (!ec) fs::rename(temp, folder / file.target, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(temp, ec);
    throw std::runtime_error("cannot copy " + file.source + " to " + (folder / file.target).string() + ": " + why);
  }
  return kept;
}

// Makes (or replaces) the link in the folder.
void InstallLink(const fs::path& target, const fs::path& folder, const std::string& name) {
  const fs::path temp = TemporaryPath(folder, name);
  std::error_code ec;
  fs::remove(temp, ec);
  fs::create_symlink(target, temp, ec);
  if (!ec) fs::rename(temp, folder / name, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove(temp, ec);
    throw std::runtime_error("cannot make the link " + (folder / name).string() + ": " + why);
  }
}

// The uninstall command: the program, quoted when it holds a blank, and the quoted name.
std::string UninstallString(const fs::path& saverremove, const std::string& name) {
  const std::string program = saverremove.string();
  const bool blank = program.find_first_of(" \t") != std::string::npos;
  return (blank ? "\"" + program + "\"" : program) + " \"" + name + "\"";
}

void WriteUninstallEntry(const std::string& name, const TSaverSettings& settings, const fs::path& saverremove) {
  DeleteUninstallEntry(name);  // no value of an earlier install stays
  TRegistry registry;
  registry.SetRootKey(RegistryRoot::LocalMachine);
  if (!registry.OpenKey(std::string(kUninstallKey) + name, true)) {
    throw std::runtime_error("cannot make the uninstall entry " + name + " in the registry");
  }
  const std::string saverName = SettingText(FixedText(settings.SaverName));
  registry.WriteString("DisplayName", saverName.empty() ? name : saverName);
  registry.WriteString("UninstallString", UninstallString(saverremove, name));
  const std::string publisher = SettingText(FixedText(settings.AuthorCompany));
  if (!publisher.empty()) registry.WriteString("Publisher", publisher);
  const std::string url = SettingText(FixedText(settings.AuthorUrl));
  if (!url.empty()) registry.WriteString("URLInfoAbout", url);
}

// XScreenSaver's settings program would write its own list over the one changed here, at
// the user's next change in it: nothing is done while it runs.
void RequireNoXScreenSaverSettings(const char* what) {
  if (const std::optional<std::string> settings = RunningXScreenSaverSettings()) {
    throw std::runtime_error(std::string("cannot ") + what + " while " + *settings + " runs: it would write its own list of " +
                             XScreenSaverFile() + " over the changed one (close it, then run this again)");
  }
}

// How XScreenSaver's entry starts slidesaver: by its bare name when the search path finds
// this very program (the package's, in /usr/bin), else by its path (a build tree's).
std::string SlidesaverAsListed(const fs::path& slidesaver) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  for (size_t start = 0; start < dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path found = fs::path(dirs.substr(start, end - start)) / "slidesaver";
    std::error_code ec;
    if (found.is_absolute() && ::access(found.c_str(), X_OK) == 0) {
      return fs::equivalent(found, slidesaver, ec) ? "slidesaver" : slidesaver.string();
    }
    start = end + 1;
  }
  return slidesaver.string();
}

void ReportLineToAdd(const fs::path& link, const std::string& slidesaver, const InstallReport& report) {
  report.Done("  To list it there, add this line at the end of the programs: list of " + XScreenSaverFile() +
              "\n  (or let xscreensaver-settings write the file, by changing any setting, and install again):\n"
              "      " + XScreenSaverEntry(link.string(), slidesaver) + "  \\n\\");
}

// Lists the saver in ~/.xscreensaver; false when the file could not be read or written.
bool ListInXScreenSaver(const fs::path& link, const std::string& slidesaver, const InstallReport& report) {
  try {
    switch (AddToXScreenSaverList(link.string(), slidesaver)) {
      case ListChange::Added:
        report.Done("XScreenSaver: added to the programs: list of " + XScreenSaverFile() + " (the file as it was is in " +
                    XScreenSaverBackupFile() + ")");
        break;
      case ListChange::AlreadyListed:
        report.Done("XScreenSaver: already in the programs: list of " + XScreenSaverFile());
        break;
      case ListChange::NoProgramsList:
        report.Done("XScreenSaver: " + XScreenSaverFile() +
                    " has no programs: list of its own, so XScreenSaver shows its default list.");
        ReportLineToAdd(link, slidesaver, report);
        break;
      default:
        report.Done("XScreenSaver: there is no " + XScreenSaverFile() + ", so XScreenSaver shows its default list.");
        ReportLineToAdd(link, slidesaver, report);
        break;
    }
    return true;
  } catch (const std::exception& e) {
    report.Problem(std::string("the saver is installed, but XScreenSaver's list was left as it was: ") + e.what());
    return false;
  }
}

}  // namespace

bool InstallSaverForUser(const std::string& saver, const InstallReport& report) {
  const std::string name = ChangeFileExt(ExtractFileName(saver), "");
  RequireSaverName(name, "install");
  RequireNoXScreenSaverSettings("install");
  // The programs are installed beside saverpack (the package's bin folder, or build/bin).
  const fs::path bin = ProgramFolder();
  const fs::path slidesaver = RequireProgram(bin, "slidesaver");
  const fs::path saverremove = RequireProgram(bin, "saverremove");
  if (!FileExists(ChangeFileExt(saver, ".epc"))) {
    throw std::runtime_error("no saver at " + saver + ": its settings file " + ChangeFileExt(saver, ".epc") + " is missing");
  }
  const TSaverSettings settings = ReadSettingsFile(ChangeFileExt(saver, ".epc"));
  const std::vector<CopiedFile> files = SaverFiles(saver, name, settings);
  const fs::path folder = SaversFolder();
  fs::create_directories(folder);
  RequireNothingForeign(folder, name);

  std::vector<fs::path> installed = {folder / name};
  for (const CopiedFile& file : files) {
    const bool kept = InstallFile(file, folder);
    installed.push_back(folder / file.target);
    report.Done("copied " + (folder / file.target).string() +
                (kept ? " (keeping the choices made in the settings dialog)" : ""));
  }
  RemoveWhatIsLeftOfAnEarlierInstall(folder, name, installed);
  InstallLink(slidesaver, folder, name);
  report.Done("linked " + (folder / name).string() + " -> " + slidesaver.string());
  InstallLink(saverremove, folder, "saverremove");
  report.Done("linked " + (folder / "saverremove").string() + " -> " + saverremove.string());
  WriteUninstallEntry(name, settings, folder / "saverremove");
  report.Done("uninstall entry " + name + ": " + UninstallString(folder / "saverremove", name));
  const bool listed = ListInXScreenSaver(folder / name, SlidesaverAsListed(slidesaver), report);
  report.Done("Installed \"" + name + "\". Run it with: " + (folder / name).string() + " /s");
  return listed;
}

bool UninstallSaverForUser(const std::string& name, const InstallReport& report) {
  RequireSaverName(name, "uninstall");
  RequireNoXScreenSaverSettings("uninstall");
  const fs::path folder = SaversFolder();
  const std::string folderText = folder.string() + "/";
  const std::vector<std::string> files = FindSaverFiles(folderText, name);
  const bool hadEntry = TRegistry().KeyExists(std::string(kUninstallKey) + name);

  RemoveSaverFiles(folderText, name);
  for (const std::string& file : files) {
    if (!ExistsOrIsLink(folder / file)) report.Done("removed " + (folder / file).string());
  }
  if (hadEntry) report.Done("removed the uninstall entry " + name);
  ListChange listChange = ListChange::NotListed;
  try {
    listChange = RemoveFromXScreenSaverList((folder / name).string());
  } catch (const std::exception& e) {
    report.Problem(std::string("XScreenSaver's list was left as it was: ") + e.what());
    return false;
  }
  if (listChange == ListChange::Removed) {
    report.Done("removed it from the programs: list of " + XScreenSaverFile() + " (the file as it was is in " +
                XScreenSaverBackupFile() + ")");
  }

  const std::vector<std::string> left = FindSaverFiles(folderText, name);
  for (const std::string& file : left) report.Problem("cannot delete " + (folder / file).string());
  if (!left.empty()) return false;
  if (files.empty() && !hadEntry && listChange != ListChange::Removed) {
    throw std::runtime_error("no saver \"" + name + "\" is installed in " + folder.string());
  }
  report.Done("Uninstalled \"" + name + "\".");
  return true;
}

