// saverpack install SAVER and saverpack uninstall NAME (Linux): a saver installed for the
// user, and removed again as the uninstaller does.
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "UserInstall.h"

namespace {

// Steps go to standard output, problems to standard error, as the other commands do.
InstallReport PrintedReport() {
  // The two functions are given in the order in which InstallReport declares its members: steps
  // first, problems second. Each line is passed as an argument to "%s" and not as the format
  // itself, because a percent sign in a path would otherwise be read as a conversion.
  return {[](const std::string& line) { std::printf("%s\n", line.c_str()); },
          [](const std::string& line) { std::fprintf(stderr, "saverpack: %s\n", line.c_str()); }};
}

}  // namespace

// Registers both subcommands. Their result goes into exitCode, which the callbacks hold by
// reference: the caller's variable must still exist when the command line is parsed, and it keeps
// its value when neither command was chosen.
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
  // The install function answers true or false, which becomes exit status 0 or 1; the explanation
  // has by then gone through the report. The path is captured as a shared pointer, since this
  // function has returned by the time the callback runs.
  install->callback([saver, &exitCode] { exitCode = InstallSaverForUser(*saver, PrintedReport()) ? 0 : 1; });

  // A separate string from the one above, because this command takes the installed name and not a
  // path: Ocean, where install would take dir/Ocean.scr.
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
  // Each callback builds its own report, so the two commands share nothing but exitCode. A script
  // can rely on the status alone and need not read the messages.
  uninstall->callback([name, &exitCode] { exitCode = UninstallSaverForUser(*name, PrintedReport()) ? 0 : 1; });
}
