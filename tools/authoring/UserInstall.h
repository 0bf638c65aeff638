// A saver installed for the user on Linux, in $XDG_DATA_HOME/slidesaver/savers, the way the
// uninstaller finds and removes it: its files, a link NAME to slidesaver, a link to
// saverremove beside it (both programs from the folder of the program that installs), its
// uninstall entry in the registry stand-in, and its line in XScreenSaver's list.
#pragma once

#include <functional>
#include <string>

// What installing and uninstalling tell the user as they go: each step done, and each
// problem that leaves the work unfinished without stopping it.
struct InstallReport {
  std::function<void(const std::string&)> Done;
  std::function<void(const std::string&)> Problem;
};

// saver is the saver program's path as it is started (dir/Ocean or dir/Ocean.scr). Installing
// again keeps the choices made in the installed saver's settings dialog. True when all was
// done; false when a problem was reported; throws std::runtime_error (with the reason) when
// nothing could be done. Both refuse while XScreenSaver's settings program runs.
bool InstallSaverForUser(const std::string& saver, const InstallReport& report);
bool UninstallSaverForUser(const std::string& name, const InstallReport& report);
