// The settings dialog's logic on a form held in memory: what it shows of the settings
// file, what it writes back, and how it treats missing, unreadable and unwritable files
// and its owner window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "FakeConfigForm.h"
#include "SettingsRecords.h"
#include "TempDir.h"
#include "data/SaverSettings.h"
#include "rtl/CommandLine.h"
#include "shell/CaSaverConfigs.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test its own folder with a program file in it. The dialog finds its settings file
// through the command line, so the program must be set before a TCaSaverConfig is constructed; the
// constructor already reads the file and fills the controls, and Run then opens the window.
class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override { StartAs("Ocean"); }
  // The command line outlives the fixture, so it is cleared to keep one test's program out of the
  // next.
  void TearDown() override { SetCommandLine({}); }

  // The program as it was started: a file in the test's folder.
  void StartAs(const std::string& programName) {
    dir_.Write(programName, {});
    SetCommandLine({dir_.File(programName)});
  }
  std::string SettingsFile(const std::string& name = "Ocean.epc") const { return dir_.File(name); }
  void WriteSettings(const TSaverSettings& s) const { dir_.Write("Ocean.epc", BytesOf(s)); }
  Bytes ReadSettings() const { return TempDir::Read(SettingsFile()); }

  // Opens the dialog on a fresh form, as settings mode does.
  TCaSaverConfig& Open(TWindowHandle owner = 0) {
    // The controls are loaded here, before Run. The tests that use Open call it once, because
    // form_ is not renewed between calls.
    config_ = std::make_unique<TCaSaverConfig>(form_, owner);
    config_->Run();
    return *config_;
  }

  TempDir dir_;
  FakeConfigForm form_;
  // Declared last and so destroyed first, while the form it works on still exists.
  std::unique_ptr<TCaSaverConfig> config_;
};

TEST_F(ConfigDialog, ShowsTheRecordInTheControls) {
  struct Case {
    const char* name;
    std::function<void(TSaverSettings&)> record;
    int imageSize;
    int16_t interval;
    bool normalize, soundPanel, soundOn;
  };
  // Each case changes a few fields of BusyRecord, and the other expected values are that record's
  // own, such as interval 12. In the last case 0x7FFF0000 + 45 is too large for the 16-bit
  // control, and its low half is 45. The second case shows that a record without sound disables
  // the panel but still shows the stored sound choice.
  const Case cases[] = {
      {"fit, sound on", [](TSaverSettings& s) { s.FitToScreen = 1, s.IntervalSeconds = 30, s.SoundOn = 1; }, 1, 30,
       true, true, true},
      {"original, random order, no sound",
       [](TSaverSettings& s) { s.FitToScreen = 0, s.Sequential = 0, s.HasSound = 0, s.SoundOn = 1; }, 0, 12, false,
       false, true},
      {"flags other than 1 are set", [](TSaverSettings& s) { s.FitToScreen = 2, s.Sequential = 0x80, s.SoundOn = 9; },
       1, 12, true, true, true},
      {"only the interval's low 16 bits count", [](TSaverSettings& s) { s.IntervalSeconds = 0x7FFF0000 + 45; }, 1,
       45, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSaverSettings s = BusyRecord();
    c.record(s);
    WriteSettings(s);
    FakeConfigForm form;
    // Run is not called: the controls must be right as soon as the constructor returns.
    TCaSaverConfig config(form, 0);
    EXPECT_TRUE(form.messages.empty());
    EXPECT_EQ(form.imageSize.ItemIndex(), c.imageSize);
    EXPECT_EQ(form.interval.Position(), c.interval);
    EXPECT_EQ(form.seqNor.Checked(), c.normalize);
    EXPECT_EQ(form.seqRnd.Checked(), !c.normalize);
    EXPECT_EQ(form.soundPanel.Enabled(), c.soundPanel);
    EXPECT_EQ(form.soundOn.Checked(), c.soundOn);
    EXPECT_EQ(form.soundOff.Checked(), !c.soundOn);
    for (size_t k = 0; k < 20; ++k) EXPECT_EQ(form.boxes[k].Checked(), s.Transitions[k] != 0) << "CheckBox" << k + 1;
    EXPECT_EQ(form.a.Text(), "https://example.org");
    EXPECT_EQ(form.b.Text(), "Example Ltd.");
    EXPECT_EQ(form.c.Text(), "Copyright 2026");
  }
}

TEST_F(ConfigDialog, OKWritesTheControlsAndKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::function<void(FakeConfigForm&)> user;
    std::function<void(TSaverSettings&)> expected;
  };
  // The user step changes the form, and the expected step makes the matching change to a copy of
  // the record as it was. A size list with nothing selected, index -1, is saved as 0, the same as
  // original size.
  const Case cases[] = {
      {"nothing changed", [](FakeConfigForm&) {}, [](TSaverSettings&) {}},
      {"original size", [](FakeConfigForm& f) { f.imageSize.SetItemIndex(0); },
       [](TSaverSettings& s) { s.FitToScreen = 0; }},
      {"no size selected", [](FakeConfigForm& f) { f.imageSize.SetItemIndex(-1); },
       [](TSaverSettings& s) { s.FitToScreen = 0; }},
      {"interval", [](FakeConfigForm& f) { f.interval.SetPosition(60); },
       [](TSaverSettings& s) { s.IntervalSeconds = 60; }},
      {"random order", [](FakeConfigForm& f) { f.seqRnd.SetChecked(true); },
       [](TSaverSettings& s) { s.Sequential = 0; }},
      {"sound on", [](FakeConfigForm& f) { f.soundOn.SetChecked(true); }, [](TSaverSettings& s) { s.SoundOn = 1; }},
      {"transitions",
       [](FakeConfigForm& f) {
         f.boxes[0].SetChecked(false);
         f.boxes[19].SetChecked(true);
       },
       [](TSaverSettings& s) { s.Transitions[0] = 0, s.Transitions[19] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSaverSettings before = BusyRecord();
    // Written anew for each case, because the OK of the case before has replaced the file.
    WriteSettings(before);
    FakeConfigForm form;
    TCaSaverConfig config(form, 0);
    config.Run();
    c.user(form);
    form.ClickOK();
    TSaverSettings expected = before;
    c.expected(expected);
    // Compares the complete file, so a change to a field without a control, or to padding between
    // fields, also fails.
    EXPECT_EQ(ReadSettings(), BytesOf(expected));
    EXPECT_TRUE(form.closed);
    EXPECT_TRUE(form.messages.empty());
  }
}

TEST_F(ConfigDialog, OKWithoutChangesWritesBackTheFileItRead) {
  struct Case {
    const char* name;
    std::function<void(TSaverSettings&)> record;
  };
  // With HasSound at 0 the sound panel is disabled, yet SoundOn must come back as it was read,
  // both as 1 and as 0.
  const Case cases[] = {
      {"busy record", [](TSaverSettings&) {}},
      {"no sound: the sound choice is kept", [](TSaverSettings& s) { s.HasSound = 0, s.SoundOn = 1; }},
      {"no sound, sound off", [](TSaverSettings& s) { s.HasSound = 0, s.SoundOn = 0; }},
      {"random order", [](TSaverSettings& s) { s.Sequential = 0; }},
      {"interval 30", [](TSaverSettings& s) { s.IntervalSeconds = 30; }},
      {"interval 1", [](TSaverSettings& s) { s.IntervalSeconds = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSaverSettings s = BusyRecord();
    c.record(s);
    WriteSettings(s);
    FakeConfigForm form;
    TCaSaverConfig config(form, 0);
    config.Run();
    form.ClickOK();
    EXPECT_EQ(ReadSettings(), BytesOf(s));
  }
}

TEST_F(ConfigDialog, NoTransitionCheckedSaysOopsAndWritesNothing) {
  TSaverSettings s = BusyRecord();
  // With no transition flag set, OK has to stop before it touches the file.
  std::memset(s.Transitions, 0, sizeof s.Transitions);
  WriteSettings(s);
  Open();
  form_.ClickOK();
  ASSERT_EQ(form_.messages.size(), 1u);
  EXPECT_EQ(form_.messages[0].text, "You didn't check any transition effect!");
  EXPECT_EQ(form_.messages[0].caption, "Oops!");
  EXPECT_EQ(form_.messages[0].icon, TMessageIcon::None);
  EXPECT_FALSE(form_.closed);
  EXPECT_EQ(ReadSettings(), BytesOf(s));

  // Goes on with the same open dialog: after the refusal, checking one box is enough for OK to
  // write and close.
  form_.boxes[6].SetChecked(true);
  form_.ClickOK();
  s.Transitions[6] = 1;
  EXPECT_EQ(ReadSettings(), BytesOf(s));
  EXPECT_TRUE(form_.closed);
}

TEST_F(ConfigDialog, TheFileBecomesExactlyOneRecordLong) {
  const Bytes record = BytesOf(BusyRecord());
  Bytes longer = record;
  // A file of 90000 bytes must shrink to the size of the record; writing over its start alone
  // would leave the 0xEE bytes behind it.
  longer.resize(90000, 0xEE);
  dir_.Write("Ocean.epc", longer);
  Open();
  form_.ClickOK();
  EXPECT_EQ(ReadSettings(), record);

  // A file that ends inside the transitions: the rest of the record reads as zero.
  const size_t shortSize = offsetof(TSaverSettings, Transitions) + 5;
  // Keeps the first five transition flags and nothing after them. OK gets through further down
  // only because one of those five is set; otherwise it would stop at the message about
  // transitions.
  Bytes shorter(record.begin(), record.begin() + shortSize);
  dir_.Write("Ocean.epc", shorter);
  FakeConfigForm form;
  TCaSaverConfig config(form, 0);
  config.Run();
  // The full record has its sound panel enabled, so the disabled panel shows that the sound flag
  // lies behind the cut and was read as zero.
  EXPECT_FALSE(form.soundPanel.Enabled());
  EXPECT_EQ(form.a.Text(), "");
  form.ClickOK();
  Bytes expected(sizeof(TSaverSettings), 0);
  std::copy(shorter.begin(), shorter.end(), expected.begin());
  EXPECT_EQ(ReadSettings(), expected);
}

TEST_F(ConfigDialog, AMissingFileIsReportedAndCreatedOnOK) {
  Open();
  ASSERT_EQ(form_.messages.size(), 1u);
  EXPECT_EQ(form_.messages[0].text, "Cannot open file " + SettingsFile() + ".");
  EXPECT_EQ(form_.messages[0].caption, "Ocean");
  EXPECT_EQ(form_.messages[0].icon, TMessageIcon::Error);
  // The controls keep their designed states.
  EXPECT_EQ(form_.imageSize.ItemIndex(), -1);
  EXPECT_EQ(form_.interval.Position(), 5);
  EXPECT_TRUE(form_.seqNor.Checked());
  EXPECT_TRUE(form_.soundPanel.Enabled());
  EXPECT_TRUE(form_.soundOn.Checked());
  EXPECT_EQ(form_.a.Text(), "");

  // Without a checked transition OK would refuse to save, and no file would be created.
  form_.boxes[2].SetChecked(true);
  form_.ClickOK();
  // Fields without a control stay zero, so HasSound is 0 in the new file although the panel was
  // shown enabled. The unselected size list gives FitToScreen 0, and the designed interval 5 is
  // saved.
  TSaverSettings expected = ZeroSettings();
  expected.IntervalSeconds = 5;
  expected.Sequential = 1;
  expected.SoundOn = 1;
  expected.Transitions[2] = 1;
  EXPECT_EQ(ReadSettings(), BytesOf(expected));
  EXPECT_TRUE(form_.closed);
}

// A record of designed states in the place of an existing file would erase the saver's
// captions and texts: the file is left alone, and the dialog stays open.
TEST_F(ConfigDialog, AnExistingFileThatCouldNotBeReadIsNeverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool needsNonRoot;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& path) { fs::create_directories(path + "/inner"); }, false},
      {"a link to nowhere", [](const std::string& path) { fs::create_symlink("nowhere.epc", path); }, false},
      {"a file without read permission",
       [](const std::string& path) {
         std::ofstream(path) << "kept";
         fs::permissions(path, fs::perms::none);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits do not stop root, so under root this case would open the file and prove
    // nothing.
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root reads every file
    const std::string path = SettingsFile();
    // Clears what the previous case left, which is the settings file its last OK created. A
    // symbolic link is removed itself and not followed.
    fs::remove_all(path);
    c.make(path);
    // symlink_status looks at the link itself; status would follow it and report a link to nowhere
    // as not found.
    const fs::file_status before = fs::symlink_status(path);
    FakeConfigForm form;
    TCaSaverConfig config(form, 0);
    config.Run();
    ASSERT_EQ(form.messages.size(), 1u);
    EXPECT_EQ(form.messages[0].text, "Cannot open file " + path + ".");

    // Gets OK past the check for transitions, so that the refusal below comes from the unreadable
    // file.
    form.boxes[0].SetChecked(true);
    form.ClickOK();
    ASSERT_EQ(form.messages.size(), 2u);
    EXPECT_EQ(form.messages[1].text, "The settings file " + path + " could not be read and was left as it is.");
    EXPECT_EQ(form.messages[1].icon, TMessageIcon::Error);
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(fs::symlink_status(path).type(), before.type());
    // The two entries are the program file and the obstacle itself. A temporary file from an
    // abandoned save would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.File("")), {}), 2) << "a file was left behind";

    // Once the obstacle is gone, the file is missing and OK creates it.
    fs::remove_all(path);
    // The dialog must look at the path again on each OK and not go by the failure it met when it
    // opened.
    form.ClickOK();
    EXPECT_EQ(ReadSettings().size(), sizeof(TSaverSettings));
    EXPECT_TRUE(form.closed);
  }
}

// The settings file is named after the program's name as the shell shows it; on this
// system that is the file's own name, extension and all.
TEST_F(ConfigDialog, TheSettingsFileIsNamedAfterTheShownProgramName) {
  struct Case {
    const char* program;
    const char* settings;
  };
  // Just the part from the last dot on is replaced: My.Saver gives My.epc, My.Saver.scr gives
  // My.Saver.epc.
  for (const Case c : {Case{"My.Saver", "My.epc"}, Case{"My.Saver.scr", "My.Saver.epc"}, Case{"Ocean", "Ocean.epc"}}) {
    SCOPED_TRACE(c.program);
    StartAs(c.program);
    TSaverSettings s = BusyRecord();
    // Stores the file's own name in the record, so the text shown in b tells which file was read.
    // My.epc is still in the folder during the later cases, so the absence of a message alone
    // would not prove it.
    SetFixedText(s.AuthorCompany, c.settings);
    dir_.Write(c.settings, BytesOf(s));
    FakeConfigForm form;
    TCaSaverConfig config(form, 0);
    EXPECT_TRUE(form.messages.empty());
    EXPECT_EQ(form.b.Text(), c.settings);
  }
  // The shown name with a dot loses what follows the dot; that file is missing here.
  StartAs("Night.Sky");
  FakeConfigForm form;
  TCaSaverConfig config(form, 0);
  ASSERT_EQ(form.messages.size(), 1u);
  EXPECT_EQ(form.messages[0].text, "Cannot open file " + dir_.File("Night.epc") + ".");
  EXPECT_EQ(form.messages[0].caption, "Night");
}

TEST_F(ConfigDialog, AFailedWriteKeepsTheDialogOpenAndOKTriesAgain) {
  const std::string folder = dir_.File("savers");
  fs::create_directories(folder);
  dir_.Write("savers/Ocean", {});
  const TSaverSettings s = BusyRecord();
  dir_.Write("savers/Ocean.epc", BytesOf(s));
  // The program sits in a subfolder here, so that its folder can be removed without taking away
  // the fixture's own.
  SetCommandLine({folder + "/Ocean"});
  Open();
  ASSERT_TRUE(form_.messages.empty());

  fs::remove_all(folder);  // the folder went away while the dialog was open
  // Changed before the failing save, so that the second OK shows whether the edit survived the
  // failure.
  form_.interval.SetPosition(33);
  form_.ClickOK();
  ASSERT_EQ(form_.messages.size(), 1u);
  EXPECT_EQ(form_.messages[0].text, "Cannot create file " + folder + "/Ocean.epc.");
  EXPECT_EQ(form_.messages[0].caption, "Ocean");
  EXPECT_EQ(form_.messages[0].icon, TMessageIcon::Error);
  EXPECT_FALSE(form_.closed);

  // The folder comes back empty, so the texts and other fields without changes must come from the
  // record the dialog read at the start. This also differs from an unreadable file: the record was
  // loaded once, so creating the file anew is allowed.
  fs::create_directories(folder);
  form_.ClickOK();
  TSaverSettings expected = s;
  expected.IntervalSeconds = 33;
  EXPECT_EQ(TempDir::Read(folder + "/Ocean.epc"), BytesOf(expected));
  EXPECT_TRUE(form_.closed);
}

TEST_F(ConfigDialog, CancelAndTheCloseBoxWriteNothing) {
  // Runs both ways of closing through pointers to member functions, each on its own form and
  // freshly written file.
  for (const auto close : {&FakeConfigForm::ClickCancel, &FakeConfigForm::CloseBox}) {
    const TSaverSettings s = BusyRecord();
    WriteSettings(s);
    FakeConfigForm form;
    TCaSaverConfig config(form, 0);
    config.Run();
    // Edits are made before closing, since a dialog that wrongly saved without them would put back
    // the same bytes and go unnoticed.
    form.imageSize.SetItemIndex(0);
    form.boxes[1].SetChecked(true);
    (form.*close)();
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(ReadSettings(), BytesOf(s));
  }
}

TEST_F(ConfigDialog, TheOwnerIsDisabledWhileOpenAndBroughtBackOnEveryClose) {
  struct Case {
    const char* name;
    TWindowHandle owner;
    void (FakeConfigForm::*close)();
    std::vector<std::string> callsWhenClosed;
  };
  // The calls are compared as a complete list, so their order counts: the owner is enabled again
  // before it is brought to the foreground, and a repeated call fails too. Handle 0 means no owner
  // and must cause no call.
  const Case cases[] = {
      {"OK", 4711, &FakeConfigForm::ClickOK, {"enable 4711 0", "enable 4711 1", "foreground 4711"}},
      {"Cancel", 4711, &FakeConfigForm::ClickCancel, {"enable 4711 0", "enable 4711 1", "foreground 4711"}},
      {"close box", 4711, &FakeConfigForm::CloseBox, {"enable 4711 0", "enable 4711 1", "foreground 4711"}},
      {"no owner", 0, &FakeConfigForm::ClickOK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(BusyRecord());
    FakeConfigForm form;
    TCaSaverConfig config(form, c.owner);
    EXPECT_TRUE(form.windowCalls.empty()) << "nothing happens before the window is created";
    config.Run();
    EXPECT_EQ(form.params.WndParent, c.owner);
    // At this point the one call is the disabling of the owner; the other two may come only with
    // the close.
    EXPECT_EQ(form.windowCalls.size(), c.owner ? 1u : 0u);
    (form.*c.close)();
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(form.windowCalls, c.callsWhenClosed);
  }
}

}  // namespace
