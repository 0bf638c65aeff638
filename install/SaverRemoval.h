// Removing one installed saver: its files in a folder, then its uninstall entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A name that can only denote files in one folder and one key: not empty, not "." or
// "..", and free of slashes, backslashes, colons, asterisks and question marks.
bool IsPlainSaverName(std::string_view name);

// Whether the file belongs to the saver as the pattern name + ".*" finds it: the name
// alone or followed by a dot and any extension, letters compared without regard to case.
bool MatchesSaverName(std::string_view fileName, std::string_view name);

// The saver's files in the folder (names without the folder), in the order the folder
// lists them. Hidden entries and directories are passed over.
std::vector<std::string> FindSaverFiles(const std::string& folder, const std::string& name);

// The folder the uninstaller removes from, ending in a path delimiter: that of its own
// path, exeName, as it was started (startedAs being its first argument). Nothing when it
// has none: without its path, and on Linux when it was started by name through the search
// path or from the folder where the program itself lies, since a saver's uninstaller is
// then the link to it beside the saver's files.
std::optional<std::string> UninstallerFolder(const std::string& startedAs, const std::string& exeName);

// Deletes the saver's files in the folder (which ends in a path delimiter, or is empty for
// the current folder), all found before the first is deleted, and then its uninstall
// entry, whether or not files were found. A file that cannot be deleted stays and does
// not stop the others. A name that is not plain removes nothing at all.
void RemoveSaverFiles(const std::string& folder, const std::string& name);

// The uninstaller's removal: RemoveSaverFiles, and then on Linux the saver's entry in
// XScreenSaver's list (~/.xscreensaver), the link folder + name being its program. On
// Windows the folder is the list of savers: deleting the files takes the saver off it.
// Nothing is reported: a list that cannot be read or written stays as it is.
void UninstallSaver(const std::string& folder, const std::string& name);
