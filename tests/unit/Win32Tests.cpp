// The Win32 backend under Windows or Wine: x87 precision, DIB sections and GDI text,
// files with the system's share modes, the shell's display names, the program's name,
// what the saver window tells its form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "TempDir.h"
#include "engine/CbScreenSaver.h"
#include "graphics/Bitmap.h"
#include "headless/Headless.h"
#include "interfaces/Application.h"
#include "interfaces/FileSystem.h"
#include "interfaces/Shell.h"
#include "rtl/CommandLine.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"
#include "util/CaUtils.h"
#include "win32/FpuPrecision.h"
#include "win32/GdiTextEngine.h"
#include "win32/Win32SaverWindow.h"

namespace {

// ---------------------------------------------------------------------------------------
// Extended precision

static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the x87 80-bit type");
static_assert(LDBL_MANT_DIG == 64);

// Sets the x87 precision for the scope, then goes back to extended.
class PrecisionScope {
 public:
  explicit PrecisionScope(X87Precision precision) { SetX87Precision(precision); }
  ~PrecisionScope() { UseExtendedPrecision(); }
};

// A picture that records where the engine draws it.
class MeasuredPicture : public TGraphic {
 public:
  MeasuredPicture(int32_t w, int32_t h) : w_(w), h_(h) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  TRect Drawn;

 protected:
  void DrawInto(TCanvas&, const TRect& dest) override { Drawn = dest; }

 private:
  int32_t w_, h_;
};

class OnePictureSaver : public TCbScreenSaver {
 public:
  OnePictureSaver(TCanvas* canvas, const TRect& r, const TSaverSettings& s, MeasuredPicture* picture)
      : TCbScreenSaver(canvas, r, s, false), picture_(picture) {}

 protected:
  TGraphic* GetGraphic(int32_t) override { return picture_; }
  std::string GetSoundFileName() override { return {}; }

 private:
  MeasuredPicture* picture_;
};

// Where the engine puts a picture fitted to the screen, as one real tick computes it.
TRect FittedPlace(int32_t screenW, int32_t screenH, int32_t pictureW, int32_t pictureH) {
  HeadlessSession session(screenW, screenH, &PlatformTextEngine());
  TBitmap window;
  window.SetSize(screenW, screenH);
  TSaverSettings settings = ZeroSettings();
  settings.ImageCount = 1;
  settings.Sequential = 1;
  settings.FitToScreen = 1;
  MeasuredPicture picture(pictureW, pictureH);
  auto saver = std::make_unique<OnePictureSaver>(&window.Canvas(), Rect(0, 0, screenW, screenH), settings, &picture);
  saver->Start();
  session.timers.FireEnabled();
  TCbScreenSaver::Stop(std::move(saver));
  return picture.Drawn;
}

TEST(Win32Precision, ProgramsStartWithSixtyFourBitSignificands) {
  EXPECT_EQ(CurrentX87Precision(), X87Precision::Extended);
}

// 300 * (65/312) is 62.5 exactly; the double nearest 65/312 is a little larger, and only a
// 64-bit significand keeps that excess in the product, so that it rounds up to 63. With 53
// bits the product is 62.5 and rounds to the even 62.
TEST(Win32Precision, FittingAPictureRoundsTheExtendedProduct) {
  EXPECT_EQ(FittedPlace(400, 300, 65, 312), Bounds(168, 0, 63, 300));
  {
    PrecisionScope doublePrecision(X87Precision::Double);
    EXPECT_EQ(FittedPlace(400, 300, 65, 312), Bounds(169, 0, 62, 300));
  }
  EXPECT_EQ(CurrentX87Precision(), X87Precision::Extended);
}

TEST(Win32Precision, GdiTextLeavesThePrecisionAlone) {
  TBitmap bitmap;
  bitmap.SetSize(200, 40);
  SetTextEngine(&PlatformTextEngine());
  bitmap.Canvas().TextOut(2, 2, "Precision");
  SetTextEngine(nullptr);
  EXPECT_EQ(CurrentX87Precision(), X87Precision::Extended);
}

// ---------------------------------------------------------------------------------------
// DIB sections and GDI text

constexpr TColor kText = 0x0000FF;  // red
constexpr TColor kBand = clBlue;
constexpr Pixel kUntouched = 0x00FF00;

TFont Font(const char* name, int32_t size, TFontStyles style = 0) {
  TFont f;
  f.Name = name;
  f.Size = size;
  f.Style = style;
  f.Color = kText;
  return f;
}

GdiTextEngine& Gdi() { return static_cast<GdiTextEngine&>(PlatformTextEngine()); }

// A bitmap of the program's pixel memory, filled with a marker colour.
struct Sheet {
  Sheet(int32_t w, int32_t h) {
    bitmap.SetSize(w, h);
    bitmap.Canvas().Brush.SetColor(PixelToColor(kUntouched));
    bitmap.Canvas().FillRect(bitmap.Canvas().ClipRect());
  }
  const PixelSurface& Surface() const { return bitmap.Surface(); }
  Pixel At(int32_t x, int32_t y) const { return Surface().Row(y)[x]; }
  std::vector<Pixel> Pixels() const {
    std::vector<Pixel> all;
    for (int32_t y = 0; y < Surface().Height; ++y) all.insert(all.end(), Surface().Row(y), Surface().Row(y) + Surface().Width);
    return all;
  }
  TBitmap bitmap;
};

// The rectangle around every pixel that is no longer the marker colour.
TRect Touched(const Sheet& s) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < s.Surface().Height; ++y)
    for (int32_t x = 0; x < s.Surface().Width; ++x)
      if ((s.At(x, y) & 0xFFFFFF) != kUntouched) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
  return r;
}

int32_t CountOf(const Sheet& s, Pixel p) {
  const std::vector<Pixel> all = s.Pixels();
  return static_cast<int32_t>(std::count_if(all.begin(), all.end(), [p](Pixel q) { return (q & 0xFFFFFF) == p; }));
}

TEST(Win32Bitmap, PixelMemoryIsADibSectionThatStartsWhite) {
  TBitmap bitmap;
  bitmap.SetSize(7, 3);
  const PixelSurface& s = bitmap.Surface();
  EXPECT_NE(s.Native, nullptr);
  EXPECT_EQ(s.Stride, 7);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(s.Row(y)[x], ColorToPixel(clWhite));
}

TEST(Win32Text, TheBandIsTextWidthByLineHeightInTheBackgroundColour) {
  SetTextEngine(&Gdi());
  for (const char* face : {"Arial", "MS Sans Serif"}) {
    SCOPED_TRACE(face);
    Sheet s(240, 60);
    TCanvas& c = s.bitmap.Canvas();
    c.Font = Font(face, 12);
    c.Brush.SetColor(kBand);
    const TRect band = Bounds(9, 7, c.TextWidth("Wave, jig"), c.TextHeight("Wave, jig"));
    c.TextOut(band.Left, band.Top, "Wave, jig");
    EXPECT_EQ(Touched(s), band);
    EXPECT_GT(CountOf(s, ColorToPixel(kBand)), band.Width() * band.Height() / 2);
    EXPECT_GT(CountOf(s, ColorToPixel(kText)), 20);
  }
  SetTextEngine(nullptr);
}

TEST(Win32Text, SizeIsPointsAtNinetySixPixelsPerInchAndStylesReachTheFont) {
  int32_t previous = 0;
  for (int32_t size : {8, 10, 12, 24, 48}) {
    SCOPED_TRACE(size);
    const int32_t em = (size * 96 + 36) / 72;
    const int32_t height = Gdi().TextHeight(Font("Arial", size));
    // Arial's line is 1.15 em: more than the em, at most a quarter more plus rounding.
    EXPECT_GT(height, em);
    EXPECT_LE(height, em + em / 4 + 2);
    EXPECT_GT(height, previous);
    previous = height;
  }
  const std::string text = "Hamburgefonstiv";
  EXPECT_GT(Gdi().TextWidth(Font("Arial", 12, fsBold), text), Gdi().TextWidth(Font("Arial", 12), text));
  // Underline and strike-out are lines through the whole band in the text colour.
  auto fullRows = [&](TFontStyles style) {
    Sheet s(Gdi().TextWidth(Font("Arial", 16, style), text), Gdi().TextHeight(Font("Arial", 16, style)));
    Gdi().TextOut(s.Surface(), s.Surface().Bounds(), 0, 0, text, Font("Arial", 16, style), kBand);
    int32_t rows = 0;
    for (int32_t y = 0; y < s.Surface().Height; ++y) {
      bool full = true;
      for (int32_t x = 0; x < s.Surface().Width; ++x) full &= (s.At(x, y) & 0xFFFFFF) == ColorToPixel(kText);
      rows += full;
    }
    return rows;
  };
  EXPECT_EQ(fullRows(0), 0);
  EXPECT_GT(fullRows(fsUnderline), 0);
  EXPECT_GT(fullRows(fsStrikeOut), 0);
  EXPECT_EQ(fullRows(fsUnderline | fsStrikeOut), fullRows(fsUnderline) + fullRows(fsStrikeOut));
}

TEST(Win32Text, NothingIsDrawnOutsideTheClipRectangle) {
  const TFont font = Font("Arial", 20, fsBold);
  const struct {
    int32_t x, y;
    TRect clip;
  } cases[] = {{-8, -5, Rect(0, 0, 80, 30)}, {10, 4, Rect(20, 8, 50, 20)}, {5, 0, Rect(0, 0, 0, 0)}, {60, 20, Rect(0, 0, 80, 30)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Sheet s(80, 30);
    Gdi().TextOut(s.Surface(), c.clip, c.x, c.y, "Clip W", font, kBand);
    const TRect visible = Intersect(c.clip, s.Surface().Bounds());
    const TRect band = Intersect(Bounds(c.x, c.y, Gdi().TextWidth(font, "Clip W"), Gdi().TextHeight(font)), visible);
    if (band.IsEmpty()) {
      EXPECT_EQ(CountOf(s, kUntouched), 80 * 30);
      continue;
    }
    // The whole band is painted; glyphs may overhang it (bold, italic), but never the clip.
    const TRect touched = Touched(s);
    EXPECT_EQ(Intersect(touched, band), band);
    EXPECT_EQ(Intersect(touched, visible), touched);
  }
}

// Memory without a DIB section behind it is drawn through a temporary one, with the same result.
TEST(Win32Text, PlainMemoryGetsTheSamePixelsAsADibSection) {
  const TFont font = Font("Arial", 14, fsItalic);
  Sheet dib(90, 30);
  const TRect clip = Rect(3, 2, 80, 27);
  Gdi().TextOut(dib.Surface(), clip, 6, 4, "Ocean", font, kBand);
  std::vector<Pixel> plain(90 * 30, kUntouched);
  const PixelSurface surface{plain.data(), 90, 30, 90};
  Gdi().TextOut(surface, clip, 6, 4, "Ocean", font, kBand);
  const std::vector<Pixel> expected = dib.Pixels();
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i] & 0xFFFFFF, expected[i] & 0xFFFFFF) << i;
}

TEST(Win32Text, FacesAreChosenByName) {
  // Wine has its own "MS Sans Serif"; for "Arial" it takes the metric-compatible face
  // that the system's font configuration names.
  EXPECT_EQ(Gdi().FaceName(Font("MS Sans Serif", 8)), "MS Sans Serif");
  const std::string arial = Gdi().FaceName(Font("Arial", 8));
  EXPECT_TRUE(arial == "Arial" || arial == "Liberation Sans") << arial;
  EXPECT_NE(Gdi().TextWidth(Font("Arial", 8), "Hamburgefonstiv"),
            Gdi().TextWidth(Font("MS Sans Serif", 8), "Hamburgefonstiv"));
}

// ---------------------------------------------------------------------------------------
// Files

TEST(Win32Files, ReadingHonoursTheShareModes) {
  TempDir dir;
  const std::string file = dir.Write("data.epi", {1, 2, 3});
  EXPECT_EQ(ReadWholeFile(file, ShareMode::DenyWrite), (std::vector<uint8_t>{1, 2, 3}));
  {
    std::ifstream reader(file, std::ios::binary);  // another reader, sharing read and write
    EXPECT_EQ(ReadWholeFile(file, ShareMode::DenyWrite).size(), 3u);
    EXPECT_THROW(ReadWholeFile(file, ShareMode::Exclusive), EFOpenError);
  }
  {
    std::ofstream writer(file, std::ios::binary | std::ios::app);  // a writer
    EXPECT_THROW(ReadWholeFile(file, ShareMode::DenyWrite), EFOpenError);
  }
  EXPECT_EQ(ReadWholeFile(file, ShareMode::Exclusive).size(), 3u);
  try {
    ReadWholeFile(dir.File("missing.epc"), ShareMode::DenyWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.File("missing.epc"));
  }
  EXPECT_THROW(ReadWholeFile(dir.File(""), ShareMode::DenyWrite), EFOpenError);  // the folder
}

TEST(Win32Files, ReplacingLeavesOnlyTheNewFile) {
  TempDir dir;
  const std::string file = dir.File("Blue.epc");
  const std::vector<uint8_t> first(70000, 7), second{9, 8};
  WriteFileReplacing(file, first);
  EXPECT_EQ(TempDir::Read(file), first);
  WriteFileReplacing(file, second);
  EXPECT_EQ(TempDir::Read(file), second);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(ExtractFilePath(file))) ++files;
  EXPECT_EQ(files, 1u);
  try {
    WriteFileReplacing(dir.File("no\\such\\folder.epc"), second);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.File("no\\such\\folder.epc"));
  }
}

TEST(Win32Files, FileExistsIsForFilesOnly) {
  TempDir dir;
  EXPECT_TRUE(FileExists(dir.Write("a.epi", {1})));
  EXPECT_FALSE(FileExists(dir.File("b.epi")));
  EXPECT_FALSE(FileExists(ExtractFilePath(dir.File("a.epi"))));
}

TEST(Win32Program, ExeNameIsTheModuleUnlessStartedByAPath) {
  const auto moduleCase = [] {
    const std::string name = ApplicationExeName();
    EXPECT_EQ(LowerCase(ExtractFileName(name)), "win32_tests.exe");
    EXPECT_EQ(name.substr(1, 2), ":\\");
    EXPECT_TRUE(FileExists(name));
  };
  SetCommandLine({});
  moduleCase();
  SetCommandLine({"win32_tests", "/s"});  // a bare name, as typed at a prompt
  moduleCase();
  SetCommandLine({"C:\\Savers\\Ocean.scr", "/s"});
  EXPECT_EQ(ApplicationExeName(), "C:\\Savers\\Ocean.scr");
  SetCommandLine({"C:\\Savers\\..\\Savers\\Ocean", "/s"});
  EXPECT_EQ(ApplicationExeName(), "C:\\Savers\\Ocean");
  SetCommandLine({});
}

// ---------------------------------------------------------------------------------------
// The shell's display names and the Explorer setting that hides extensions

// Sets HideFileExt for the test's length through the system's reg tool and puts the
// user's own setting back afterwards.
class HideFileExt {
 public:
  explicit HideFileExt(bool hide) : previous_(Query()) { Set(hide ? "1" : "0"); }
  ~HideFileExt() {
    if (previous_.empty())
      Run("reg delete " + kKey + " /v HideFileExt /f");
    else
      Set(previous_);
  }

 private:
  static inline const std::string kKey = "\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\"";
  static int Run(const std::string& command) { return std::system((command + " >NUL 2>&1").c_str()); }
  static void Set(const std::string& value) {
    ASSERT_EQ(Run("reg add " + kKey + " /v HideFileExt /t REG_DWORD /d " + value + " /f"), 0);
  }
  // The current value as a decimal number, empty when there is none.
  static std::string Query() {
    std::string out;
    if (FILE* pipe = _popen(("reg query " + kKey + " /v HideFileExt 2>NUL").c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, pipe)) out += line;
      _pclose(pipe);
    }
    const size_t hex = out.find("0x");
    return hex == std::string::npos ? "" : std::to_string(std::stoul(out.substr(hex), nullptr, 16));
  }
  std::string previous_;
};

TEST(Win32Shell, DisplayNamesWithExtensionsShownAndHidden) {
  TempDir dir;
  const std::string blue = dir.Write("Blue.scr", {1});
  const std::string dotted = dir.Write("My.Saver.scr", {1});
  const std::string folder = ExtractFilePath(blue);
  EXPECT_EQ(ShellDisplayName(dir.File("Gone.scr")), std::nullopt);
  {
    HideFileExt shown(false);
    EXPECT_EQ(ShellDisplayName(blue), "Blue.scr");
    EXPECT_EQ(ChangeFileExt(GetDisplayPath(blue), ".epc"), folder + "Blue.epc");
    EXPECT_EQ(ChangeFileExt(GetDisplayPath(dotted), ".epc"), folder + "My.Saver.epc");
  }
  {
    HideFileExt hidden(true);
    EXPECT_EQ(ShellDisplayName(blue), "Blue");
    EXPECT_EQ(GetDisplayPath(blue), folder + "Blue");
    EXPECT_EQ(ChangeFileExt(GetDisplayPath(blue), ".epc"), folder + "Blue.epc");
    EXPECT_EQ(ChangeFileExt(GetDisplayPath(dotted), ".epc"), folder + "My.epc");
  }
}

// ---------------------------------------------------------------------------------------
// What the saver window tells its form

struct CountedEvents : SaverWindowEvents {
  void FormActivate() override { ++activations; }
  void FormKeyDown() override { ++keys; }
  void FormMouseMove() override { ++moves; }
  void CloseMessage() override { ++closes; }
  int activations = 0, keys = 0, moves = 0, closes = 0;
};

// Each message that the form hears of: activation, a key, a mouse move.
void SendActivationAndInput(HWND window) {
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
  SendMessageA(window, WM_KEYDOWN, 'A', 1);
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
}

BOOL CALLBACK FindSaverWindow(HWND window, LPARAM result) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "TCaSaverForm") return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

HWND SaverWindowOfThisThread() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSaverWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Dispatches what showing, closing and destroying left in the queue (the quit message
// of Close among it).
void DrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

class Win32SaverWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<Win32SaverWindow>(nullptr, events_);
    window_->SetBounds(0, 0, 64, 48);
    window_->Show();
    DrainMessages();
    handle_ = SaverWindowOfThisThread();
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    DrainMessages();
  }

  CountedEvents events_;
  std::unique_ptr<Win32SaverWindow> window_;
  HWND handle_ = nullptr;
};

TEST_F(Win32SaverWindowTest, AfterCloseNeitherActivationNorInputReachesTheForm) {
  const CountedEvents shown = events_;
  SendActivationAndInput(handle_);
  EXPECT_EQ(events_.activations, shown.activations + 1);
  EXPECT_EQ(events_.keys, shown.keys + 1);
  EXPECT_EQ(events_.moves, shown.moves + 1);

  window_->Close();
  const CountedEvents closed = events_;
  SendActivationAndInput(handle_);
  SendMessageA(handle_, WM_CLOSE, 0, 0);
  EXPECT_EQ(events_.activations, closed.activations);
  EXPECT_EQ(events_.keys, closed.keys);
  EXPECT_EQ(events_.moves, closed.moves);
  EXPECT_EQ(events_.closes, closed.closes);
}

// When the loop ended and the form goes, its window is destroyed; the system may activate
// it on the way (when the active cover of another monitor goes first). Such an
// activation, sent here by a hook as the window gets its destroy message, must not reach
// a form that is being taken apart.
HWND g_activatedWhileDestroyed = nullptr;
int g_activationsSent = 0;

LRESULT CALLBACK ActivateOnDestroy(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message->message == WM_DESTROY && message->hwnd == g_activatedWhileDestroyed) {
    ++g_activationsSent;
    SendActivationAndInput(message->hwnd);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(Win32SaverWindowTest, WhileTheWindowIsDestroyedNeitherActivationNorInputReachesTheForm) {
  g_activatedWhileDestroyed = handle_;
  const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, ActivateOnDestroy, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const CountedEvents shown = events_;
  window_.reset();
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_activationsSent, 1);
  EXPECT_FALSE(IsWindow(handle_));
  EXPECT_EQ(events_.activations, shown.activations);
  EXPECT_EQ(events_.keys, shown.keys);
  EXPECT_EQ(events_.moves, shown.moves);
  EXPECT_EQ(events_.closes, shown.closes);
}

}  // namespace
