// The settings dialog on the system's windows under Windows or Wine: where its controls
// stand and how they look, what they keep, the keys, and the dialog's logic driven
// through the real form (the file written on OK and on nothing else, "Oops!", the error
// report, the owner window, a settings file that cannot be read).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The project's headers before the system's, which rename MessageBox by macro.
#include "ConfigFormLabels.h"
#include "SettingsRecords.h"
#include "TempDir.h"
#include "data/SaverSettings.h"
#include "rtl/CommandLine.h"
#include "shell/CaSaverConfigs.h"
#include "interfaces/Windowing.h"
#include "win32/Win32ConfigDialog.h"
#include "win32/Win32Platform.h"
#include "Win32UiScript.h"

#include <commctrl.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A copyright line beyond ASCII, as the system's ANSI code page shows it.
constexpr const char* kCopyright = "\xA9 2026 Example";

// Gives the window's rectangle in its parent's client coordinates. A RECT is laid out as two
// POINTs, so MapWindowPoints converts both corners in one call with a count of 2.
RECT RectInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Reads the colour back out of the brush object. If GetObjectA fails, as it does for a null
// handle, the zeroed structure makes the answer 0, which is black.
COLORREF BrushColour(HBRUSH brush) {
  LOGBRUSH logBrush{};
  GetObjectA(brush, sizeof logBrush, &logBrush);
  return logBrush.lbColor;
}

// The brush and text colour a container gives its child.
std::pair<COLORREF, COLORREF> ColoursOf(HWND control, UINT message) {
  const HDC dc = GetDC(control);
  // The parent answers a WM_CTLCOLOR message in two ways: it returns the background brush and sets
  // the text colour on the device context it was handed. The text colour must therefore be read
  // from that same context, after the message and before the release.
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(GetParent(control), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  const COLORREF text = GetTextColor(dc);
  ReleaseDC(control, dc);
  return {BrushColour(brush), text};
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// GetWindowLongA returns a signed LONG; the cast makes it the unsigned type of the WS_ constants
// for the bit tests.
DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

// ---------------------------------------------------------------------------------------
// The form on its own

class Win32ConfigFormTest : public ::testing::Test {
 protected:
  // A wrong name is recorded as a failure here, but the null handle is still returned, because a
  // function with a result cannot use ASSERT. Tests that go on to use the handle in a loop assert
  // on it again.
  HWND H(const char* name) const {
    const HWND h = form_.ComponentHandle(name);
    EXPECT_NE(h, nullptr) << name;
    return h;
  }
  // Expected places and sizes are written in design pixels and go through the form's own scaling,
  // so the tests compare like with like whatever factor the form uses.
  int S(int pixels) const { return form_.Scale(pixels); }
  // googletest builds a new fixture object for each test, so every test starts from an untouched
  // form. No owner is passed and this fixture creates no Win32Platform, which is why the form is
  // expected to have no owner window.
  Win32ConfigForm form_{nullptr};
};

TEST_F(Win32ConfigFormTest, TheWindowIsAFixedDialogOfItsSizeInTheMiddleOfTheScreen) {
  char caption[64] = {};
  GetWindowTextA(form_.Handle(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Screen Saver Settings");
  // The client area is measured, not the whole window, as the frame's thickness depends on the
  // system's theme. A client rectangle starts at 0,0, so right and bottom are its width and
  // height.
  RECT client;
  GetClientRect(form_.Handle(), &client);
  EXPECT_EQ(client.right, S(636));
  EXPECT_EQ(client.bottom, S(374));
  const DWORD style = StyleOf(form_.Handle());
  EXPECT_TRUE(style & WS_SYSMENU) << "close box";
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
  RECT frame;
  GetWindowRect(form_.Handle(), &frame);
  // Both midpoints are halved in whole numbers, so an odd width can shift the result by a pixel: a
  // window from 0 to 101 has its middle at 50, not 50.5.
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // GetSysColorBrush hands out the system's shared brush for a colour, so the handles themselves
  // can be compared.
  EXPECT_EQ(GetClassLongPtrA(form_.Handle(), GCLP_HBRBACKGROUND),
            reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(GetWindow(form_.Handle(), GW_OWNER), nullptr);
}

TEST_F(Win32ConfigFormTest, ControlsStandAtTheirPlacesAndAreOfTheirKinds) {
  // One row for each control to check. A null parent stands for the form itself, and x and y count
  // from the parent's client corner, as RectInParent gives them.
  struct Place {
    const char* name;
    const char* parent;
    int x, y, w, h;
    const char* windowClass;
    DWORD type;  // the style bits that make the kind
  };
  const Place places[] = {
      {"Panel3", nullptr, 8, 16, 621, 45, "TPanel", 0},
      {"Panel11", nullptr, 20, 8, 161, 17, "TPanel", 0},
      {"cboImageSize", "Panel3", 120, 13, 149, 23, "ComboBox", CBS_DROPDOWNLIST},
      {"edtInterval", "Panel3", 392, 12, 29, 23, "Edit", 0},
      {"udInterval", "Panel3", 421, 12, 15, 23, UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_ARROWKEYS},
      {"Panel4", nullptr, 8, 76, 301, 45, "TPanel", 0},
      {"Panel12", nullptr, 20, 68, 277, 17, "TPanel", 0},
      {"rdoSeqNor", "Panel4", 48, 16, 113, 17, "Button", BS_AUTORADIOBUTTON},
      {"rdoSeqRnd", "Panel4", 168, 16, 113, 17, "Button", BS_AUTORADIOBUTTON},
      {"Panel2", nullptr, 8, 128, 621, 105, "TPanel", 0},
      {"CheckBox1", "Panel2", 8, 8, 97, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox6", "Panel2", 132, 32, 109, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox8", "Panel2", 132, 80, 117, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox11", "Panel2", 256, 56, 97, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox15", "Panel2", 380, 56, 105, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox16", "Panel2", 380, 80, 105, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox17", "Panel2", 508, 8, 97, 17, "Button", BS_AUTOCHECKBOX},
      {"CheckBox20", "Panel2", 508, 80, 97, 17, "Button", BS_AUTOCHECKBOX},
      {"pnlSound", nullptr, 312, 76, 317, 45, "TPanel", 0},
      {"Panel6", nullptr, 324, 68, 293, 17, "TPanel", 0},
      {"rdoSoundOn", "pnlSound", 52, 16, 65, 17, "Button", BS_AUTORADIOBUTTON},
      {"rdoSoundOff", "pnlSound", 168, 16, 73, 17, "Button", BS_AUTORADIOBUTTON},
      {"Panel1", nullptr, 8, 240, 621, 97, "TPanel", 0},
      {"edtA", "Panel1", 112, 8, 501, 23, "Edit", ES_READONLY},
      {"edtB", "Panel1", 112, 36, 501, 23, "Edit", ES_READONLY},
      {"edtC", "Panel1", 112, 64, 501, 23, "Edit", ES_READONLY},
      {"btnOK", nullptr, 472, 344, 75, 25, "Button", BS_DEFPUSHBUTTON},
      {"btnCancel", nullptr, 552, 344, 75, 25, "Button", BS_PUSHBUTTON},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const HWND control = H(p.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), p.parent ? H(p.parent) : form_.Handle());
    const RECT r = RectInParent(control);
    EXPECT_EQ(r.left, S(p.x));
    EXPECT_EQ(r.top, S(p.y));
    EXPECT_EQ(r.right - r.left, S(p.w));
    EXPECT_EQ(r.bottom - r.top, S(p.h));
    // Window class names ignore case in Windows, so the comparison does too.
    EXPECT_EQ(lstrcmpiA(ClassOf(control).c_str(), p.windowClass), 0) << ClassOf(control);
    // Button kinds are numbers in the low four bits, not flags, so they are compared whole.
    // BS_AUTORADIOBUTTON is 9 and BS_DEFPUSHBUTTON is 1: a plain bit test would take a radio
    // button for the default push button, as 9 & 1 is 1. For the other classes the listed bits are
    // real flags and need only be present; a type of 0 asks for nothing.
    if (ClassOf(control) == "Button") EXPECT_EQ(StyleOf(control) & BS_TYPEMASK, p.type);
    else EXPECT_EQ(StyleOf(control) & p.type, p.type);
  }
  // The ids matter for the keyboard: Windows' dialog key handling reports Esc as a command with
  // the id IDCANCEL, and falls back to IDOK for Enter.
  EXPECT_EQ(GetDlgCtrlID(H("btnOK")), IDOK);
  EXPECT_EQ(GetDlgCtrlID(H("btnCancel")), IDCANCEL);

  const HWND upDown = H("udInterval");
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), H("edtInterval"));
  // UDM_GETRANGE32 writes the limits through the two pointers instead of returning them. Without
  // UDS_WRAP the arrows stop at 1 and 60 and do not jump to the other end.
  int lowest = 0, highest = 0;
  SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lowest), reinterpret_cast<LPARAM>(&highest));
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 60);
  EXPECT_FALSE(StyleOf(upDown) & UDS_WRAP);

  const HWND combo = H("cboImageSize");
  // The order of the items carries meaning: the dialog tests below expect index 0 to be saved as
  // FitToScreen 0 and a record that fits to the screen to select index 1. The assertion also keeps
  // CB_GETLBTEXT from being asked for an item that is not there.
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  char item[32] = {};
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Original");
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Fit to screen");

  char text[64] = {};
  GetWindowTextA(H("Panel11"), text, sizeof text);
  EXPECT_STREQ(text, "Size && Intervals");  // drawn with the prefix rule: one ampersand
  GetWindowTextA(H("CheckBox8"), text, sizeof text);
  EXPECT_STREQ(text, "Bias Right Down");
}

// A label is as large as its text in its own font, whatever face stands in for Arial, and
// keeps the edge of its design place that its text lines up at: the right one when it
// stands before the control it names, the left one after it. It stays clear of that
// control and within its panel's bevel.
TEST_F(Win32ConfigFormTest, LabelsShowTheirWholeText) {
  for (const DesignedLabel& l : kConfigFormLabels) {
    SCOPED_TRACE(l.name);
    const HWND label = H(l.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(lstrcmpiA(ClassOf(label).c_str(), "Static"), 0) << ClassOf(label);
    EXPECT_EQ(GetParent(label), H(l.panel));
    const RECT r = RectInParent(label);
    const SIZE text = ui::TextSize(label);
    // The width must match exactly, since a wider label would no longer line its text up at the
    // anchored edge. The height may exceed the text's.
    EXPECT_EQ(r.right - r.left, text.cx);
    EXPECT_GE(r.bottom - r.top, text.cy);
    EXPECT_EQ(r.top, S(l.y));
    const RECT named = RectInParent(H(l.control));
    if (l.anchor == DesignedLabel::kRight) {
      // Position and width are scaled one by one, as rounding the parts can differ from rounding
      // their sum: with rounding to nearest, 10.4 and 10.4 give 20, but 20.8 gives 21.
      EXPECT_EQ(r.right, S(l.x) + S(l.w));
      EXPECT_LT(r.right, named.left);
    } else {
      EXPECT_EQ(r.left, S(l.x));
      EXPECT_GT(r.left, named.right);
    }
    RECT panel;
    GetClientRect(H(l.panel), &panel);
    // Two pixels on either side belong to the panel's outer and inner bevel, one pixel each.
    EXPECT_GE(r.left, 2);
    EXPECT_LE(r.right, panel.right - 2);
  }
}

TEST_F(Win32ConfigFormTest, TheFontIsArialBoldTwelvePixelsHigh) {
  for (const char* name : {"CheckBox1", "edtA", "btnOK", "Label10", "Panel6"}) {
    SCOPED_TRACE(name);
    LOGFONTA font{};
    // WM_GETFONT returns null for a control that was never given a font; GetObjectA then fails and
    // the assertion stops the test before the empty LOGFONTA is compared.
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(H(name), WM_GETFONT, 0, 0)), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, "Arial");
    // A negative lfHeight asks for the height of the characters themselves; a positive one would
    // include the internal leading and give smaller letters.
    EXPECT_EQ(font.lfHeight, -S(12));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
  }
}

// A panel drawn into memory: the lowered outer bevel (shadow on the top and left, light
// on the bottom and right), the raised inner one inside it, and the colour within.
TEST_F(Win32ConfigFormTest, PanelsHaveTheirBevelsAndColoursAndTheReadOnlyBoxesTheirs) {
  for (const char* name : {"Panel3", "Panel11", "pnlSound", "Panel1"}) {
    SCOPED_TRACE(name);
    const HWND panel = H(name);
    RECT r;
    GetClientRect(panel, &r);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, not the new memory context. That context starts with
    // a monochrome bitmap of one pixel, and a bitmap compatible with it would have no colours to
    // check.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // WM_PRINTCLIENT makes the panel paint into the given context, so the test needs neither a
    // visible window nor one that nothing covers.
    SendMessageA(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Samples are taken halfway along each edge, away from the corners where two bevel colours
    // meet. Column 0 is the outer bevel and column 1 the inner; on the right they are r.right - 1
    // and r.right - 2. The point 3,3 already lies inside both.
    EXPECT_EQ(GetPixel(dc, 0, r.bottom / 2), shadow);
    EXPECT_EQ(GetPixel(dc, r.right / 2, 0), shadow);
    EXPECT_EQ(GetPixel(dc, r.right - 1, r.bottom / 2), light);
    EXPECT_EQ(GetPixel(dc, r.right / 2, r.bottom - 1), light);
    EXPECT_EQ(GetPixel(dc, 1, r.bottom / 2), light);
    EXPECT_EQ(GetPixel(dc, r.right - 2, r.bottom / 2), shadow);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(253, 230, 168));
    // A bitmap that is still selected into a device context cannot be deleted, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The message follows Windows' rules, not the control's class alone: a read-only edit box asks
  // its parent with WM_CTLCOLORSTATIC, as do labels, check boxes and radio buttons. An editable
  // box uses WM_CTLCOLOREDIT and a push button WM_CTLCOLORBTN.
  const auto [readOnly, readOnlyText] = ColoursOf(H("edtA"), WM_CTLCOLORSTATIC);
  EXPECT_EQ(readOnly, RGB(209, 243, 139));
  EXPECT_EQ(readOnlyText, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(ColoursOf(H("rdoSeqNor"), WM_CTLCOLORSTATIC).first, RGB(253, 230, 168));
  EXPECT_EQ(ColoursOf(H("Label10"), WM_CTLCOLORSTATIC).first, RGB(253, 230, 168));
  EXPECT_EQ(ColoursOf(H("CheckBox3"), WM_CTLCOLORSTATIC).first, RGB(253, 230, 168));
  EXPECT_EQ(ColoursOf(H("edtInterval"), WM_CTLCOLOREDIT).first, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ColoursOf(H("btnOK"), WM_CTLCOLORBTN).first, GetSysColor(COLOR_BTNFACE));
}

TEST_F(Win32ConfigFormTest, ControlsKeepWhatTheLogicSets) {
  // Designed states.
  EXPECT_EQ(form_.cboImageSize().ItemIndex(), -1);
  EXPECT_EQ(form_.udInterval().Position(), 5);
  EXPECT_TRUE(form_.rdoSeqNor().Checked());
  EXPECT_FALSE(form_.rdoSeqRnd().Checked());
  EXPECT_TRUE(form_.rdoSoundOn().Checked());
  EXPECT_TRUE(form_.pnlSound().Enabled());
  EXPECT_EQ(form_.edtA().Text(), "");
  // The boxes are numbered from 1 to 20 without a gap; the dialog tests rely on CheckBox k
  // standing for Transitions[k - 1].
  for (int k = 1; k <= 20; ++k) {
    auto* box = dynamic_cast<TCheckBox*>(form_.FindComponent("CheckBox" + std::to_string(k)));
    ASSERT_NE(box, nullptr) << k;
    EXPECT_FALSE(box->Checked());
  }
  EXPECT_EQ(form_.FindComponent("CheckBox21"), nullptr);

  auto& edit = dynamic_cast<TEdit&>(*form_.FindComponent("edtInterval"));
  EXPECT_EQ(edit.Text(), "5");
  // A position set by the logic is clamped to 1..60 and shown in the edit box at once: 100 and
  // 0x7FFF become 60, while 0 and -5 become 1.
  const struct {
    int16_t set;
    int16_t shown;
  } positions[] = {{30, 30}, {60, 60}, {1, 1}, {100, 60}, {0, 1}, {-5, 1}, {0x7FFF, 60}};
  for (const auto& p : positions) {
    form_.udInterval().SetPosition(p.set);
    EXPECT_EQ(form_.udInterval().Position(), p.shown) << p.set;
    EXPECT_EQ(edit.Text(), std::to_string(p.shown)) << p.set;
  }
  // Typed into the box: a number in range becomes the position, anything else leaves it.
  const struct {
    const char* typed;
    int16_t position;
  } typed[] = {{"42", 42}, {"99", 42}, {"abc", 42}, {"", 42}, {"7", 7}, {"0", 7}};
  // The rows build on each other. 42 is accepted, then 99, letters and an empty box leave it at
  // 42; 7 replaces it, and 0, below the lowest position, leaves 7. Their order cannot be changed
  // without new expected values.
  for (const auto& t : typed) {
    edit.SetText(t.typed);
    EXPECT_EQ(form_.udInterval().Position(), t.position) << t.typed;
  }

  // Index -1 clears the selection, which is also the state the form is designed with.
  for (int index : {1, 0, -1}) {
    form_.cboImageSize().SetItemIndex(index);
    EXPECT_EQ(form_.cboImageSize().ItemIndex(), index);
  }

  // Windows clears the partner of an automatic radio button on a click, not when the check is set
  // by message, so this checks that SetChecked keeps the pair exclusive itself.
  form_.rdoSeqRnd().SetChecked(true);
  EXPECT_FALSE(form_.rdoSeqNor().Checked());
  form_.rdoSeqRnd().SetChecked(false);  // clearing touches none
  EXPECT_FALSE(form_.rdoSeqNor().Checked());
  form_.rdoSoundOff().SetChecked(true);
  EXPECT_FALSE(form_.rdoSoundOn().Checked());
  EXPECT_FALSE(form_.rdoSeqNor().Checked()) << "another panel's radio buttons are not touched";
  form_.rdoSeqNor().SetChecked(true);
  EXPECT_TRUE(form_.rdoSoundOff().Checked());

  form_.pnlSound().SetEnabled(false);
  EXPECT_FALSE(form_.pnlSound().Enabled());
  // Asks Windows as well, so that the wrapper's answer cannot differ from the state of the real
  // window.
  EXPECT_FALSE(IsWindowEnabled(H("pnlSound")));

  form_.edtB().SetText("Caf\xE9 \xA9 Example");
  EXPECT_EQ(form_.edtB().Text(), "Caf\xE9 \xA9 Example");
}

// ---------------------------------------------------------------------------------------
// The dialog's logic on the real form, with the message loop running

class Win32ConfigDialog : public ::testing::Test {
 public:
  // Public because the case tables call it through a Win32ConfigDialog reference. Each TEST_F body
  // is a class derived from the fixture, and C++ does not let it reach protected members through a
  // reference to the base. For the same reason those cases find the form's window as the parent of
  // Panel1.
  HWND H(const char* name) const { return form_->ComponentHandle(name); }

 protected:
  // Leaves a program file but no settings file. A test that wants one calls WriteSettings before
  // Open, as opening the dialog already reads it.
  void SetUp() override {
    CurrentWindowSystem().HideApplicationButton();
    StartAs("Ocean");
  }
  void TearDown() override { SetCommandLine({}); }

  // The program as it was started: a file in the test's folder. The names are joined as
  // the system's ANSI text, untouched by the C++ library's idea of narrow file names.
  void StartAs(const std::string& programName) {
    program_ = dir_.File("") + programName + ".scr";
    // Creates an empty file and closes it at once; with a share mode of 0 an open handle would
    // keep every other opener out.
    CloseHandle(CreateFileA(program_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // The dialog is never told this path. It has to work it out from the command line: the
    // program's folder and name, with .epc in place of .scr.
    settings_ = dir_.File("") + programName + ".epc";
    SetCommandLine({program_});
  }
  // CREATE_ALWAYS empties a file that is already there, so nothing of an earlier case in the same
  // loop is left behind the new bytes.
  void WriteSettings(const Bytes& bytes) const {
    const HANDLE file = CreateFileA(settings_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  Bytes ReadSettings() const {
    const HANDLE file = CreateFileA(settings_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that is missing or cannot be opened gives an empty vector. Compared with a full
    // record, that fails the test and does not pass unnoticed.
    if (file == INVALID_HANDLE_VALUE) return {};
    Bytes bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
  }
  bool SettingsExist() const { return GetFileAttributesA(settings_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // The dialog as settings mode makes it; the script is armed first, as the error report
  // of FormCreate already needs a user.
  void Open(UiScript& script, TWindowHandle owner = 0) {
    script.Start();
    // The cast is unchecked: it relies on PlatformConfigForm making a Win32ConfigForm in this
    // build. release() hands the ownership over to form_.
    form_.reset(static_cast<Win32ConfigForm*>(PlatformConfigForm().release()));
    // The constructor already loads the file and fills the controls, or reports that it could not;
    // tests look at the result between Open and RunToTheEnd.
    config_ = std::make_unique<TCaSaverConfig>(*form_, owner);
  }
  void RunToTheEnd(UiScript& script) {
    // Run returns when the dialog has closed. A script with steps left means that it closed too
    // early, and a timeout means that a step's condition never came true.
    config_->Run();
    EXPECT_TRUE(script.Finished()) << "the dialog closed before the user was done";
    EXPECT_FALSE(script.TimedOut());
    script.Stop();
  }
  bool Shown() const { return IsWindowVisible(form_->Handle()) != FALSE; }

  Win32Platform platform_;  // the application's window, which settings mode has too
  TempDir dir_;
  std::string program_;
  std::string settings_;
  std::unique_ptr<Win32ConfigForm> form_;
  // Members are destroyed in reverse order, so the logic goes before the form it works on, and the
  // form before the platform.
  std::unique_ptr<TCaSaverConfig> config_;
};

TEST_F(Win32ConfigDialog, TheControlsShowTheFileAndOKWritesWhatTheUserChose) {
  struct Case {
    const char* name;
    std::function<void(Win32ConfigDialog&)> user;
    std::function<void(TSaverSettings&)> expected;
  };
  const Case cases[] = {
      {"nothing changed, Enter", [](Win32ConfigDialog&) { ui::PressKey(VK_RETURN); }, [](TSaverSettings&) {}},
      {"boxes and order clicked, then OK",
       [](Win32ConfigDialog& t) {
         // A click toggles, so the results depend on the record: box 1 starts checked and ends as
         // 0, box 20 starts clear and ends as 1.
         ui::Click(t.H("CheckBox1"));
         ui::Click(t.H("CheckBox20"));
         ui::Click(t.H("rdoSeqRnd"));
         ui::Click(t.H("rdoSoundOn"));
         ui::Click(t.H("btnOK"));
       },
       [](TSaverSettings& s) { s.Transitions[0] = 0, s.Transitions[19] = 1, s.Sequential = 0, s.SoundOn = 1; }},
      {"interval typed, original size chosen, Enter",
       [](Win32ConfigDialog& t) {
         SetWindowTextA(t.H("edtInterval"), "42");
         // CB_SETCURSEL sends the parent no notification, so the new choice reaches the file only
         // if OK reads the combo box itself.
         SendMessageA(t.H("cboImageSize"), CB_SETCURSEL, 0, 0);
         ui::PressKey(VK_RETURN);
       },
       [](TSaverSettings& s) { s.IntervalSeconds = 42, s.FitToScreen = 0; }},
      {"interval up with the arrow key in the box",
       [](Win32ConfigDialog& t) {
         SetFocus(t.H("edtInterval"));
         // With UDS_ARROWKEYS the up-down control takes the arrow keys from its edit box. Two
         // presses lead from the record's 12 to 14.
         ui::PressKey(VK_UP);
         ui::PressKey(VK_UP);
         ui::PressKey(VK_RETURN);
       },
       [](TSaverSettings& s) { s.IntervalSeconds = 14; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSaverSettings before = BusyRecord(kCopyright);
    Bytes file = BytesOf(before);
    file.insert(file.end(), {'t', 'a', 'i', 'l'});  // bytes behind the record are gone after OK
    WriteSettings(file);
    UiScript script;
    // Set by the user's step. Without it, a dialog that was never shown could pass the case in
    // which nothing changes.
    bool shown = false;
    script.When([&] { return Shown(); },
                [&] {
                  shown = true;
                  c.user(*this);
                });
    Open(script);
    // What the form shows of the file, read from the system's controls.
    EXPECT_EQ(SendMessageA(H("cboImageSize"), CB_GETCURSEL, 0, 0), 1);
    char text[64] = {};
    GetWindowTextA(H("edtInterval"), text, sizeof text);
    EXPECT_STREQ(text, "12");
    EXPECT_EQ(SendMessageA(H("rdoSeqNor"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(H("rdoSoundOff"), BM_GETCHECK, 0, 0), BST_CHECKED);
    for (int k = 1; k <= 20; ++k) {
      const std::string name = "CheckBox" + std::to_string(k);
      EXPECT_EQ(SendMessageA(H(name.c_str()), BM_GETCHECK, 0, 0) == BST_CHECKED, before.Transitions[k - 1] != 0) << k;
    }
    GetWindowTextA(H("edtC"), text, sizeof text);
    EXPECT_STREQ(text, "\xA9 2026 Example");

    RunToTheEnd(script);
    EXPECT_TRUE(shown);
    TSaverSettings expected = before;
    c.expected(expected);
    EXPECT_EQ(ReadSettings(), BytesOf(expected));
    EXPECT_FALSE(Shown());
  }
}

TEST_F(Win32ConfigDialog, CancelEscTheCloseBoxAndEnterOnCancelWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(Win32ConfigDialog&)> user;
  };
  const Case cases[] = {
      {"Cancel clicked", [](Win32ConfigDialog& t) { ui::Click(t.H("btnCancel")); }},
      {"Esc", [](Win32ConfigDialog&) { ui::PressKey(VK_ESCAPE); }},
      {"close box", [](Win32ConfigDialog& t) { PostMessageA(GetParent(t.H("Panel1")), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"the system asks it to close", [](Win32ConfigDialog& t) { PostMessageA(GetParent(t.H("Panel1")), WM_CLOSE, 0, 0); }},
      {"Enter with the focus on Cancel",
       [](Win32ConfigDialog& t) {
         // Windows makes the push button with the focus the default one, so Enter presses Cancel
         // here and not OK.
         SetFocus(t.H("btnCancel"));
         ui::PressKey(VK_RETURN);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes before = BytesOf(BusyRecord(kCopyright));
    // Saving cuts the file to the length of the record, so this extra byte would reveal a write
    // even if it stored the same values.
    before.push_back('x');
    WriteSettings(before);
    UiScript script;
    script.When([&] { return Shown(); },
                [&] {
                  // Something is changed first, so that there is an edit to throw away.
                  ui::Click(H("CheckBox2"));
                  c.user(*this);
                });
    Open(script);
    RunToTheEnd(script);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(ReadSettings(), before);
  }
}

TEST_F(Win32ConfigDialog, TabGoesThroughTheControlsInTheirOrder) {
  struct Case {
    const char* name;
    uint8_t hasSound;
    std::vector<std::string> order;
  };
  // As the system's dialogs do, Tab reaches a pair of radio buttons at the checked one
  // (Normalize, and sound Off in the record); the arrow keys move within the pair.
  std::vector<std::string> all = {"edtInterval", "cboImageSize", "rdoSeqNor"};
  for (int k = 1; k <= 20; ++k) all.push_back("CheckBox" + std::to_string(k));
  // Copied before the sound button is added, so the two orders differ in that one stop. Both end
  // with edtInterval again, which shows that Tab wraps round from Cancel.
  std::vector<std::string> withoutSound = all;
  for (const char* rest : {"edtA", "edtB", "edtC", "btnOK", "btnCancel", "edtInterval"}) withoutSound.push_back(rest);
  for (const char* rest : {"rdoSoundOff", "edtA", "edtB", "edtC", "btnOK", "btnCancel", "edtInterval"})
    all.push_back(rest);
  const Case cases[] = {{"with sound", 1, all}, {"the sound panel disabled", 0, withoutSound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSaverSettings s = BusyRecord(kCopyright);
    s.HasSound = c.hasSound;
    WriteSettings(BytesOf(s));
    std::vector<std::string> seen;
    UiScript script;
    script.When([&] { return Shown(); }, [] {});
    // One step for each expected stop, 30 with sound and 29 without. A step notes where the focus
    // is and only then presses Tab, so the first entry is the control that has the focus when the
    // dialog opens. A focus outside the list is noted as "?".
    for (size_t i = 0; i < c.order.size(); ++i) {
      script.Then([&] {
        std::string name = "?";
        for (const std::string& candidate : c.order) {
          if (H(candidate.c_str()) == GetFocus()) name = candidate;
        }
        seen.push_back(name);
        ui::PressKey(VK_TAB);
      });
    }
    script.Then([] { ui::PressKey(VK_ESCAPE); });
    Open(script);
    RunToTheEnd(script);
    EXPECT_EQ(seen, c.order);
  }
}

TEST_F(Win32ConfigDialog, OKWithoutATransitionSaysOopsAndWritesNothing) {
  TSaverSettings s = BusyRecord(kCopyright);
  std::memset(s.Transitions, 0, sizeof s.Transitions);
  WriteSettings(BytesOf(s));
  ui::MessageBoxSeen oops;
  bool stillShown = false;
  UiScript script;
  // The script follows the modal message box: Enter on the form brings it up, the second step
  // reads it before the click that closes it, and the third waits until it is gone, as the form
  // takes no input before that.
  script.When([&] { return Shown(); }, [] { ui::PressKey(VK_RETURN); })
      .When([] { return ui::MessageBoxWindow("Oops!") != nullptr; },
            [&] {
              const HWND box = ui::MessageBoxWindow("Oops!");
              oops = ui::Inspect(box);
              ui::Click(GetDlgItem(box, IDOK));
            })
      .When([] { return ui::MessageBoxWindow("Oops!") == nullptr; },
            [&] {
              stillShown = Shown();
              EXPECT_EQ(ReadSettings(), BytesOf(s));
              ui::Click(H("CheckBox7"));
              ui::PressKey(VK_RETURN);
            });
  Open(script);
  RunToTheEnd(script);
  EXPECT_EQ(oops.text, "You didn't check any transition effect!");
  EXPECT_FALSE(oops.hasIcon);
  EXPECT_EQ(oops.buttons, 1);
  EXPECT_EQ(oops.owner, form_->Handle());
  EXPECT_TRUE(stillShown);
  // CheckBox7 is Transitions[6]. With one effect checked, the second Enter saves, and nothing else
  // in the record has changed.
  s.Transitions[6] = 1;
  EXPECT_EQ(ReadSettings(), BytesOf(s));
}

TEST_F(Win32ConfigDialog, TheOwnerIsKeptFromInputWhileTheDialogIsOpen) {
  // STATIC is a class the system registers itself, so the test gets a top-level window to act as
  // the owner without a window procedure of its own.
  const HWND owner = CreateWindowExA(0, "STATIC", "Display settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  WriteSettings(BytesOf(BusyRecord(kCopyright)));
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "Cancel" : "OK");
    bool ownerEnabledWhileOpen = true;
    HWND ownerOfDialog = nullptr;
    UiScript script;
    script.When([&] { return Shown(); },
                [&] {
                  // The state is copied while the dialog is open and checked afterwards, since
                  // closing the dialog enables the owner again.
                  ownerEnabledWhileOpen = IsWindowEnabled(owner) != FALSE;
                  ownerOfDialog = GetWindow(form_->Handle(), GW_OWNER);
                  ui::PressKey(cancel ? VK_ESCAPE : VK_RETURN);
                });
    Open(script, static_cast<TWindowHandle>(reinterpret_cast<UINT_PTR>(owner)));
    RunToTheEnd(script);
    EXPECT_FALSE(ownerEnabledWhileOpen);
    EXPECT_EQ(ownerOfDialog, owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The owner has to be enabled before the dialog disappears; Windows does not activate a
    // disabled window and would bring another one to the front.
    EXPECT_EQ(GetForegroundWindow(), owner);
  }
  DestroyWindow(owner);
}

// Nobody asks for the dialog (no window named, or one without a parent): the
// application's hidden tool window owns it, as it owns every window of the program, so
// that the program shows no task-bar button.
TEST_F(Win32ConfigDialog, WithoutAnOwnerTheApplicationsToolWindowOwnsTheDialog) {
  WriteSettings(BytesOf(BusyRecord(kCopyright)));
  HWND owner = nullptr;
  LONG style = 0;
  UiScript script;
  script.When([&] { return Shown(); },
              [&] {
                owner = GetWindow(form_->Handle(), GW_OWNER);
                style = GetWindowLongA(form_->Handle(), GWL_EXSTYLE);
                ui::PressKey(VK_ESCAPE);
              });
  Open(script);
  RunToTheEnd(script);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(ClassOf(owner), "TApplication");
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_TRUE(GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // WS_EX_APPWINDOW would force a task-bar button even for an owned window.
  EXPECT_FALSE(style & WS_EX_APPWINDOW);
}

// FormCreate cannot read a missing file: the standard error report, then the controls in
// their designed states; OK writes a new file.
TEST_F(Win32ConfigDialog, AMissingFileIsReportedAndOKWritesANewOne) {
  ui::MessageBoxSeen report;
  UiScript script;
  // The box carries the program's name as its title and appears while Open is still running,
  // before the form is shown. That is why the report can be checked before RunToTheEnd.
  script.When([] { return ui::MessageBoxWindow("Ocean") != nullptr; },
              [&] {
                const HWND box = ui::MessageBoxWindow("Ocean");
                report = ui::Inspect(box);
                ui::PressKey(VK_RETURN);
              })
      .When([&] { return Shown(); },
            [&] {
              ui::Click(H("CheckBox3"));
              ui::Click(H("btnOK"));
            });
  Open(script);
  EXPECT_EQ(report.text, "Cannot open file " + settings_ + ".");
  EXPECT_TRUE(report.hasIcon);
  EXPECT_EQ(report.buttons, 1);
  EXPECT_EQ(form_->udInterval().Position(), 5);
  EXPECT_EQ(form_->cboImageSize().ItemIndex(), -1);
  RunToTheEnd(script);
  // The new file holds the designed states plus the clicked box: 5 seconds, normal order, sound on
  // and Transitions[2] for CheckBox3. The combo box has no selection, and FitToScreen keeps the
  // value ZeroSettings gives it.
  TSaverSettings expected = ZeroSettings();
  expected.IntervalSeconds = 5;
  expected.Sequential = 1;
  expected.SoundOn = 1;
  expected.Transitions[2] = 1;
  EXPECT_EQ(ReadSettings(), BytesOf(expected));
}

// A settings file that exists but cannot be read (another program holds it open without
// sharing) is never replaced by the designed states: OK says so and leaves it. Names in
// the system's ANSI code page reach the same file as the reading and writing do.
TEST_F(Win32ConfigDialog, AFileThatCannotBeReadIsNeverReplaced) {
  std::vector<std::string> names = {"Ocean"};
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "a" would become part of the number after \x.
  if (GetACP() == 1252) names.push_back("Oc\x80" "an \x9C");  // the euro sign and "oe", which Latin-1 lacks
  else std::printf("The ANSI code page is %u, not 1252: names beyond ASCII are not tried.\n", GetACP());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    StartAs(name);
    const Bytes before = BytesOf(BusyRecord(kCopyright));
    WriteSettings(before);
    // A share mode of 0 makes every other attempt to open the file fail until this handle is
    // closed, so the file has to be written before this line.
    const HANDLE held = CreateFileA(settings_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::vector<ui::MessageBoxSeen> reports;
    UiScript script;
    // Two boxes with the same title are expected, one while opening and one after OK. The step
    // that waits for the visible form keeps them apart, and the last step waits for the second box
    // to close before Esc ends the dialog.
    script.When([&] { return ui::MessageBoxWindow(name) != nullptr; },
                [&] {
                  reports.push_back(ui::Inspect(ui::MessageBoxWindow(name)));
                  ui::PressKey(VK_RETURN);
                })
        .When([&] { return Shown(); },
              [&] {
                ui::Click(H("CheckBox3"));
                ui::PressKey(VK_RETURN);
              })
        .When([&] { return ui::MessageBoxWindow(name) != nullptr; },
              [&] {
                reports.push_back(ui::Inspect(ui::MessageBoxWindow(name)));
                ui::PressKey(VK_RETURN);
              })
        .When([&] { return ui::MessageBoxWindow(name) == nullptr; }, [] { ui::PressKey(VK_ESCAPE); });
    Open(script);
    RunToTheEnd(script);
    // Must come before ReadSettings, which could not open the file while it is held and would
    // return nothing.
    CloseHandle(held);
    // Stops here if a report is missing, as the lines below index both.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "Cannot open file " + settings_ + ".");
    EXPECT_EQ(reports[1].text, "The settings file " + settings_ + " could not be read and was left as it is.");
    EXPECT_TRUE(reports[1].hasIcon);
    EXPECT_EQ(ReadSettings(), before);
  }
}

TEST_F(Win32ConfigDialog, AMissingFileWithANameBeyondAsciiIsWrittenOnOK) {
  if (GetACP() != 1252) GTEST_SKIP() << "The ANSI code page is " << GetACP() << ", not 1252";
  StartAs("Oc\x80" "an \x9C");
  UiScript script;
  script.When([] { return ui::MessageBoxWindow("Oc\x80" "an \x9C") != nullptr; }, [] { ui::PressKey(VK_RETURN); })
      .When([&] { return Shown(); },
            [&] {
              ui::Click(H("CheckBox3"));
              ui::PressKey(VK_RETURN);
            });
  Open(script);
  RunToTheEnd(script);
  // ReadSettings opens the file by the same ANSI name and returns nothing if it was written under
  // another, so the size checks the name as well as a complete record.
  EXPECT_EQ(ReadSettings().size(), sizeof(TSaverSettings));
}

}  // namespace
