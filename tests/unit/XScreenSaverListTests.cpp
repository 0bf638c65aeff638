// A saver's entry in XScreenSaver's programs list: added at the end in the file's own line
// form, once; taken out as whole lines with `selected:` kept on the same program; every
// other line byte for byte as it was; when the selected saver goes, none is selected, and
// "Only One Screen Saver" becomes a blank screen. The fixtures were written by
// XScreenSaver's own settings program (mode "one", a saver selected).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "XScreenSaverList.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string Fixture(const std::string& name) { return ReadText(fs::path(SAVER_FIXTURES) / "xscreensaver" / name); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The text with the line inserted before line `at` (counted from 0).
std::string Inserted(const std::string& text, size_t at, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  lines.insert(lines.begin() + static_cast<long>(at), line);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

size_t LineOf(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = Lines(text);
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The line's width with tab stops every eight columns.
size_t ExpandedWidth(const std::string& line) {
  size_t column = 0;
  for (char c : line) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

// The text with the resource's one-line value replaced, the blanks before it kept.
std::string WithValue(std::string text, const std::string& name, const std::string& value) {
  const size_t key = text.find("\n" + name + ":");
  if (key == std::string::npos) throw std::invalid_argument("no " + name + " in the text");
  const size_t start = text.find_first_not_of(" \t", key + name.size() + 2);
  text.replace(start, text.find('\n', start) - start, value);
  return text;
}

std::string WithSelection(const std::string& text, const std::string& mode, const std::string& selected) {
  return WithValue(WithValue(text, "mode", mode), "selected", selected);
}

const std::string kDemo = "/home/me/.local/share/slidesaver/savers/Demo";
const std::string kDemoEntry = "\"Demo\"  slidesaver --saver " + kDemo + " /s";
const std::string kDemoLine = "\t\t\t\t" + kDemoEntry + "\t    \\n\\";

class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~ScopedHome() {
    if (old_) ::setenv("HOME", old_->c_str(), 1);
    else ::unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace

TEST(XScreenSaverList, TheEntryNamesTheSaverAndStartsSlidesaverQuotedForShellAndXScreenSaver) {
  EXPECT_EQ(XScreenSaverEntry(kDemo), kDemoEntry);
  // Double quotes: XScreenSaver ends a word at any quote, so single ones would split it.
  const std::string odd = "/home/me/My \"Savers\" $HOME/Demo";
  EXPECT_EQ(XScreenSaverEntry(odd, "/opt/it's/slidesaver"),
            "\"Demo\"  \"/opt/it's/slidesaver\" --saver \"/home/me/My \\\"Savers\\\" \\$HOME/Demo\" /s");
  const std::string text = "programs:\t\\\n\t\t\t\tqix --root\t\t\t\t    \\n\\\n\n";
  const std::string added = *AddToProgramsList(text, odd, "/opt/it's/slidesaver");
  EXPECT_EQ(AddToProgramsList(added, odd), added) << "found again by the saver it names";
  EXPECT_EQ(RemoveFromProgramsList(added, odd), text);
}

TEST(XScreenSaverList, AddsOneLineAtTheEndOfTheRealFileAndRemovesItAgain) {
  const std::string original = Fixture("settings-written.xscreensaver");
  const std::optional<std::string> added = AddToProgramsList(original, kDemo);
  ASSERT_TRUE(added);
  // Before the blank line that ends the value, after the last entry; nothing else changes,
  // "selected:" included.
  const size_t end = LineOf(original, "- GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\\") + 1;
  EXPECT_EQ(*added, Inserted(original, end, kDemoLine));
  EXPECT_NE(added->find("\nselected:\t243\n"), std::string::npos);
  // A short command's line has the file's own width: "\n\" ends at the 79th column.
  const std::vector<std::string> lines = Lines(*AddToProgramsList(original, "/s/Demo"));
  EXPECT_EQ(ExpandedWidth(lines[end]), 79u);
  EXPECT_EQ(ExpandedWidth(lines[end - 1]), 79u);

  EXPECT_EQ(AddToProgramsList(*added, kDemo), *added) << "a second install adds nothing";
  EXPECT_EQ(RemoveFromProgramsList(*added, kDemo), original);
  EXPECT_EQ(RemoveFromProgramsList(original, kDemo), original) << "nothing to remove";
}

// The file as XScreenSaver's settings program rewrote it after the install, with the saver
// selected: it wrapped the long command over three lines, the first of them blank.
const std::string kRewrittenSaver = "/tmp/xssgen/home2/.local/share/slidesaver/savers/Demo";

// That file without the saver's three lines (and nothing else changed).
std::string RewrittenWithoutTheSaver() {
  const std::string rewritten = Fixture("settings-rewritten-after-install.xscreensaver");
  std::vector<std::string> lines = Lines(rewritten);
  const size_t first = LineOf(rewritten, "\t\t\t\t  " + kRewrittenSaver + "   \\") - 1;
  EXPECT_EQ(lines[first + 2], "\t\t\t\t  /s\t\t\t\t\t    \\n\\");
  lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(first) + 3);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return joined;
}

TEST(XScreenSaverList, TheEntryAsXScreenSaverRewroteItGoesWhole) {
  const std::string rewritten = Fixture("settings-rewritten-after-install.xscreensaver");
  EXPECT_EQ(AddToProgramsList(rewritten, kRewrittenSaver), rewritten);
  EXPECT_EQ(RemoveFromProgramsList(rewritten, kRewrittenSaver), WithSelection(RewrittenWithoutTheSaver(), "blank", "-1"));
}

// The file as the settings program wrote it after the saver's settings were saved (the
// slider at five seconds): it built the command anew from slidesaver.xml and wrapped it
// over five lines, --saver and its value apart.
TEST(XScreenSaverList, TheEntryAsTheSaversSettingsRewroteItGoesWhole) {
  const std::string saver = "/tmp/xssgen/xss-e2e-_1ulcimj/data/slidesaver/savers/Loud";
  const std::string rewritten = Fixture("settings-rewritten-after-saver-settings.xscreensaver");
  std::vector<std::string> lines = Lines(rewritten);
  const size_t first = LineOf(rewritten, "\t\t\t\"Loud\"\t\t\t\t\t\t      \\");
  ASSERT_EQ(lines[first + 4], "\t\t\t\t  /s --effect-seconds 5\t\t\t    \\n\\");
  lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(first) + 5);
  std::string without;
  for (size_t i = 0; i < lines.size(); ++i) without += (i ? "\n" : "") + lines[i];

  EXPECT_EQ(AddToProgramsList(rewritten, saver), rewritten) << "listed already";
  EXPECT_EQ(RemoveFromProgramsList(rewritten, saver), WithSelection(without, "blank", "-1"));
}

TEST(XScreenSaverList, SelectedKeepsNamingTheSameSaverOrNone) {
  // Files written by XScreenSaver's settings program: the saver as the last entry (249,
  // rewritten by it), and as the first entry (the file written before the install, where
  // "selected: 243" named squirtorus).
  const std::string written = Fixture("settings-written.xscreensaver");
  const std::string first = Inserted(written, LineOf(written, "programs:\t\t\t\t\t\t\t\t      \\") + 1, kDemoLine);
  const std::string last = Fixture("settings-rewritten-after-install.xscreensaver");
  struct Case {
    const char* what;
    const std::string& listed;  // the file with the saver listed
    const std::string& saver;
    std::string without;  // the same file without the saver's lines
    std::string mode, selected;
    std::string modeAfter, selectedAfter;
  };
  const std::vector<Case> cases = {
      {"the selected saver, the only one shown: a blank screen rather than savers at random", last, kRewrittenSaver,
       RewrittenWithoutTheSaver(), "one", "249", "blank", "-1"},
      {"the mode in another case", last, kRewrittenSaver, RewrittenWithoutTheSaver(), "One", "249", "blank", "-1"},
      {"the selected saver, savers at random: none selected, the mode kept", last, kRewrittenSaver,
       RewrittenWithoutTheSaver(), "random", "249", "random", "-1"},
      {"the selected saver, a blank screen already", last, kRewrittenSaver, RewrittenWithoutTheSaver(), "blank", "249",
       "blank", "-1"},
      {"a saver after the selected one", last, kRewrittenSaver, RewrittenWithoutTheSaver(), "one", "243", "one", "243"},
      {"a saver before the selected one", first, kDemo, written, "one", "244", "one", "243"},
      {"a saver before the selected one, savers at random", first, kDemo, written, "random-same", "244", "random-same", "243"},
      {"the first saver, the selected one", first, kDemo, written, "one", "0", "blank", "-1"},
      {"nothing selected", first, kDemo, written, "random", "-1", "random", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RemoveFromProgramsList(WithSelection(c.listed, c.mode, c.selected), c.saver),
              WithSelection(c.without, c.modeAfter, c.selectedAfter));
  }
}

TEST(XScreenSaverList, TheValuesOwnEndingIsKept) {
  struct Case {
    const char* what;
    std::string before;
    std::string added;    // with kDemo added
    std::string removed;  // and taken out again
  };
  const std::string ours = "\t\t\t\t" + kDemoEntry + "\t    \\n";
  const std::vector<Case> cases = {
      {"the last entry without a backslash (the system-wide defaults' form)",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\n\nnext: 1\n",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\\\n" + ours + "\n\nnext: 1\n",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\n\nnext: 1\n"},
      {"the last entry without \"\\n\"",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root\nnext: 1\n",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\\\n" + ours + "\nnext: 1\n",
       "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\nnext: 1\n"},
      {"an entry without \"\\n\" before a continued blank line",
       "programs:\t\\\n  qix --root\\\n\nnext: 1",
       "programs:\t\\\n  qix --root\\n\\\n" + ours + "\\\n\nnext: 1",
       "programs:\t\\\n  qix --root\\n\\\n\nnext: 1"},
      {"an empty list", "programs:\nnext: 1\n", "programs:\\\n" + ours + "\nnext: 1\n", "programs:\nnext: 1\n"},
      {"the defaults' key, at the end of the file", "*programs: \\\n  qix --root \\n\\\n",
       "*programs: \\\n  qix --root \\n\\\n" + ours + "\\\n", "*programs: \\\n  qix --root \\n\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> added = AddToProgramsList(c.before, kDemo);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, c.added);
    EXPECT_EQ(RemoveFromProgramsList(*added, kDemo), c.removed);
  }
}

TEST(XScreenSaverList, OnlyTheProgramsValueIsTaken) {
  EXPECT_FALSE(AddToProgramsList("mode: one\nselected: 3\n", kDemo)) << "no list: the defaults stand";
  EXPECT_FALSE(AddToProgramsList("# programs: \\\nmode: one\n", kDemo)) << "a comment is no list";
  EXPECT_FALSE(AddToProgramsList("textLiteral: a \\\nprograms: b\n", kDemo)) << "nor a continued value";
  EXPECT_FALSE(AddToProgramsList("programsX: \\\n  qix \\n\\\n\n", kDemo));
  EXPECT_EQ(RemoveFromProgramsList("textLiteral: " + kDemo + " /s \\n\\\n\n", kDemo), "textLiteral: " + kDemo + " /s \\n\\\n\n");
}

TEST(XScreenSaverList, AnyEntryThatRunsTheSaverIsTheSaversEntry) {
  const std::string head = "mode:\t\tone\nselected:\t1\n\nprograms:\t\\\n\t\t\t\tqix --root\t\t\t\t    \\n\\\n";
  const std::string tail = "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n\n\nnext: 1\n";
  const std::vector<std::string> forms = {
      "\t\t\t\t" + kDemo + " /s\t    \\n\\",
      "-\t\t\t\t" + kDemo + " /s\t    \\n\\",                          // disabled by the user
      "  GL: \"My Demo\"  " + kDemo + " --effect-seconds 2 /s  \\n\\",  // a visual, a name, another switch
      "\t\t\t\t'" + kDemo + "' /s \\n\\",                             // quoted
      "\t\t\t\t/home/me/.local/share/slidesaver/./savers/Demo /s \\n\\",
      // Wrapped over two lines, as XScreenSaver's settings program wraps long commands.
      "\t\t\t\t" + kDemo + "\t\t\\\n\t\t\t\t  /s\t\t\t\t    \\n\\",
      // slidesaver naming the saver: as installed, and as the settings program writes it
      // back after a change, from its description's parameters.
      kDemoLine,
      "\t\t\t\"Demo\" \t/usr/bin/slidesaver /s\t      \\\n\t\t\t\t  --saver " + kDemo + " --effect-seconds 2.5\t    \\n\\",
      "\t\t\t\tslidesaver /s --saver=" + kDemo + " \\n\\",
      "\t\t\t\tslidesaver /s --saver \"" + kDemo + "\" \\n\\",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    const std::string text = head + form + "\n" + tail;
    EXPECT_EQ(AddToProgramsList(text, kDemo), text);
    // qix, ours, maze: "selected: 2" named maze, which moves up.
    EXPECT_EQ(RemoveFromProgramsList(WithValue(text, "selected", "2"), kDemo), head + tail);
  }
  // Not ours: another saver, a folder of the same name elsewhere, ours as an argument.
  for (const std::string& other : std::vector<std::string>{"\t\t\t\t" + kDemo + "X /s \\n\\", "\t\t\t\t/other/savers/Demo /s \\n\\",
                                   "\t\t\t\techo " + kDemo + " /s \\n\\", "\t\t\t\tslidesaver --saver /other/savers/Demo /s \\n\\",
                                   "\t\t\t\t" + kDemo + " --saver /other/savers/Demo /s \\n\\"}) {
    SCOPED_TRACE(other);
    const std::string text = head + other + "\n" + tail;
    EXPECT_EQ(RemoveFromProgramsList(text, kDemo), text);
    EXPECT_NE(AddToProgramsList(text, kDemo), text);
  }
}

TEST(XScreenSaverList, AnEntrySharingItsLineWithAnotherStays) {
  const std::string text = "programs:\t\\\n  qix --root \\n " + kDemo + " /s \\n\\\n\n";
  EXPECT_EQ(AddToProgramsList(text, kDemo), text) << "listed already";
  EXPECT_EQ(RemoveFromProgramsList(text, kDemo), text) << "taking its line would take qix";
  const std::string keyLine = "programs: " + kDemo + " /s \\n\\\n  qix --root \\n\\\n\n";
  EXPECT_EQ(RemoveFromProgramsList(keyLine, kDemo), keyLine) << "nor the key's line";
}

TEST(XScreenSaverList, TheUsersFileIsChangedOnlyWithABackupAndNeverMadeAnew) {
  TempDir home;
  const ScopedHome scopedHome(home.File(""));
  const fs::path file = home.File(".xscreensaver");
  const fs::path backup = home.File(".xscreensaver.slidesaver.bak");
  EXPECT_EQ(XScreenSaverFile(), file.string());

  EXPECT_EQ(AddToXScreenSaverList(kDemo), ListChange::NoFile);
  EXPECT_EQ(RemoveFromXScreenSaverList(kDemo), ListChange::NoFile);
  EXPECT_FALSE(fs::exists(file)) << "a file of our own would hide XScreenSaver's default list";

  WriteText(file, "mode: random\n");
  EXPECT_EQ(AddToXScreenSaverList(kDemo), ListChange::NoProgramsList);
  EXPECT_EQ(ReadText(file), "mode: random\n");

  // The file is a link into a folder of the user's own, private to the user.
  const std::string original = Fixture("settings-written.xscreensaver");
  fs::create_directories(home.File("dotfiles"));
  const fs::path target = home.File("dotfiles/xscreensaver");
  WriteText(target, original);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(file);
  fs::create_symlink(target, file);

  EXPECT_EQ(AddToXScreenSaverList(kDemo), ListChange::Added);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(ReadText(target), *AddToProgramsList(original, kDemo));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadText(backup), original);

  EXPECT_EQ(AddToXScreenSaverList(kDemo), ListChange::AlreadyListed);
  EXPECT_EQ(ReadText(backup), original) << "no change, no new backup";
  EXPECT_EQ(RemoveFromXScreenSaverList(kDemo), ListChange::Removed);
  EXPECT_EQ(ReadText(target), original);
  EXPECT_EQ(ReadText(backup), *AddToProgramsList(original, kDemo));
  EXPECT_EQ(RemoveFromXScreenSaverList(kDemo), ListChange::NotListed);
}

TEST(XScreenSaverList, TheSettingsProgramIsFoundAmongTheUsersProcesses) {
  struct Process {
    std::string uid;
    std::string exe;      // where the exe link points; none when empty
    std::string cmdline;  // the arguments, each ended by a NUL
  };
  struct Case {
    const char* what;
    Process process;
    std::optional<std::string> found;
  };
  const std::string kSettings("/usr/bin/xscreensaver-settings\0", 31);
  const std::vector<Case> cases = {
      {"XScreenSaver 6's", {"1000", "/usr/bin/xscreensaver-settings", kSettings}, "xscreensaver-settings"},
      {"an older one's, its executable unreadable", {"1000", "", std::string("xscreensaver-demo\0-prefs\0", 25)}, "xscreensaver-demo"},
      {"its executable replaced by an upgrade", {"1000", "/usr/bin/xscreensaver-settings (deleted)", kSettings}, "xscreensaver-settings"},
      {"another user's", {"1001", "/usr/bin/xscreensaver-settings", kSettings}, std::nullopt},
      {"the daemon", {"1000", "/usr/bin/xscreensaver", std::string("xscreensaver\0", 13)}, std::nullopt},
      {"the name as an argument", {"1000", "/usr/bin/less", std::string("less\0/usr/bin/xscreensaver-settings\0", 36)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir proc;
    auto makeProcess = [&](const std::string& name, const Process& p) {
      fs::create_directories(proc.File(name));
      WriteText(proc.File(name + "/status"), "Name:\tx\nUmask:\t0022\nUid:\t" + p.uid + "\t" + p.uid + "\t0\t0\nGid:\t0\t0\t0\t0\n");
      WriteText(proc.File(name + "/cmdline"), p.cmdline);
      if (!p.exe.empty()) fs::create_symlink(p.exe, proc.File(name + "/exe"));
    };
    makeProcess("self", {"1000", "/usr/bin/saverpack", std::string("saverpack\0", 10)});
    makeProcess("4242", c.process);
    EXPECT_EQ(RunningXScreenSaverSettings(proc.File("")), c.found);
  }
}
