// The run modes and the saver form, driven through a window system that records what
// the shell asks of it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <map>
#include <optional>

#include "FakeConfigForm.h"
#include "FakeText.h"
#include "PictureEncoders.h"
#include "SaverSource.h"
#include "TempDir.h"
#include "graphics/Bitmap.h"
#include "headless/Headless.h"
#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"
#include "shell/CaSaverForms.h"
#include "shell/SaverModes.h"
#include "shell/SaverOptions.h"

// Settings mode's form: a form held in memory that remembers the owner it was given.
TCreateParams g_configWindow;
int g_configRuns = 0;

class RecordingConfigForm : public FakeConfigForm {
 public:
  void Run(TConfigFormEvents& events) override {
    FakeConfigForm::Run(events);
    g_configWindow = params;
    ++g_configRuns;
  }
};

std::unique_ptr<TConfigForm> PlatformConfigForm() { return std::make_unique<RecordingConfigForm>(); }

namespace {

// A window whose canvas is a bitmap; it records what was done to it.
class FakeWindow : public SaverWindow {
 public:
  TCanvas& Canvas() override {
    if (pixels.Width() != bounds.Width() || pixels.Height() != bounds.Height()) pixels.SetSize(bounds.Width(), bounds.Height());
    return pixels.Canvas();
  }
  TRect BoundsRect() const override { return bounds; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override { bounds = Bounds(l, t, w, h); }
  void EmbedIn(TWindowHandle host) override { embeddedIn = host; }
  void Close() override { ++closes; }

  TBitmap pixels;
  TRect bounds = Bounds(215, 108, 104, 82);
  TWindowHandle embeddedIn = 0;
  int closes = 0;
};

// Windows 4711 (child of 815) and 4712 (no parent) exist; the foreground window is 99.
class FakeWindowSystem : public WindowSystem {
 public:
  void HideApplicationButton() override { ++hidden; }
  TWindowHandle GetForegroundWindow() override { return 99; }
  TWindowHandle GetParent(TWindowHandle w) override { return w == 4711 ? 815 : 0; }
  std::optional<TRect> GetWindowRect(TWindowHandle w) override {
    if (w == 4711) return Bounds(40, 30, 152, 112);
    return std::nullopt;
  }
  void SetScreenSaverRunning(bool running) override { saverRunning.push_back(running); }
  void ShowCursor(bool show) override { cursorCount += show ? 1 : -1; ++cursorCalls; }
  std::unique_ptr<SaverWindow> CreateSaverWindow(SaverWindowEvents& e) override {
    events = &e;
    auto w = std::make_unique<FakeWindow>();
    window = w.get();
    return w;
  }
  void Run(SaverWindow& main) override {
    ++runs;
    runWindow = static_cast<FakeWindow*>(&main);
    if (onRun) onRun();
  }

  int hidden = 0, runs = 0, cursorCount = 0, cursorCalls = 0;
  std::vector<bool> saverRunning;
  SaverWindowEvents* events = nullptr;
  FakeWindow* window = nullptr;
  FakeWindow* runWindow = nullptr;
  std::function<void()> onRun;
};

class Shell : public ::testing::Test {
 protected:
  Shell() {
    SetWindowSystem(&windows_);
    SaverMode = smConfig;
    ConfigParent = 0;
  }
  ~Shell() override {
    SetWindowSystem(nullptr);
    SetCommandLine({});
    SaverMode = smConfig;
  }

  // A saver of one red picture beside the program dir/Ocean, started with these arguments.
  void Saver(std::vector<std::string> args) {
    RgbImage red{8, 8, std::vector<uint8_t>(8 * 8 * 3, 0)};
    for (size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
    SaverSource source;
    source.settings = ZeroSettings();
    source.settings.ImageCount = 1;
    source.settings.Sequential = 1;
    source.settings.FitToScreen = 1;
    source.settings.Transitions[0] = 1;
    source.pictures = {{"a", EncodeBmp(red), ".bmp", {}}};
    WriteSaverFiles(source, dir_.File("Ocean"));
    args.insert(args.begin(), dir_.File("Ocean"));
    SetCommandLine(std::move(args));
  }

  TempDir dir_;
  FakeText text_;
  HeadlessSession session_{640, 480, &text_};
  FakeWindowSystem windows_;
};

struct ModeCase {
  std::vector<std::string> args;
  TSaverMode mode;
  bool written;  // SaverMode was stored
};

TEST_F(Shell, ModeComesFromTheSecondCharacterOfTheFirstArgument) {
  const ModeCase cases[] = {
      {{}, smConfig, false},          {{"/c"}, smConfig, true},         {{"/C:4711"}, smConfig, true},
      {{"/c", "4711"}, smConfig, true}, {{"/x"}, smConfig, true},       {{"s"}, smConfig, false},
      {{"/s"}, smRun, true},           {{"/S"}, smRun, true},           {{"-s"}, smRun, true},
      {{"/save"}, smRun, true},        {{"/s", "4711"}, smRun, true},   {{"/p", "4711"}, smPreview, true},
      {{"/p:4711"}, smPreview, true},  {{"/a"}, smPassword, true},      {{"/a", "4711"}, smPassword, true},
      {{""}, smConfig, false},         {{"", "/s"}, smConfig, false},   {{"/"}, smConfig, false},
  };
  for (const ModeCase& c : cases) {
    std::vector<std::string> args{"/savers/Ocean"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SetCommandLine(args);
    SaverMode = smPassword;  // a value no case leaves unwritten by accident
    EXPECT_EQ(ParseSaverMode(), c.mode) << args.size() << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(SaverMode, c.written ? c.mode : smPassword) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST_F(Shell, SettingsOwnerIsTheNamedWindowsParentOrTheForegroundWindow) {
  const std::pair<std::vector<std::string>, TWindowHandle> cases[] = {
      {{}, 99},          {{"/c"}, 99},          {{"/c:4711"}, 815}, {{"/C:4711"}, 815},
      {{"/c", "4711"}, 99}, {{"/c:4712"}, 0},   {{"/c4711"}, 0},    {{"/x"}, 99},
      {{"/c:abc"}, 99},  {{"s"}, 99},            {{""}, 99},
  };
  for (const auto& [args, owner] : cases) {
    Saver(args);
    ConfigParent = 12345;
    g_configRuns = 0;
    EXPECT_EQ(SaverMain(), 0);
    EXPECT_EQ(g_configRuns, 1) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(ConfigParent, owner) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(g_configWindow.WndParent, owner);
    EXPECT_EQ(windows_.window, nullptr);  // the dialog is the only window
  }
}

TEST_F(Shell, PreviewWithoutAUsableWindowMakesNoWindow) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"/p"}, {"/p", "0"}, {"/p", "abc"}, {"/p", "4711", "1"}, {"/p:4711"}, {"/p", "4713"}}) {
    Saver(args);
    EXPECT_EQ(SaverMain(), 0);
    EXPECT_EQ(windows_.window, nullptr) << args.back();
    EXPECT_EQ(windows_.runs, 0);
  }
  Saver({"/a", "4711"});
  EXPECT_EQ(SaverMain(), 0);
  EXPECT_EQ(windows_.window, nullptr);
  EXPECT_EQ(windows_.hidden, 7);  // the task-bar style is applied in every mode
}

TEST_F(Shell, PreviewFillsTheHostAndRunsBeforeTheLoop) {
  Saver({"/p", "4711"});
  windows_.onRun = [&] {
    ASSERT_NE(CaSaverForm, nullptr);
    EXPECT_TRUE(CaSaverForm->HasSaver());  // started before the message loop
    EXPECT_EQ(windows_.window->embeddedIn, 4711u);
    EXPECT_EQ(windows_.window->bounds, Rect(0, 0, 152, 112));
    windows_.events->FormKeyDown();  // input changes nothing in a preview
    for (int i = 0; i < 10; ++i) windows_.events->FormMouseMove();
    EXPECT_EQ(windows_.window->closes, 0);
    windows_.events->CloseMessage();
    EXPECT_EQ(windows_.window->closes, 1);
  };
  EXPECT_EQ(SaverMain(), 0);
  EXPECT_EQ(SaverMode, smPreview);
  EXPECT_EQ(windows_.runs, 1);
  EXPECT_EQ(windows_.cursorCalls, 0);
  EXPECT_TRUE(windows_.saverRunning.empty());
}

TEST_F(Shell, FullScreenCoversThePrimaryDisplayAndEndsOnTheFourthMove) {
  Saver({"/s", "4711"});
  windows_.onRun = [&] {
    FakeWindow& w = *windows_.window;
    EXPECT_EQ(w.bounds, Rect(0, 0, 640, 480));
    EXPECT_EQ(windows_.cursorCount, -1);
    EXPECT_EQ(windows_.saverRunning, std::vector<bool>{true});
    windows_.events->FormActivate();
    EXPECT_TRUE(CaSaverForm->HasSaver());
    ASSERT_EQ(session_.timers.FireEnabled(), 1);
    EXPECT_EQ(w.pixels.Surface().Row(240)[320], MakePixel(255, 0, 0));  // the picture, fitted
    windows_.events->FormActivate();  // a second activation starts no second show
    for (int i = 0; i < 3; ++i) windows_.events->FormMouseMove();
    EXPECT_EQ(w.closes, 0);
    windows_.events->FormMouseMove();
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(CaSaverForm->HasSaver());
    windows_.events->FormKeyDown();  // finishing happens once
    windows_.events->FormMouseMove();
    EXPECT_EQ(w.closes, 1);
  };
  EXPECT_EQ(SaverMain(), 0);
  EXPECT_EQ(windows_.saverRunning, (std::vector<bool>{true, false}));
  EXPECT_EQ(windows_.cursorCount, 0);  // hidden once, shown once
  EXPECT_EQ(windows_.cursorCalls, 2);
  EXPECT_EQ(CaSaverForm, nullptr);
}

TEST_F(Shell, AnyKeyEndsFullScreenEvenBeforeTheFirstActivation) {
  Saver({"/s"});
  windows_.onRun = [&] {
    windows_.events->FormKeyDown();
    EXPECT_EQ(windows_.window->closes, 1);
    windows_.events->FormKeyDown();
    EXPECT_EQ(windows_.window->closes, 1);
  };
  EXPECT_EQ(SaverMain(), 0);
}

// The window may become active again while it winds down (destroying the cover of
// another monitor activates it): once finished, an activation starts no show, whether
// one ran before or not.
TEST_F(Shell, AnActivationAfterTheFinishStartsNoShow) {
  for (const bool shownBefore : {true, false}) {
    SCOPED_TRACE(shownBefore ? "a show ran" : "no show yet");
    Saver({"/s"});
    windows_.onRun = [&] {
      if (shownBefore) windows_.events->FormActivate();
      windows_.events->FormKeyDown();
      windows_.events->FormActivate();
      EXPECT_FALSE(CaSaverForm->HasSaver());
      EXPECT_EQ(session_.timers.FireEnabled(), 0);
    };
    EXPECT_EQ(SaverMain(), 0);
  }
}

#ifndef _WIN32
// A file that exists but cannot be read (a FIFO, which must not block the open): the
// window stays black and still ends on a key.
TEST_F(Shell, AnUnreadableSaverStillEndsOnAKey) {
  Saver({"/s"});
  std::filesystem::remove(dir_.File("Ocean.epc"));
  ASSERT_EQ(::mkfifo(dir_.File("Ocean.epc").c_str(), 0600), 0);
  windows_.onRun = [&] {
    windows_.events->FormActivate();
    EXPECT_FALSE(CaSaverForm->HasSaver());
    windows_.events->FormKeyDown();
    EXPECT_EQ(windows_.window->closes, 1);
  };
  EXPECT_EQ(SaverMain(), 0);
  EXPECT_EQ(windows_.runs, 1);
}
#endif

struct OptionCase {
  std::vector<std::string> args;  // after the program's path
  double effectSeconds;
  std::vector<std::string> left;  // for the run modes, after the program's path
  std::string program = "/savers/Ocean";  // whose files are shown
};

TEST(SaverOptions, OptionsAreTakenOutWhereverTheyStand) {
  const OptionCase cases[] = {
      {{"--effect-seconds", "2", "/s"}, 2, {"/s"}},
      {{"/s", "--effect-seconds", "0"}, 0, {"/s"}},
      {{"--effect-seconds=60", "/s"}, 60, {"/s"}},
      {{"/p", "--effect-seconds=0.25", "4711"}, 0.25, {"/p", "4711"}},
      {{"/s", "--effect-secondsx", "5"}, 0, {"/s", "--effect-secondsx", "5"}},  // no option of ours
      {{"/c"}, 0, {"/c"}},
      // A host's command starts slidesaver itself and names the saver.
      {{"--saver", "/home/me/savers/Demo", "/s"}, 0, {"/s"}, "/home/me/savers/Demo"},
      {{"/s", "--effect-seconds", "2.5", "--saver=/my savers/Demo"}, 2.5, {"/s"}, "/my savers/Demo"},
      {{"--saver", "Demo", "/c"}, 0, {"/c"}, "./Demo"},  // beside us, not on the search path
  };
  for (const OptionCase& c : cases) {
    std::vector<std::string> args{"/savers/Ocean"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TakenArguments taken = TakeSaverOptions(args);
    EXPECT_EQ(taken.refusal, "") << c.args[0];
    EXPECT_EQ(taken.options.effectSeconds, c.effectSeconds) << c.args[0];
    std::vector<std::string> left{c.program};
    left.insert(left.end(), c.left.begin(), c.left.end());
    EXPECT_EQ(taken.args, left);
  }
}

// Values that the pacing could not turn into a duration, that mean nothing, or that name
// no saver are refused in one line that names the option and what it takes.
TEST(SaverOptions, ValuesAnOptionDoesNotTakeAreRefused) {
  const std::string seconds = "--effect-seconds takes a number of seconds from 0 to 60";
  const std::string saver = "--saver takes the path of a saver without its extension (dir/Ocean)";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--effect-seconds", "60.5", "/s"}, seconds}, {{"--effect-seconds", "inf"}, seconds},
      {{"--effect-seconds", "nan"}, seconds},        {{"--effect-seconds", "-1"}, seconds},
      {{"--effect-seconds", "abc"}, seconds},        {{"--effect-seconds", ""}, seconds},
      {{"--effect-seconds", "1e999"}, seconds},      {{"--effect-seconds", "0x10"}, seconds},
      {{"--effect-seconds", " 2"}, seconds},         {{"--effect-seconds", "2s"}, seconds},
      {{"--effect-seconds=inf", "/s"}, seconds},     {{"--effect-seconds="}, seconds},
      {{"/s", "--effect-seconds"}, seconds},  // the value is missing
      {{"--saver", "", "/s"}, saver},                {{"--saver="}, saver},
      {{"/s", "--saver"}, saver},
  };
  for (const auto& [c, expected] : cases) {
    std::vector<std::string> args{"/savers/Ocean"};
    args.insert(args.end(), c.begin(), c.end());
    const std::string refusal = TakeSaverOptions(args).refusal;
    EXPECT_NE(refusal.find(expected), std::string::npos) << c[0] << " " << c.back() << ": " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
  }
}

}  // namespace
