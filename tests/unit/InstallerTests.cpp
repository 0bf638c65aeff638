// The Windows installer's script as saverpack writes it, the names it refuses, and the
// user's choices that installing a saver again keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "SaverInstall.h"
#include "TempDir.h"
#include "WindowsInstaller.h"

namespace {

// The search resumes one character after a hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(NsisString, GivesTheTextItselfAtInstallTime) {
  // In an NSIS string a $ starts a variable or an escape, so it is doubled, and a double quote is
  // written $\". The input "$INSTDIR ${NSISDIR} $$" has four dollars and comes out with eight.
  // Tab, CR and LF have short escapes, while the bell character 0x07 becomes ${U+7}. UTF-8 bytes
  // pass through unchanged, and ; and # need no escape because they start no comment inside
  // quotes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ocean", "\"Ocean\""},
      {"", "\"\""},
      {"C:\\Savers\\", "\"C:\\Savers\\\""},  // a backslash is no escape, even at the end
      {"$INSTDIR ${NSISDIR} $$", "\"$$INSTDIR $${NSISDIR} $$$$\""},
      {"say \"hi\"", "\"say $\\\"hi$\\\"\""},
      {"it's `here`", "\"it's `here`\""},
      {"two\r\nlines\tand a tab", "\"two$\\r$\\nlines$\\tand a tab\""},
      {std::string("bell\x07"), "\"bell${U+7}\""},
      {"Caf\xC3\xA9 ; # not a comment", "\"Caf\xC3\xA9 ; # not a comment\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(NsisString(text), quoted) << text;
}

TEST(WindowsSaverName, RefusesWhatTheSystemFolderCannotTakeSafely) {
  // "kernel" and "Notepad2" are near misses of kernel32.dll and notepad.exe, so the check has to
  // compare whole names, not prefixes. A $ is acceptable here because NsisString escapes it when
  // the script is written.
  for (const std::string name : {"Ocean", "Sea Life", "Pay$Day's & Co", "O-2_(x)", "Notepad2", "kernel"}) {
    EXPECT_EQ(WindowsSaverNameProblem(name), std::nullopt) << name;
  }
  // The second text is a fragment that the message must contain. Where a name breaks more than one
  // rule, it also fixes which one is reported: ".." consists of dots, yet it has to fail as no
  // plain file name and not for its dot. Reserved names are caught in other letter cases too, as
  // Lpt9 and KERNEL32 show.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "plain file name"},
      {"a/b", "plain file name"},
      {"a\\b", "plain file name"},
      {"C:x", "plain file name"},
      {"*", "plain file name"},
      {"..", "plain file name"},
      {"slidesaver", "one of the programs"},
      {"SaverRemove", "one of the programs"},
      {"Sea.Life", "dot"},
      {"say\"hi", "double quote"},
      {"a<b", "<, > or |"},
      {"a|b", "<, > or |"},
      {"Caf\xC3\xA9", "ASCII"},
      {"OCEANW~1", "tilde"},
      {"con", "device"},
      {"Lpt9", "device"},
      {"KERNEL32", "kernel32.dll"},
      {"notepad", "notepad.exe"},
      {"Drivers", "holds drivers"},
  };
  for (const auto& [name, why] : refused) {
    const std::optional<std::string> problem = WindowsSaverNameProblem(name);
    // The message is dereferenced below, so a name that is wrongly accepted has to end the test
    // here.
    ASSERT_TRUE(problem) << name;
    EXPECT_NE(problem->find(why), std::string::npos) << name << ": " << *problem;
  }
}

// The argument is a name without extension, and the result is the system file it would collide
// with, in lower case whatever the input's case: "CMD" gives cmd.exe. A bare extension such as
// "dll" matches nothing.
TEST(StandardSystemFile, MatchesAsTheUninstallerDoes) {
  EXPECT_EQ(StandardSystemFile("User32"), "user32.dll");
  EXPECT_EQ(StandardSystemFile("CMD"), "cmd.exe");
  EXPECT_EQ(StandardSystemFile("kernel"), std::nullopt);  // kernel32.dll is no kernel.*
  EXPECT_EQ(StandardSystemFile("Ocean"), std::nullopt);
  EXPECT_EQ(StandardSystemFile("dll"), std::nullopt);
}

// The fixed texts hold characters that matter to NSIS: quotes, & and $. $R0 is a real NSIS
// register and would expand if its dollar stayed single. The sound extension is in capitals so
// that the tests see it come out as .wav in the script.
WindowsSaver Saver(const std::string& name) {
  return {name, "Say \"hi\" & $HOME", "Example Ltd.", "https://example.org/?a=1&b=2", ".WAV", "(c) 2026 $R0"};
}

TEST(NsisScript, EmbedsTheSaverUnderItsNameAndDeletesAnEarlierSound) {
  const std::string script = NsisScript(Saver("Pay$Day's & Co"));
  // The quotes enclose /oname= and the name together, so the spaces in the name do not split the
  // argument. The second string is the fixed name of the source file, which does not depend on the
  // saver.
  for (const char* line : {"  File \"saverremove.exe\"\n",
                           "  File \"/oname=Pay$$Day's & Co.scr\" \"slidesaver.scr\"\n",
                           "  File \"/oname=Pay$$Day's & Co.epc\" \"saver.epc\"\n",
                           "  File \"/oname=Pay$$Day's & Co.epi\" \"saver.epi\"\n",
                           "  File \"/oname=Pay$$Day's & Co.wav\" \"saver.wav\"\n",
                           "  Delete \"$Folder\\Pay$$Day's & Co.mp3\"",
                           "  Delete \"$Folder\\Pay$$Day's & Co.mid\"",
                           "  Delete \"$Folder\\Pay$$Day's & Co.rmi\"",
                           "OutFile \"output.exe\"\n",
                           "RequestExecutionLevel admin\n"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line;
  }
  // In "Pay$$Day" the first dollar is followed by another one, so this text turns up only where
  // the name was inserted without escaping.
  EXPECT_EQ(script.find("Pay$D"), std::string::npos) << "a $ of the name that NSIS would read as a variable";
  // The uninstaller, the program, the .epc, the .epi and the sound make five.
  EXPECT_EQ(Count(script, "  File \""), 5);
  EXPECT_EQ(script.find("Delete \"$Folder\\Pay$$Day's & Co.wav"), std::string::npos);
}

TEST(NsisScript, WritesTheUninstallEntryWithTheQuotedCommand) {
  const std::string script = NsisScript(Saver("Sea Life"));
  const std::string key = "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sea Life\"";
  // SAVER_VERSION is joined to its neighbours by literal concatenation, so it must expand to a
  // string literal. SectionGetSize and the EstimatedSize line share one string because $0 has to
  // hold the size when it is written. Name takes two texts, the second with a doubled &, since
  // NSIS would read a single one there as an accelerator mark.
  for (const std::string& line : std::vector<std::string>{
           "  StrCpy $Uninstall \"$\\\"$Folder\\saverremove.exe$\\\" $\\\"Sea Life$\\\"\"\n",
           "  WriteRegStr " + key + " \"DisplayName\" \"Say $\\\"hi$\\\" & $$HOME\"\n",
           "  WriteRegStr " + key + " \"UninstallString\" $Uninstall\n",
           "  WriteRegStr " + key + " \"DisplayIcon\" \"$Folder\\Sea Life.scr\"\n",
           "  WriteRegStr " + key + " \"DisplayVersion\" \"" SAVER_VERSION "\"\n",
           "  SectionGetSize 0 $0\n  WriteRegDWORD " + key + " \"EstimatedSize\" $0\n",
           "  WriteRegStr " + key + " \"Publisher\" \"Example Ltd.\"\n",
           "  WriteRegStr " + key + " \"URLInfoAbout\" \"https://example.org/?a=1&b=2\"\n",
           "  WriteRegDWORD " + key + " \"NoModify\" 1\n",
           "  WriteRegDWORD " + key + " \"NoRepair\" 1\n",
           "  ReadRegStr $R2 " + key + " \"UninstallString\"\n",
           "Name \"Say $\\\"hi$\\\" & $$HOME\" \"Say $\\\"hi$\\\" && $$HOME\"\n",
           "  FindFirst $R0 $R1 \"$Folder\\Sea Life.*\"\n",
           "  GetFullPathName /SHORT $0 \"$Folder\\Sea Life.scr\"\n",
       }) {
    EXPECT_NE(script.find(line), std::string::npos) << line;
  }
  // The uninstaller and its entry come before the saver's files.
  EXPECT_LT(script.find("File \"saverremove.exe\""), script.find("\"UninstallString\" $Uninstall"));
  // The search gives the first "/oname=" line, so coming before it means coming before all renamed
  // files. An install that stops halfway through them then already has its uninstall entry.
  EXPECT_LT(script.find("\"UninstallString\" $Uninstall"), script.find("File \"/oname="));
}

TEST(NsisScript, ShowsAFirstPageThatNamesTheSaverAndItsAuthorAndALastPage) {
  const std::string script = NsisScript(Saver("Ocean"));
  const std::string welcome =
      "LangString WelcomeText ${LANG_ENGLISH} \"This installs the screen saver $\\\"Say $\\\"hi$\\\" & $$HOME$\\\" by "
      "Example Ltd. on this computer.$\\r$\\n$\\r$\\n(c) 2026 $$R0$\\r$\\nhttps://example.org/?a=1&b=2$\\r$\\n$\\r$\\n"
      "Click Install to install it, or Cancel to leave this computer as it is.\"\n";
  EXPECT_NE(script.find(welcome), std::string::npos) << script;
  // npos is the largest size_t, so a missing macro ahead of a present one breaks the ascending
  // order. A missing last one would not, hence the separate test of pages[3].
  const size_t pages[] = {script.find("!insertmacro MUI_PAGE_WELCOME\n"), script.find("!insertmacro MUI_PAGE_INSTFILES\n"),
                          script.find("!insertmacro MUI_PAGE_FINISH\n"), script.find("!insertmacro MUI_LANGUAGE")};
  EXPECT_TRUE(std::is_sorted(std::begin(pages), std::end(pages)) && pages[3] != std::string::npos);
  EXPECT_NE(script.find("!define MUI_ICON \"saver.ico\"\n"), std::string::npos);
  EXPECT_NE(script.find("Installing it again keeps the settings you chose for it."), std::string::npos);

  // Without an author's texts the page says no more than the saver's name.
  const std::string bare = NsisScript({"Ocean", "Ocean", "", "", std::nullopt, ""});
  EXPECT_NE(bare.find("\"This installs the screen saver $\\\"Ocean$\\\" on this computer.$\\r$\\n$\\r$\\nClick Install"),
            std::string::npos);
}

TEST(NsisScript, KeepsTheUsersChoicesAroundTheNewSettingsFile) {
  const std::string script = NsisScript(Saver("Ocean"));
  // The three lines are matched as one string, so nothing may come between them. The choices have
  // to be read before File overwrites the settings, and written back after it.
  EXPECT_NE(script.find("  Call ReadChoices\n  File \"/oname=Ocean.epc\" \"saver.epc\"\n  Call WriteChoices\n"),
            std::string::npos);
}

TEST(NsisScript, AcceptsOnlyTheSaversOwnFilesOfAnEarlierInstall) {
  const std::string script = NsisScript(Saver("Ocean"));
  for (const char* ext : {".scr", ".epc", ".epi", ".mp3", ".wav", ".mid", ".rmi"}) {
    EXPECT_NE(script.find(" $R1 == \"Ocean" + std::string(ext) + "\"\n"), std::string::npos) << ext;
  }
  // Together with the loop above, a count of seven shows that no other extension is accepted.
  EXPECT_EQ(Count(script, " $R1 == "), 7);
  // $R2 holds the UninstallString found in the registry, so this recognises an entry that runs the
  // very command this installer would register.
  EXPECT_NE(script.find("  ${If} $R2 == $Uninstall\n"), std::string::npos);
}

TEST(NsisScript, LeavesOutEmptyValuesAndAbsentSound) {
  const std::string script = NsisScript({"Ocean", "Ocean", "", "", std::nullopt, ""});
  EXPECT_EQ(script.find("\"Publisher\""), std::string::npos);
  EXPECT_EQ(script.find("\"URLInfoAbout\""), std::string::npos);
  EXPECT_EQ(Count(script, "  File \""), 4);
  // With no new sound, .wav joins .mp3, .mid and .rmi on the list of deletions: four here, against
  // three when a .wav is installed.
  EXPECT_EQ(Count(script, "  Delete \"$Folder\\Ocean."), 4);
}

// Installed bytes are 0xAA, new ones 0xBB: where each byte of the result came from shows.
TEST(KeepUserChoices, KeepsTheDialogsFieldsOfAWholeInstalledRecordOnly) {
  constexpr size_t kRecord = sizeof(TSaverSettings);
  constexpr size_t kHasSound = offsetof(TSaverSettings, HasSound);
  constexpr size_t kSoundOn = offsetof(TSaverSettings, SoundOn);
  struct Case {
    const char* what;
    std::optional<size_t> installedSize;  // none: no installed file
    size_t freshSize;
    uint8_t installedHasSound;
    // Also the expected return value of KeepUserChoices.
    bool keepsRun;
    bool keepsSoundOn;
  };
  const std::vector<Case> cases = {
      {"whole, with a sound", kRecord, kRecord, 1, true, true},
      {"whole, without a sound: its SoundOn was no choice", kRecord, kRecord, 0, true, false},
      {"one byte short", kRecord - 1, kRecord, 1, false, false},
      {"one byte long", kRecord + 1, kRecord, 1, false, false},
      {"empty", 0, kRecord, 1, false, false},
      {"none installed", std::nullopt, kRecord, 1, false, false},
      {"a new file that is no whole record", kRecord, kRecord - 1, 1, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.installedSize) {
      std::vector<uint8_t> installed(*c.installedSize, 0xAA);
      // The filler 0xAA would already count as a sound, so the byte is set explicitly. The size
      // check covers the empty file, which has no such byte.
      if (installed.size() > kHasSound) installed[kHasSound] = c.installedHasSound;
      dir.Write("installed.epc", installed);
    }
    const std::vector<uint8_t> fresh(c.freshSize, 0xBB);
    dir.Write("new.epc", fresh);
    std::vector<uint8_t> expected = fresh;
    // The run is copied only where both files are whole records, so it fits inside expected.
    // SoundOn lies outside the run and is set separately.
    if (c.keepsRun) std::fill_n(expected.begin() + kUserChoicesOffset, kUserChoicesSize, 0xAA);
    if (c.keepsSoundOn) expected[kSoundOn] = 0xAA;

    std::error_code ec;
    EXPECT_EQ(KeepUserChoices(dir.File("installed.epc"), dir.File("new.epc"), ec), c.keepsRun) << c.what;
    // Refusing to keep anything is no error: a short, long, empty or absent installed file gives
    // false with ec clear and leaves the new file as it was.
    EXPECT_FALSE(ec) << c.what;
    EXPECT_EQ(TempDir::Read(dir.File("new.epc")), expected) << c.what;
  }
  // The run is FitToScreen, IntervalSeconds, Sequential and the twenty Transitions.
  EXPECT_EQ(kUserChoicesOffset, 75114u);
  // The literals pin the record's layout: a field added before the run or inside it fails here.
  // The run ends just before byte 75140.
  EXPECT_EQ(kUserChoicesSize, 26u);
}

}  // namespace
