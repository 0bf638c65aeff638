// The Windows installer of one saver: the rules for a saver's name in the system folder,
// and the NSIS script that makensis turns into NAME-setup.exe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the installer of a saver puts into the system folder and the registry.
struct WindowsSaver {
  std::string name;                           // NAME.scr, NAME.epc, ... and the uninstall entry NAME
  std::string displayName;                    // the uninstall entry's texts, in UTF-8
  std::string publisher;                      // left out when empty
  std::string url;                            // left out when empty
  std::optional<std::string> soundExtension;  // ".mp3", ".wav", ".mid" or ".rmi"
  std::string copyright;                      // shown on the first page; left out when empty
};

// The files that the script embeds, in the folder that holds the script.
inline constexpr char kInstallerSaverProgram[] = "slidesaver.scr";
inline constexpr char kInstallerRemoveProgram[] = "saverremove.exe";
inline constexpr char kInstallerIcon[] = "saver.ico";  // the product's icon, the installer's own
inline constexpr char kInstallerSide[] = "side.bmp";   // beside the first and last pages
inline constexpr char kInstallerSettings[] = "saver.epc";
inline constexpr char kInstallerPack[] = "saver.epi";
// The sound is "saver" followed by its extension.
inline constexpr char kInstallerSoundBase[] = "saver";
// The installer that makensis writes there.
inline constexpr char kInstallerOutput[] = "output.exe";

// Why the name cannot be a saver's in the Windows system folder; nothing when it can.
// Besides the rules of every install: the characters and device names that Windows does
// not take in a file name, letters outside ASCII (the programs find their files through
// the system's ANSI code page), a tilde (NAME.* would then also match other files by
// their short 8.3 names), and the names of the files of a standard system folder.
std::optional<std::string> WindowsSaverNameProblem(const std::string& name);

// The file or folder of a standard system folder (Wine's, as scripts/windows-system-files
// lists it) that NAME.* matches, letters in any case; nothing when there is none.
std::optional<std::string> StandardSystemFile(std::string_view name);

// The text as a double-quoted NSIS string that gives the text itself at install time:
// "$" doubled, quotes and line breaks escaped.
std::string NsisString(std::string_view utf8);

// The installer's script, in UTF-8.
std::string NsisScript(const WindowsSaver& saver);
