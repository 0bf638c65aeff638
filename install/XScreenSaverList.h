// A saver's entry in XScreenSaver's list of programs, the `programs:` value of the user's
// ~/.xscreensaver. The value runs over several lines, each ending in a backslash; the
// entries are separated by "\n", and the `selected:` index counts them. Entries are
// added at the end and removed as whole lines, so that every other line stays as the
// user (or XScreenSaver itself) wrote it and `selected:` keeps naming the same program
// (or, when that program is the one removed, none).
#pragma once

#include <optional>
#include <string>

// The saver's entry in XScreenSaver's list: the name it lists in quotes, then the command
// it runs, `program` (slidesaver, by name or path) --saver PATH /s, the paths quoted where
// needed in the form that both the shell and XScreenSaver read. The command starts with
// slidesaver itself because XScreenSaver picks the hack's description (slidesaver.xml)
// by its command's first word, and it builds the command again from that description
// when the user changes the saver's settings: --saver is one of its parameters there.
std::string XScreenSaverEntry(const std::string& saverPath, const std::string& program = "slidesaver");

// The text of a ~/.xscreensaver file with the saver's entry added as the last one of
// `programs:`, in the file's own line form; the same text when an entry already runs
// the saver; nothing when the file has no `programs:` list. An entry runs the saver when
// it names it with --saver, or, as entries did before that option, when its program is
// the saver's own link.
std::optional<std::string> AddToProgramsList(const std::string& text, const std::string& saverPath,
                                             const std::string& program = "slidesaver");

// The text with every entry that runs the saver taken out (its whole lines),
// and `selected:` moved down by the entries taken out before it. When a selected entry is
// taken out, `selected:` becomes -1 (none), and the mode "one" (only that saver) becomes
// "blank".
std::string RemoveFromProgramsList(const std::string& text, const std::string& saverPath);

// The name of XScreenSaver's settings program (xscreensaver-settings, or xscreensaver-demo
// before version 6) when one runs for this user, found in the process folder (/proc). It
// keeps the file in memory and writes it whole at its next change, undoing a change made
// meanwhile; the daemon reads the file again by itself.
std::optional<std::string> RunningXScreenSaverSettings(const std::string& processFolder = "/proc");

// The user's ~/.xscreensaver (from HOME); empty when HOME is not set.
std::string XScreenSaverFile();
// Where the file's contents are kept before each change made here.
std::string XScreenSaverBackupFile();

enum class ListChange {
  Added,           // the entry was appended
  AlreadyListed,   // an entry runs the program already: nothing changed
  Removed,         // entries were taken out
  NotListed,       // no entry runs the program: nothing changed
  NoFile,          // there is no ~/.xscreensaver (or no HOME)
  NoProgramsList,  // the file has no `programs:` list
};

// Adds the saver to ~/.xscreensaver as the last entry of `programs:`. The file is
// changed only when an entry is added: its old contents go to the backup file first, and
// it is replaced whole (a link to it is followed, its permissions are kept). Throws the
// platform's file exceptions when it cannot be read or written.
ListChange AddToXScreenSaverList(const std::string& saverPath, const std::string& program = "slidesaver");

// Takes the saver's entries out of ~/.xscreensaver, the same way.
ListChange RemoveFromXScreenSaverList(const std::string& saverPath);
