// Plays the user of another program's dialog, for the end-to-end tests of the settings
// dialog and the uninstaller under Wine. The commands run in order; each prints what it
// found, and the first that fails ends the driver with exit code 1.
//
//   wait CAPTION      waits (60 s at most) for a visible window with this caption; it is
//                     the current window from then on
//   click TEXT        clicks the current window's control with this text (BM_CLICK)
//   key NAME          Return, Escape or Tab, pressed at the control that has the focus in
//                     the current window's program
//   close             the current window's close box
//   gone              waits (60 s at most) until the current window is gone or hidden
//   client            prints "client W H", the current window's client area
//   controls          prints "control CLASS TEXT" for each visible control of the current
//                     window, at any depth (line breaks of the text as \n)
//   message           prints "message TEXT icon 0|1": the current message box
//   icon FILE         prints "icon N LARGE SMALL": how many icons the shell finds in the
//                     program FILE, and the sizes of the first one as it shows it
//   host PROGRAM ARG  shows a window as the display-settings page does, starts
//                     "PROGRAM ARG:<handle of a child of it>" and makes the page current;
//                     "host-state" then prints whether the page is enabled, whether it owns
//                     the next window waited for, and whether it is the foreground window
//   host-state        prints "page enabled E owner O foreground F"
//   taskbar           prints "taskbar button B": 1 when the current window gets a button
//                     of its own on the task bar (it asks for one, or it has no owner and
//                     is no tool window)
//   exit-code         waits for the hosted program to end and prints "exit N"
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

HWND current = nullptr;
HWND page = nullptr;
HWND lastWaited = nullptr;
PROCESS_INFORMATION hosted{};

// Keeps this program's own windows responsive while it waits.
void Pump(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

template <class Condition>
bool WaitUntil(Condition condition, DWORD milliseconds = 60000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > milliseconds) return false;
    Pump(50);
  }
  return true;
}

std::string Text(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The control's text as the control itself gives it: the system keeps no copy of a label's
// text that another program could read.
std::string ControlText(HWND window) {
  char text[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

BOOL CALLBACK PrintVisible(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  std::string text;
  for (const char c : ControlText(window)) {
    if (c == '\n') text += "\\n";
    else if (c != '\r') text += c;
  }
  std::printf("control %s %s\n", cls, text.c_str());
  return TRUE;
}

struct Search {
  const std::string& text;
  HWND found = nullptr;
};

BOOL CALLBACK MatchVisible(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<Search*>(data);
  if (IsWindowVisible(window) && Text(window) == s.text) {
    s.found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchAny(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<Search*>(data);
  if (Text(window) == s.text) {
    s.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindVisible(const std::string& caption) {
  Search search{caption};
  EnumWindows(&MatchVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindChild(HWND parent, const std::string& text) {
  Search search{text};
  EnumChildWindows(parent, &MatchAny, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window that has the keyboard focus in the program of the current window.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return window;
  return info.hwndFocus ? info.hwndFocus : (info.hwndActive ? info.hwndActive : window);
}

bool Key(const std::string& name) {
  const WORD key = name == "Return" ? VK_RETURN : name == "Escape" ? VK_ESCAPE : name == "Tab" ? VK_TAB : 0;
  if (!key) return false;
  const HWND focus = FocusOf(current);
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
  return true;
}

bool Host(const std::string& program, const std::string& argument) {
  page = CreateWindowExA(0, "STATIC", "Display Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  const HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, page, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(page);
  std::string command = "\"" + program + "\" " + argument + ":" +
                        std::to_string(static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(child)));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  current = page;
  return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &hosted) != FALSE;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

bool PrintIcon(const char* file) {
  const UINT count = ExtractIconExA(file, -1, nullptr, nullptr, 0);
  HICON largeIcon = nullptr;
  HICON smallIcon = nullptr;
  if (count > 0) ExtractIconExA(file, 0, &largeIcon, &smallIcon, 1);
  std::printf("icon %u %d %d\n", count, IconWidth(largeIcon), IconWidth(smallIcon));
  if (largeIcon) DestroyIcon(largeIcon);
  if (smallIcon) DestroyIcon(smallIcon);
  return true;
}

bool Run(const std::string& verb, const char* argument) {
  if (verb == "wait") {
    const bool found = WaitUntil([&] { return (current = FindVisible(argument)) != nullptr; });
    if (found) lastWaited = current;
    return found;
  }
  if (verb == "click") {
    const HWND control = FindChild(current, argument);
    if (!control) return false;
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
  }
  if (verb == "key") return Key(argument);
  if (verb == "icon") return PrintIcon(argument);
  if (verb == "close") return PostMessageA(current, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
  if (verb == "gone") return WaitUntil([] { return !IsWindow(current) || !IsWindowVisible(current); });
  if (verb == "client") {
    RECT r{};
    GetClientRect(current, &r);
    std::printf("client %ld %ld\n", r.right, r.bottom);
    return true;
  }
  if (verb == "controls") {
    EnumChildWindows(current, &PrintVisible, 0);
    return true;
  }
  if (verb == "message") {
    bool icon = false;
    std::string text;
    for (HWND child = GetWindow(current, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[32] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (!IsWindowVisible(child) || lstrcmpiA(cls, "Static") != 0) continue;
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = icon || SendMessageA(child, STM_GETICON, 0, 0);
      else if (!Text(child).empty()) text = Text(child);
    }
    std::printf("message %s icon %d\n", text.c_str(), icon ? 1 : 0);
    return true;
  }
  if (verb == "host-state") {
    std::printf("page enabled %d owner %d foreground %d\n", IsWindowEnabled(page) ? 1 : 0,
                lastWaited && GetWindow(lastWaited, GW_OWNER) == page ? 1 : 0, GetForegroundWindow() == page ? 1 : 0);
    return true;
  }
  if (verb == "taskbar") {
    const LONG style = GetWindowLongA(current, GWL_EXSTYLE);
    const bool button = (style & WS_EX_APPWINDOW) || (!GetWindow(current, GW_OWNER) && !(style & WS_EX_TOOLWINDOW));
    std::printf("taskbar button %d\n", button ? 1 : 0);
    return true;
  }
  if (verb == "exit-code") {
    if (!WaitUntil([] { return WaitForSingleObject(hosted.hProcess, 0) == WAIT_OBJECT_0; })) return false;
    DWORD code = 1;
    GetExitCodeProcess(hosted.hProcess, &code);
    std::printf("exit %lu\n", static_cast<unsigned long>(code));
    return true;
  }
  return false;
}

bool TakesArgument(const std::string& verb) {
  return verb == "wait" || verb == "click" || verb == "key" || verb == "icon";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string verb = argv[i];
    bool ok;
    if (verb == "host" && i + 2 < argc) {
      ok = Host(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (TakesArgument(verb) && i + 1 < argc) {
      ok = Run(verb, argv[++i]);
    } else {
      ok = Run(verb, nullptr);
    }
    std::printf("%s %s\n", verb.c_str(), ok ? "ok" : "failed");
    std::fflush(stdout);
    if (!ok) return 1;
  }
  return 0;
}
