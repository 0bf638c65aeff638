// saverpack install SAVER and saverpack uninstall NAME (Linux): a saver installed for the
// user in $XDG_DATA_HOME/slidesaver/savers, the way the uninstaller finds and removes it:
// its files, a link NAME to slidesaver, a link to saverremove beside it, its uninstall
// entry in the registry stand-in, and its line in XScreenSaver's list.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaInstall.h"
#include "Commands.h"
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

void PrintLineToAdd(const fs::path& link, const std::string& slidesaver) {
  std::printf("  To list it there, add this line at the end of the programs: list of %s\n"
              "  (or let xscreensaver-settings write the file, by changing any setting, and install again):\n"
              "      %s  \\n\\\n",
              XScreenSaverFile().c_str(), XScreenSaverEntry(link.string(), slidesaver).c_str());
}

// Lists the saver in ~/.xscreensaver; false when the file could not be read or written.
bool ListInXScreenSaver(const fs::path& link, const std::string& slidesaver) {
  try {
    switch (AddToXScreenSaverList(link.string(), slidesaver)) {
      case ListChange::Added:
        std::printf("XScreenSaver: added to the programs: list of %s (the file as it was is in %s)\n",
                    XScreenSaverFile().c_str(), XScreenSaverBackupFile().c_str());
        break;
      case ListChange::AlreadyListed:
        std::printf("XScreenSaver: already in the programs: list of %s\n", XScreenSaverFile().c_str());
        break;
      case ListChange::NoProgramsList:
        std::printf("XScreenSaver: %s has no programs: list of its own, so XScreenSaver shows its default list.\n",
                    XScreenSaverFile().c_str());
        PrintLineToAdd(link, slidesaver);
        break;
      default:
        std::printf("XScreenSaver: there is no %s, so XScreenSaver shows its default list.\n", XScreenSaverFile().c_str());
        PrintLineToAdd(link, slidesaver);
        break;
    }
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saverpack: the saver is installed, but XScreenSaver's list was left as it was: %s\n", e.what());
    return false;
  }
}

int RunInstall(const std::string& saver) {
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
    std::printf("copied %s%s\n", (folder / file.target).string().c_str(),
                kept ? " (keeping the choices made in the settings dialog)" : "");
  }
  RemoveWhatIsLeftOfAnEarlierInstall(folder, name, installed);
  InstallLink(slidesaver, folder, name);
  std::printf("linked %s -> %s\n", (folder / name).string().c_str(), slidesaver.string().c_str());
  InstallLink(saverremove, folder, "saverremove");
  std::printf("linked %s -> %s\n", (folder / "saverremove").string().c_str(), saverremove.string().c_str());
  WriteUninstallEntry(name, settings, folder / "saverremove");
  std::printf("uninstall entry %s: %s\n", name.c_str(), UninstallString(folder / "saverremove", name).c_str());
  const bool listed = ListInXScreenSaver(folder / name, SlidesaverAsListed(slidesaver));
  std::printf("Installed \"%s\". Run it with: %s /s\n", name.c_str(), (folder / name).string().c_str());
  return listed ? 0 : 1;
}

int RunUninstall(const std::string& name) {
  RequireSaverName(name, "uninstall");
  RequireNoXScreenSaverSettings("uninstall");
  const fs::path folder = SaversFolder();
  const std::string folderText = folder.string() + "/";
  const std::vector<std::string> files = FindSaverFiles(folderText, name);
  const bool hadEntry = TRegistry().KeyExists(std::string(kUninstallKey) + name);

  RemoveSaverFiles(folderText, name);
  for (const std::string& file : files) {
    if (!ExistsOrIsLink(folder / file)) std::printf("removed %s\n", (folder / file).string().c_str());
  }
  if (hadEntry) std::printf("removed the uninstall entry %s\n", name.c_str());
  ListChange listChange = ListChange::NotListed;
  try {
    listChange = RemoveFromXScreenSaverList((folder / name).string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saverpack: XScreenSaver's list was left as it was: %s\n", e.what());
    return 1;
  }
  if (listChange == ListChange::Removed) {
    std::printf("removed it from the programs: list of %s (the file as it was is in %s)\n", XScreenSaverFile().c_str(),
                XScreenSaverBackupFile().c_str());
  }

  const std::vector<std::string> left = FindSaverFiles(folderText, name);
  for (const std::string& file : left) std::fprintf(stderr, "saverpack: cannot delete %s\n", (folder / file).string().c_str());
  if (!left.empty()) return 1;
  if (files.empty() && !hadEntry && listChange != ListChange::Removed) {
    throw std::runtime_error("no saver \"" + name + "\" is installed in " + folder.string());
  }
  std::printf("Uninstalled \"%s\".\n", name.c_str());
  return 0;
}

}  // namespace

void AddInstallCommands(CLI::App& app, int& exitCode) {
  auto saver = std::make_shared<std::string>();
  CLI::App* install = app.add_subcommand("install", "Install a saver for this user (Linux)");
  install->add_option("SAVER", *saver, "The saver program's path as it is started (dir/Ocean or dir/Ocean.scr)")->required();
  install->footer(
      "Copies NAME.epc, NAME.epi and the sound into $XDG_DATA_HOME/slidesaver/savers (by default\n"
      "~/.local/share/slidesaver/savers), makes NAME there a link to slidesaver and puts a link to\n"
      "saverremove beside it: both programs are taken from saverpack's own folder. It writes the\n"
      "uninstall entry NAME (DisplayName, UninstallString, Publisher, URLInfoAbout) in the registry\n"
      "folder tree $XDG_DATA_HOME/slidesaver/registry, and adds\n"
      "  \"NAME\"  slidesaver --saver <folder>/NAME /s\n"
      "as the last entry of the programs: list of ~/.xscreensaver (slidesaver by its path when the\n"
      "search path finds another or none; the old file goes to\n"
      "~/.xscreensaver.slidesaver.bak). Without that file it prints the line to add. It refuses\n"
      "while XScreenSaver's settings program (xscreensaver-settings) runs: it would write its own\n"
      "list over the new one.\n"
      "Installing again replaces the saver's files; in the settings file it keeps what the user\n"
      "chose in the settings dialog (image size, interval, order, transitions and, when the saver\n"
      "had a sound, whether it plays) when the installed file is a whole record. The name must be a plain file name without a\n"
      "dot, and neither slidesaver nor saverremove. Remove the saver with\n"
      "\"saverpack uninstall NAME\" or the UninstallString (saverremove NAME).");
  install->callback([saver, &exitCode] { exitCode = RunInstall(*saver); });

  auto name = std::make_shared<std::string>();
  CLI::App* uninstall = app.add_subcommand("uninstall", "Remove a saver installed with \"saverpack install\", without asking");
  uninstall->add_option("NAME", *name, "The saver's name (its link's name in the saver folder)")->required();
  uninstall->footer(
      "Does what saverremove NAME does on OK, for scripts: deletes NAME and every NAME.* in\n"
      "$XDG_DATA_HOME/slidesaver/savers, the uninstall entry NAME, and the saver's line in the\n"
      "programs: list of ~/.xscreensaver (when it was the selected saver, selected: becomes -1\n"
      "and the mode one becomes blank). The link to saverremove stays for the other savers.\n"
      "It refuses while xscreensaver-settings runs, as install does.\n"
      "Exit status 1 when no saver of that name is installed or a file cannot be deleted.");
  uninstall->callback([name, &exitCode] { exitCode = RunUninstall(*name); });
}
