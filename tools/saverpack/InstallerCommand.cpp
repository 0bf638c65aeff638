// saverpack installer SAVER -o NAME-setup.exe: a Windows installer of one saver, made by
// makensis from a script written here, that puts the saver with the 32-bit Windows
// programs into the system folder and writes its uninstall entry.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"
#include "SaverInstall.h"
#include "WindowsInstaller.h"
#include "data/SaverSettings.h"
#include "interfaces/FileSystem.h"
#include "rtl/Cp1252.h"
#include "rtl/SysUtils.h"

// POSIX leaves this declaration to the program. It hands makensis the same environment as
// saverpack has.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The Windows programs beside a build tree's saverpack are scripts/build-win32's; an
// installed saverpack finds the package's folder from its own.
fs::path DefaultWindowsPrograms() {
  const fs::path bin = ProgramFolder();
  std::error_code ec;
  // Compares the folders themselves and not their spelling, so a path through a symbolic link
  // still matches. With the error code, a build folder that does not exist on this machine counts
  // as no match instead of throwing.
  if (fs::equivalent(bin, SAVER_BUILD_BIN_DIR, ec)) return SAVER_BUILT_WINDOWS_PROGRAMS;
  // Resolves ".." in the text alone, so that messages show a short path: /usr/bin/../share becomes
  // /usr/share.
  return (bin / SAVER_INSTALLED_WINDOWS_PROGRAMS).lexically_normal();
}

// Whether the file is a program for 32-bit x86 Windows: "MZ", and at the offset stored
// at 0x3C the signature "PE\0\0" with the machine 0x14C.
bool IsWin32Program(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 64> dos{};
  // A file shorter than the 64-byte DOS header fails the read and is refused here.
  if (!in.read(reinterpret_cast<char*>(dos.data()), dos.size()) || dos[0] != 'M' || dos[1] != 'Z') return false;
  // The offset is little-endian: the bytes 80 00 00 00 give 0x80. The top byte is widened to
  // unsigned first, because shifting a value of 0x80 or more by 24 would reach the sign bit of an
  // int.
  const uint32_t offset = dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16 | static_cast<uint32_t>(dos[0x3F]) << 24;
  std::array<unsigned char, 6> pe{};
  in.seekg(offset);
  // An offset past the end of the file makes this read fail, so the answer is false. memcmp is
  // needed because the signature contains zero bytes. The machine is little-endian too, 4C 01; a
  // 64-bit x86 program has 64 86 there and is refused.
  return in.read(reinterpret_cast<char*>(pe.data()), pe.size()) && std::memcmp(pe.data(), "PE\0\0", 4) == 0 &&
         pe[4] == 0x4C && pe[5] == 0x01;
}

// Whether the file begins as an icon file does: a reserved 0, then the type 1.
bool IsIconFile(const fs::path& file) {
  std::array<char, 4> head{};
  std::ifstream in(file, std::ios::binary);
  // A cursor file has the same layout but the type 2, so it does not pass.
  return in.read(head.data(), head.size()) && head == std::array<char, 4>{0, 0, 1, 0};
}

// Whether the file begins as a Windows bitmap does.
bool IsBitmapFile(const fs::path& file) {
  std::array<char, 2> head{};
  std::ifstream in(file, std::ios::binary);
  return in.read(head.data(), head.size()) && head == std::array<char, 2>{'B', 'M'};
}

// Finds one file of the Windows programs' folder or throws. Existence is tested before content so
// that a missing file and a wrong one get different messages, and the advice on building or on
// --programs appears only when the user did not name the folder. isRight looks at the content;
// what is the noun both messages use.
fs::path RequireWindowsFile(const fs::path& folder, const char* name, bool defaultFolder, bool (*isRight)(const fs::path&),
                            const char* what) {
  const fs::path file = folder / name;
  if (!fs::is_regular_file(file)) {
    throw std::runtime_error(
        std::string("the ") + what + " " + file.string() + " is missing" +
        (defaultFolder ? " (make it with scripts/build-win32, or name the programs' folder with --programs)" : ""));
  }
  if (!isRight(file)) throw std::runtime_error(file.string() + " is no " + what);
  return file;
}

fs::path RequireWindowsProgram(const fs::path& folder, const char* name, bool defaultFolder) {
  return RequireWindowsFile(folder, name, defaultFolder, IsWin32Program, "32-bit Windows program");
}

// A folder of its own for makensis, removed with what it holds.
class StagingFolder {
 public:
  StagingFolder() {
    // mkdtemp writes the final name over the six X in place, so it needs a string of its own that
    // can be changed. The folder it makes is open to this user only.
    std::string pattern = (fs::temp_directory_path() / "saverpack-installer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  // Runs on success and while an exception unwinds, so it must not throw itself; errors in
  // removing are dropped. remove_all deletes symbolic links without following them, which leaves
  // the saver's files behind the links untouched.
  ~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would delete the same folder a second time, perhaps while the other object still uses
  // it.
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Files added below are links and not copies. Their targets are made absolute because a relative
  // target would be looked up from the staging folder and not from the current one.
  const fs::path& path() const { return path_; }

  // The file, under the name that the script takes it by.
  void Add(const fs::path& file, const std::string& name) const { fs::create_symlink(fs::absolute(file), path_ / name); }

 private:
  fs::path path_;
};

// Runs makensis on the script; its messages go to the log file.
void RunMakensis(const fs::path& script, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order. Standard output must be the log before standard
  // error is duplicated from it; the other way round, errors would go to saverpack's own output.
  // With /dev/null as input, makensis cannot wait for the terminal.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Warnings are errors: the script is ours and should have none. makensis works in the
  // script's folder, where the embedded files are.
  std::vector<std::string> args = {"makensis", "-V2", "-WX", "-INPUTCHARSET", "UTF8", script.string()};
  // Holds pointers into the strings of args, so args must not change or go away before the spawn.
  // The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks for makensis along the search path. The error number is the return value, not errno,
  // which is why the message below uses spawned.
  const int spawned = posix_spawnp(&pid, "makensis", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot run makensis (" + std::string(std::strerror(spawned)) +
                             "): it comes with Debian's package nsis");
  }
  int status = 0;
  // A signal can interrupt the wait before makensis has ended; only then is it repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The exit status means something only after a normal exit, so that is tested first; a makensis
  // killed by a signal counts as failed. The log is copied into the message here because the
  // staging folder is gone once the exception leaves RunInstaller.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(log);
    std::stringstream messages;
    messages << in.rdbuf();
    throw std::runtime_error("makensis failed on the installer's script:\n" + messages.str());
  }
}

// The values follow the order of WindowsSaver's members, so a change there must be made here too.
// A saver without a name in its settings is shown under its file name.
WindowsSaver SaverOf(const std::string& name, const TSaverSettings& settings) {
  const std::string displayName = Cp1252ToUtf8(FixedText(settings.SaverName));
  return {name,
          displayName.empty() ? name : displayName,
          Cp1252ToUtf8(FixedText(settings.AuthorCompany)),
          Cp1252ToUtf8(FixedText(settings.AuthorUrl)),
          SoundExtension(settings),
          Cp1252ToUtf8(FixedText(settings.AuthorCopyright))};
}

int RunInstaller(const std::string& saver, const std::string& output, const std::string& programsOption) {
  // dir/Ocean.scr and dir/Ocean both give Ocean. The name is checked before anything else because
  // the installed files and the uninstall entry are named after it.
  const std::string name = ChangeFileExt(ExtractFileName(saver), "");
  if (const std::optional<std::string> problem = WindowsSaverNameProblem(name)) {
    throw std::runtime_error("cannot make an installer of \"" + name + "\": " + *problem);
  }
  const fs::path programs = programsOption.empty() ? DefaultWindowsPrograms() : fs::path(programsOption);
  const fs::path slidesaver = RequireWindowsProgram(programs, "slidesaver.scr", programsOption.empty());
  const fs::path saverremove = RequireWindowsProgram(programs, "saverremove.exe", programsOption.empty());
  const fs::path icon = RequireWindowsFile(programs, "slidesaver.ico", programsOption.empty(), IsIconFile,
                                           "icon of the Windows programs");
  const fs::path side = RequireWindowsFile(programs, "slidesaver-installer.bmp", programsOption.empty(), IsBitmapFile,
                                           "bitmap of the installer's pages");
  const std::string settingsFile = ChangeFileExt(saver, ".epc");
  // Tested here so that a mistyped path is reported as a missing saver, before the settings are
  // read.
  if (!FileExists(settingsFile)) throw std::runtime_error("no saver at " + saver + ": its settings file " + settingsFile + " is missing");
  const WindowsSaver content = SaverOf(name, ReadSettingsFile(settingsFile));

  // Every check above comes before the folder is made. From here on, leaving the function in any
  // way removes it.
  StagingFolder stage;
  stage.Add(slidesaver, kInstallerSaverProgram);
  stage.Add(saverremove, kInstallerRemoveProgram);
  stage.Add(icon, kInstallerIcon);
  stage.Add(side, kInstallerSide);
  std::vector<std::pair<std::string, std::string>> files = {{ChangeFileExt(saver, ".epc"), kInstallerSettings},
                                                            {ChangeFileExt(saver, ".epi"), kInstallerPack}};
  // The file is looked for with the extension as the settings spell it, since case matters in
  // Linux file names, but staged in lower case: a sound stored as .WAV is staged with .wav.
  if (content.soundExtension) {
    files.push_back({ChangeFileExt(saver, *content.soundExtension), kInstallerSoundBase + LowerCase(*content.soundExtension)});
  }
  for (const auto& [file, stagedName] : files) {
    // A link to a missing file could be made without an error, so the file is checked first;
    // otherwise the gap would only show as a makensis failure.
    if (!FileExists(file)) throw std::runtime_error("the saver's file " + file + " is missing");
    stage.Add(file, stagedName);
  }
  const fs::path script = stage.path() / "installer.nsi";
  // The stream is a temporary that is flushed and closed at the end of this statement, so the
  // script is complete on disk before makensis opens it.
  std::ofstream(script, std::ios::binary) << NsisScript(content);
  RunMakensis(script, stage.path() / "makensis.log");

  std::error_code ec;
  // Copied instead of renamed, because the temporary folder may be on another file system than the
  // output. An older installer at that path is replaced, and only after makensis has succeeded.
  fs::copy_file(stage.path() / kInstallerOutput, output, fs::copy_options::overwrite_existing, ec);
  if (ec) throw std::runtime_error("cannot write " + output + ": " + ec.message());
  // The joined sound name is a temporary that lives until the end of this whole statement, so its
  // c_str() is still valid while printf runs.
  std::printf("Wrote %s: it installs %s.scr, %s.epc, %s.epi%s and saverremove.exe from %s into the system folder.\n",
              output.c_str(), name.c_str(), name.c_str(), name.c_str(),
              content.soundExtension ? (", " + name + LowerCase(*content.soundExtension)).c_str() : "",
              programs.string().c_str());
  return 0;
}

}  // namespace

void AddInstallerCommand(CLI::App& app, int& exitCode) {
  auto saver = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  auto programs = std::make_shared<std::string>();
  CLI::App* installer = app.add_subcommand("installer", "Make a Windows installer of a saver (NSIS)");
  installer->add_option("SAVER", *saver, "The saver program's path as it is started (dir/Ocean or dir/Ocean.scr)")->required();
  installer->add_option("-o,--output", *output, "The installer to write (NAME-setup.exe)")->required();
  installer->add_option("--programs", *programs,
                        "The folder of the 32-bit Windows programs slidesaver.scr and saverremove.exe, of their "
                        "icon slidesaver.ico and of the installer pages' picture slidesaver-installer.bmp (by default "
                        "build-win32/bin in the build tree, share/slidesaver/windows once installed)");
  installer->footer(
      "Writes an NSIS script and runs makensis (Debian's package nsis). The installer asks for\n"
      "administrator rights; its first page names the saver and its author (from the settings),\n"
      "with Install and Cancel. It puts NAME.scr (a copy of slidesaver.scr), NAME.epc, NAME.epi,\n"
      "the sound and saverremove.exe into the 32-bit system folder (System32, or SysWOW64 on\n"
      "64-bit Windows), and writes the uninstall entry\n"
      "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NAME (DisplayName,\n"
      "UninstallString \"<folder>\\saverremove.exe\" \"NAME\", DisplayIcon, DisplayVersion,\n"
      "EstimatedSize, Publisher, URLInfoAbout, NoModify, NoRepair). Installed again, it keeps what\n"
      "the user chose in the settings dialog when the installed NAME.epc is a whole record, and\n"
      "its last page says so. At the end it offers to make the saver the current one. It refuses\n"
      "to install when a file in the system folder that is no file of an earlier install of the\n"
      "saver has the saver's name (NAME or NAME.*): the saver's removal would delete it.\n"
      "Switches of the installer: /S installs silently (without making the saver current),\n"
      "/CURRENT makes it the current screen saver without asking.\n"
      "The name must be a plain file name without a dot or a tilde, in ASCII, not a device name,\n"
      "neither slidesaver nor saverremove, and no name of a file in a standard system folder.");
  // RunInstaller reports failure by throwing, so exitCode is assigned only when an installer was
  // written.
  installer->callback([saver, output, programs, &exitCode] { exitCode = RunInstaller(*saver, *output, *programs); });
}
