// The saver's entry in the system's list of installed programs.
#pragma once

#include <string>

// The uninstall key below HKEY_LOCAL_MACHINE, with the trailing backslash; a saver's
// entry is the subkey named after the saver.
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Removes the uninstall entry `name` with every key beneath it. Nothing is reported: a
// missing entry, an uninstall key that cannot be opened or a failure leaves the rest as
// it is. A name that is not a plain file name removes nothing (an empty one would
// otherwise denote the whole uninstall key).
void DeleteUninstallEntry(const std::string& name);
