// The uninstaller on the system's services under Windows or Wine: the registry through
// advapi32, the folder search and its attribute rule, the removal of a saver, and the
// confirmation window with its keys, colours and cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BaInstall.h"
#include "SaverRemoval.h"
#include "TempDir.h"
#include "Win32UiScript.h"
#include "interfaces/FileSearch.h"
#include "interfaces/SystemRegistry.h"
#include "rtl/CommandLine.h"
#include "uMain.h"
#include "win32/Win32RemoveForm.h"

namespace {

// A name no other run of the tests uses at the same time.
std::string UniqueName(const std::string& stem) {
  return stem + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

bool RawKeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RawCreateKey(const std::string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << path;
  const char value[] = "x";
  RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  RegCloseKey(key);
}

void RawDeleteTree(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[256];
  while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS) RawDeleteTree(path + "\\" + name);
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
}

// A key of the test's own below HKEY_LOCAL_MACHINE\Software, gone afterwards.
class Win32Registry : public ::testing::Test {
 protected:
  void TearDown() override { RawDeleteTree(base_); }
  const std::string base_ = "Software\\SlidesaverTests\\" + UniqueName("Registry");
};

TEST_F(Win32Registry, KeysAreMadeOpenedAndDeletedWithEverythingBeneathThem) {
  for (const char* sub : {"\\Demo\\A\\B\\C", "\\Demo\\A\\D", "\\Demo\\E", "\\Demo\\F\\G", "\\Other"})
    RawCreateKey(base_ + sub);
  TRegistry registry;
  EXPECT_EQ(registry.RootKey(), RegistryRoot::LocalMachine);
  EXPECT_TRUE(registry.KeyExists(base_ + "\\DEMO\\a\\b"));  // without regard to case
  EXPECT_FALSE(registry.KeyExists(base_ + "\\Demo\\X"));
  // Opened relative to the root while no key is open, with a trailing backslash.
  ASSERT_TRUE(registry.OpenKey(base_ + "\\", false));
  EXPECT_FALSE(registry.DeleteKey("Missing"));
  EXPECT_FALSE(registry.DeleteKey(""));  // never the open key itself
  EXPECT_TRUE(registry.DeleteKey("demo"));
  EXPECT_FALSE(RawKeyExists(base_ + "\\Demo"));
  EXPECT_TRUE(RawKeyExists(base_ + "\\Other"));
  EXPECT_TRUE(RawKeyExists(base_));
  // A path from the root, with a doubled backslash.
  EXPECT_TRUE(registry.DeleteKey("\\" + base_ + "\\\\Other"));
  EXPECT_FALSE(RawKeyExists(base_ + "\\Other"));
}

TEST_F(Win32Registry, ValuesOfTheOpenKey) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey(base_ + "\\Values", false));
  ASSERT_TRUE(registry.OpenKey(base_ + "\\Values", true));
  registry.WriteString("DisplayName", "Ocean \xA9");
  registry.WriteInteger("Count", -7);
  EXPECT_TRUE(registry.ValueExists("displayname"));
  EXPECT_FALSE(registry.ValueExists("Missing"));
  EXPECT_EQ(registry.ReadString("DisplayName"), "Ocean \xA9");
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_EQ(registry.ReadInteger("Count"), -7);
  EXPECT_THROW(registry.ReadInteger("DisplayName"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(registry.ReadString("Count"), ERegistryException);
  registry.CloseKey();
  // Relative to the open key.
  ASSERT_TRUE(registry.OpenKey(base_, false));
  ASSERT_TRUE(registry.OpenKey("Values", false));
  EXPECT_EQ(registry.ReadInteger("Count"), -7);
}

// The saver's entry under the system's uninstall key goes with every key beneath it; the
// other entries, and the uninstall key, stay. A name that is not plain removes nothing.
TEST_F(Win32Registry, TheUninstallEntryGoesAndNothingElse) {
  const std::string uninstall = kUninstallKey;
  const std::string name = UniqueName("Demo");
  const std::string sibling = name + "X";
  const std::vector<std::string> made = {name + "\\Sub\\Deeper", name + "\\Other", sibling, "*", "C", name + "\\..",
                                         name + "\\Sub\\x"};
  for (const std::string& key : made) RawCreateKey(uninstall + key);
  for (const std::string& hostile : {std::string("*"), name + "\\Sub", "..\\" + name, "C:" + name, std::string(""),
                                     std::string(".."), name + "/Sub"}) {
    SCOPED_TRACE(hostile);
    DeleteUninstallEntry(hostile);
    for (const std::string& key : made) EXPECT_TRUE(RawKeyExists(uninstall + key)) << key;
  }
  DeleteUninstallEntry(name);
  EXPECT_FALSE(RawKeyExists(uninstall + name));
  EXPECT_TRUE(RawKeyExists(uninstall + sibling));
  EXPECT_TRUE(RawKeyExists(uninstall));
  RawDeleteTree(uninstall + sibling);
  RawDeleteTree(uninstall + "*");
  RawDeleteTree(uninstall + "C");
}

// ---------------------------------------------------------------------------------------
// The folder search and the removal of a saver's files

class Win32SaverFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    // Attributes that would keep the folder from going.
    for (const TSearchRec& entry : FolderEntries(Folder())) SetFileAttributesA((Folder() + entry.Name).c_str(), 0);
    SetCommandLine({});
  }
  std::string Folder() const { return dir_.File(""); }
  void File(const std::string& name, DWORD attributes = 0) const {
    const std::string path = Folder() + name;
    CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (attributes) SetFileAttributesA(path.c_str(), attributes);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const TSearchRec& entry : FolderEntries(Folder())) names.insert(entry.Name);
    return names;
  }
  // Whether this system keeps the hidden and system attributes of files in this folder
  // (Wine keeps them where the file system holds extended attributes).
  bool KeepsDosAttributes() const {
    File("probe", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const DWORD kept = GetFileAttributesA((Folder() + "probe").c_str());
    SetFileAttributesA((Folder() + "probe").c_str(), 0);
    DeleteFileA((Folder() + "probe").c_str());
    return kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_HIDDEN) && (kept & FILE_ATTRIBUTE_SYSTEM);
  }

  TempDir dir_;
};

TEST_F(Win32SaverFolder, TheSearchReportsTheAttributesThatPassEntriesOver) {
  if (!KeepsDosAttributes()) GTEST_SKIP() << "This system keeps no hidden or system attribute in " << Folder();
  File("Demo.scr");
  File("Demo.epc", FILE_ATTRIBUTE_READONLY);
  File("Demo.epi", FILE_ATTRIBUTE_ARCHIVE);
  File("Demo", FILE_ATTRIBUTE_NORMAL);
  File("Demo.txt", FILE_ATTRIBUTE_HIDDEN);
  File("Demo.sys", FILE_ATTRIBUTE_SYSTEM);
  File("DemoX.scr");
  ASSERT_TRUE(CreateDirectoryA((Folder() + "Demo.old").c_str(), nullptr));
  std::map<std::string, uint32_t> attributes;
  for (const TSearchRec& entry : FolderEntries(Folder())) attributes[entry.Name] = entry.Attr;
  const std::map<std::string, uint32_t> expected = {
      {"Demo.scr", 0},        {"Demo.epc", 0},          {"Demo.epi", 0},         {"Demo", 0},
      {"Demo.txt", faHidden}, {"Demo.sys", faSysFile}, {"DemoX.scr", 0}, {"Demo.old", faDirectory},
  };
  EXPECT_EQ(attributes, expected);
  std::vector<std::string> found = FindSaverFiles(Folder(), "demo");
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Demo", "Demo.epc", "Demo.epi", "Demo.scr"}));
}

// Through the window's handler, as OK runs it: the read-only file stays and does not stop
// the others or the registry entry.
TEST_F(Win32SaverFolder, OKRemovesTheSaverButAReadOnlyFile) {
  const std::string name = UniqueName("Demo");
  for (const char* extension : {".scr", ".epc", ".epi", ".mp3", ""}) File(name + extension);
  File(name + ".SCR2", FILE_ATTRIBUTE_READONLY);
  File("Other.scr");
  RawCreateKey(std::string(kUninstallKey) + name + "\\Sub");
  EXPECT_FALSE(DeleteFile(Folder() + name + ".SCR2"));

  struct View : TRemoveFormView {
    void SetEnabled(bool) override {}
    void ShowHourGlass() override {}
    void Close() override {}
  } view;
  SetCommandLine({Folder() + "saverremove.exe", name});
  TfrmMain(view).btnOKClick();
  EXPECT_EQ(Names(), (std::set<std::string>{name + ".SCR2", "Other.scr"}));
  EXPECT_FALSE(RawKeyExists(std::string(kUninstallKey) + name));

  // Without exactly one argument nothing goes.
  File(name + ".scr");
  RawCreateKey(std::string(kUninstallKey) + name);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{Folder() + "saverremove.exe"}, {Folder() + "saverremove.exe", name, name}}) {
    SetCommandLine(args);
    TfrmMain(view).btnOKClick();
    EXPECT_TRUE(Names().count(name + ".scr"));
    EXPECT_TRUE(RawKeyExists(std::string(kUninstallKey) + name));
  }
  RawDeleteTree(std::string(kUninstallKey) + name);
}

// ---------------------------------------------------------------------------------------
// The confirmation window

std::string Text(HWND window) {
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A control of the form, or of a panel on it, by its text.
HWND Child(const Win32RemoveForm& form, const char* text) {
  for (HWND w = GetWindow(form.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (Text(w) == text) return w;
    for (HWND inner = GetWindow(w, GW_CHILD); inner; inner = GetWindow(inner, GW_HWNDNEXT))
      if (Text(inner) == text) return inner;
  }
  return nullptr;
}

// A key as the system delivers it: to the foreground window's focus.
void TypeKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
}

// One run of the window: the user acts once it shows; the handlers record which button
// was pressed and close the window, as the uninstaller's do.
struct RemoveRun {
  std::string pressed;
  std::string title;  // of the application window while the form shows
  HWND focus = nullptr;  // when the form first shows
  bool finished = false;

  RemoveRun(Win32RemoveForm& form, const std::function<void()>& user) {
    UiScript script;
    script.When([&] { return IsWindowVisible(form.Handle()) != FALSE; },
                [&] {
                  title = Text(form.ApplicationHandle());
                  focus = GetFocus();
                  user();
                });
    script.Start();
    form.Run(
        kRemoveApplicationTitle,
        [&] {
          pressed += "OK";
          form.Close();
        },
        [&] {
          pressed += "Cancel";
          form.Close();
        });
    finished = script.Finished() && !script.TimedOut();
  }
};

int Scaled(const Win32RemoveForm& form, int pixels) { return form.Scale(pixels); }

TEST(Win32RemoveForm, TheWindowItsPanelLabelsAndButtons) {
  Win32RemoveForm form;
  const auto S = [&](int pixels) { return Scaled(form, pixels); };
  EXPECT_EQ(Text(form.Handle()), "Fennowick");
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, S(252));
  EXPECT_EQ(client.bottom, S(123));
  EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), form.ApplicationHandle());

  const HWND panel = GetWindow(form.Handle(), GW_CHILD);  // first in tab order
  RECT r;
  GetWindowRect(panel, &r);
  MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, S(8));
  EXPECT_EQ(r.top, S(8));
  EXPECT_EQ(r.right - r.left, S(237));
  EXPECT_EQ(r.bottom - r.top, S(53));

  // Each label is as large as its text in its own font and keeps its left edge; all but
  // the large product name lie within their container (inside the panel's bevel).
  struct Label {
    const char* text;
    HWND parent;
    int x, y;
    COLORREF colour;
    int height;  // of the font, in 96-DPI pixels
    bool fits;
  };
  const Label labels[] = {
      {"Uninstall Screen Saver", panel, 12, 8, RGB(0, 128, 128), 12, true},
      {"by", panel, 140, 32, GetSysColor(COLOR_WINDOWTEXT), 12, true},
      {"Fennowick", panel, 160, 28, RGB(0, 0, 255), 19, false},
      {"Do you wish to remove this screen saver?", form.Handle(), 8, 68, GetSysColor(COLOR_WINDOWTEXT), 12, true},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.text);
    const HWND label = Child(form, l.text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(GetParent(label), l.parent);
    GetWindowRect(label, &r);
    MapWindowPoints(HWND_DESKTOP, l.parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, S(l.x));
    EXPECT_EQ(r.top, S(l.y));
    const SIZE text = ui::TextSize(label);
    EXPECT_EQ(r.right - r.left, text.cx);
    EXPECT_EQ(r.bottom - r.top, text.cy);
    if (l.fits) {
      RECT inside;
      GetClientRect(l.parent, &inside);
      if (l.parent == panel) InflateRect(&inside, -2, -2);
      EXPECT_LE(r.right, inside.right);
      EXPECT_LE(r.bottom, inside.bottom);
    }
    const HDC dc = GetDC(label);
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageA(l.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    EXPECT_EQ(GetTextColor(dc), l.colour);
    LOGBRUSH back{};
    GetObjectA(brush, sizeof back, &back);
    EXPECT_EQ(back.lbColor, l.parent == panel ? RGB(253, 230, 168) : GetSysColor(COLOR_BTNFACE));
    ReleaseDC(label, dc);
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    EXPECT_EQ(font.lfHeight, -S(l.height));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
  }

  const struct {
    const char* text;
    int id, x;
    DWORD type;
  } buttons[] = {{"&OK", IDOK, 84, BS_DEFPUSHBUTTON}, {"&Cancel", IDCANCEL, 168, BS_PUSHBUTTON}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.text);
    const HWND button = Child(form, b.text);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetDlgCtrlID(button), b.id);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK, b.type);
    GetWindowRect(button, &r);
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, S(b.x));
    EXPECT_EQ(r.top, S(92));
    EXPECT_EQ(r.right - r.left, S(75));
    EXPECT_EQ(r.bottom - r.top, S(25));
  }
}

// The product name is longer than the panel leaves room for: what it paints ends inside
// the bevel. The panel is read back from the screen, where the window regions count.
TEST(Win32RemoveForm, TheProductNameLeavesThePanelsBevelWhole) {
  Win32RemoveForm form;
  std::vector<std::string> marred;
  UiScript script;
  script.When([&] { return IsWindowVisible(form.Handle()) != FALSE; },
              [&] {
                RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                const HWND panel = GetWindow(form.Handle(), GW_CHILD);
                RECT r;
                GetClientRect(panel, &r);
                const HDC screen = GetDC(panel);
                const HDC copy = CreateCompatibleDC(screen);
                const HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
                const HGDIOBJ old = SelectObject(copy, bitmap);
                BitBlt(copy, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
                ReleaseDC(panel, screen);
                // The right and the bottom edge, outer (light) and inner (shadow), between the corners.
                const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
                const auto check = [&](int x, int y, COLORREF expected) {
                  if (GetPixel(copy, x, y) != expected)
                    marred.push_back(std::to_string(x) + "," + std::to_string(y));
                };
                for (int y = 2; y < r.bottom - 2; ++y) {
                  check(r.right - 1, y, light);
                  check(r.right - 2, y, shadow);
                }
                for (int x = 2; x < r.right - 2; ++x) {
                  check(x, r.bottom - 1, light);
                  check(x, r.bottom - 2, shadow);
                }
                SelectObject(copy, old);
                DeleteObject(bitmap);
                DeleteDC(copy);
                form.Close();
              });
  script.Start();
  form.Run(kRemoveApplicationTitle, [] {}, [] {});
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(marred.empty()) << marred.size() << " pixels of the bevel changed, the first at " << marred.front();
}

TEST(Win32RemoveForm, EnterIsOKEscIsCancelAndTheCloseBoxIsNeither) {
  struct Case {
    const char* name;
    std::function<void(Win32RemoveForm&)> user;
    const char* pressed;
  };
  const Case cases[] = {
      {"Enter", [](Win32RemoveForm&) { ui::PressKey(VK_RETURN); }, "OK"},
      {"Enter typed", [](Win32RemoveForm&) { TypeKey(VK_RETURN); }, "OK"},
      {"OK clicked", [](Win32RemoveForm& f) { ui::Click(Child(f, "&OK")); }, "OK"},
      {"Esc", [](Win32RemoveForm&) { ui::PressKey(VK_ESCAPE); }, "Cancel"},
      {"Cancel clicked", [](Win32RemoveForm& f) { ui::Click(Child(f, "&Cancel")); }, "Cancel"},
      {"Tab to Cancel, then Enter",
       [](Win32RemoveForm&) {
         ui::PressKey(VK_TAB);
         ui::PressKey(VK_RETURN);
       },
       "Cancel"},
      {"close box", [](Win32RemoveForm& f) { PostMessageA(f.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }, ""},
      {"the application's task-bar button closed",
       [](Win32RemoveForm& f) { PostMessageA(f.ApplicationHandle(), WM_CLOSE, 0, 0); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win32RemoveForm form;
    const RemoveRun run(form, [&] { c.user(form); });
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.pressed, c.pressed);
    EXPECT_EQ(run.title, "Uninstall Screen Saver");
    EXPECT_EQ(Text(run.focus), "&OK");
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
  }
}

// After OK the window is disabled and shows the hourglass while the removal runs.
TEST(Win32RemoveForm, ADisabledWindowTakesNoKeysAndTheHourglassStays) {
  Win32RemoveForm form;
  bool disabled = false;
  bool hourglass = false;
  DWORD typedAt = 0;
  UiScript script;
  script.When([&] { return IsWindowVisible(form.Handle()) != FALSE; },
              [&] {
                form.SetEnabled(false);
                form.ShowHourGlass();
                disabled = !IsWindowEnabled(form.Handle());
                const HWND button = Child(form, "&OK");
                hourglass = SendMessageA(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != FALSE &&
                            GetCursor() == LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
                TypeKey(VK_RETURN);
                TypeKey(VK_ESCAPE);
                typedAt = GetTickCount();
              })
      .When([&] { return GetTickCount() - typedAt > 500; },
            [&] { PostMessageA(form.Handle(), WM_CLOSE, 0, 0); });
  script.Start();
  std::string pressed;
  form.Run(kRemoveApplicationTitle, [&] { pressed += "OK"; }, [&] { pressed += "Cancel"; });
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(pressed, "");
}

}  // namespace
