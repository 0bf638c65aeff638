// Plays the user while a form's message loop runs, for the tests of the Win32 dialogs. A
// thread timer runs the steps in order from inside whatever loop is running (the form's,
// a message box's): each step waits until its condition holds, then acts. A script that
// has not come to its end in time asks every window of the thread to close, so that the
// loops end and the test can fail instead of hanging.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "win32/Win32Headers.h"

class UiScript {
 public:
  using Condition = std::function<bool()>;
  using Action = std::function<void()>;

  UiScript() = default;
  UiScript(const UiScript&) = delete;
  UiScript& operator=(const UiScript&) = delete;
  ~UiScript() { Stop(); }

  UiScript& When(Condition condition, Action action) {
    steps_.push_back({std::move(condition), std::move(action)});
    return *this;
  }
  UiScript& Then(Action action) {
    return When([] { return true; }, std::move(action));
  }

  // Arms the timer; the steps run once a message loop dispatches its messages.
  void Start(DWORD timeoutMs = 15000) {
    current_ = this;
    deadline_ = GetTickCount() + timeoutMs;
    timer_ = SetTimer(nullptr, 0, 20, &UiScript::Tick);
  }
  void Stop() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    if (current_ == this) current_ = nullptr;
  }
  bool Finished() const { return next_ == steps_.size(); }
  bool TimedOut() const { return timedOut_; }

 private:
  struct Step {
    Condition condition;
    Action action;
  };

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    UiScript* self = current_;
    if (!self) return;
    if (self->timedOut_ || static_cast<LONG>(GetTickCount() - self->deadline_) > 0) {
      if (!self->timedOut_) {
        std::fprintf(stderr, "The user's step %zu of %zu never came; the windows shown were:\n", self->next_ + 1,
                     self->steps_.size());
        EnumThreadWindows(GetCurrentThreadId(), &UiScript::Describe, 0);
      }
      // Every window that shows from now on is asked to close too.
      self->timedOut_ = true;
      EnumThreadWindows(GetCurrentThreadId(), &UiScript::AskToClose, 0);
      return;
    }
    if (self->Finished() || !self->steps_[self->next_].condition()) return;
    // Advanced before the action, which may run a loop of its own that ticks again.
    Step& step = self->steps_[self->next_++];
    step.action();
  }

  static BOOL CALLBACK Describe(HWND window, LPARAM) {
    char text[256] = {};
    char cls[64] = {};
    GetWindowTextA(window, text, sizeof text);
    GetClassNameA(window, cls, sizeof cls);
    if (IsWindowVisible(window)) std::fprintf(stderr, "  %s \"%s\"\n", cls, text);
    return TRUE;
  }

  static BOOL CALLBACK AskToClose(HWND window, LPARAM) {
    if (IsWindowVisible(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
  }

  static inline UiScript* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  DWORD deadline_ = 0;
  bool timedOut_ = false;
};

// What a user sees of a message box and does with it.
namespace ui {

struct WindowSearch {
  const std::string& caption;
  const char* windowClass;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<WindowSearch*>(data);
  char text[256] = {};
  char cls[64] = {};
  GetWindowTextA(window, text, sizeof text);
  GetClassNameA(window, cls, sizeof cls);
  if (IsWindowVisible(window) && s.caption == text && (!s.windowClass || lstrcmpiA(cls, s.windowClass) == 0)) {
    s.found = window;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of this thread with the caption (and class, when given).
inline HWND ThreadWindow(const std::string& caption, const char* windowClass = nullptr) {
  WindowSearch search{caption, windowClass};
  EnumThreadWindows(GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND MessageBoxWindow(const std::string& caption) { return ThreadWindow(caption, "#32770"); }

struct MessageBoxSeen {
  std::string text;
  HWND owner = nullptr;
  bool hasIcon = false;
  int buttons = 0;  // visible push buttons
};

inline MessageBoxSeen Inspect(HWND box) {
  MessageBoxSeen seen;
  seen.owner = GetWindow(box, GW_OWNER);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    const auto style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
      seen.hasIcon = seen.hasIcon || SendMessageA(child, STM_GETICON, 0, 0) != 0;
    } else if (lstrcmpiA(cls, "Static") == 0) {
      char text[1024] = {};
      GetWindowTextA(child, text, sizeof text);
      if (*text) seen.text = text;
    } else if (lstrcmpiA(cls, "Button") == 0) {
      ++seen.buttons;
    }
  }
  return seen;
}

// A key pressed and released at the control that has the focus.
inline void PressKey(WORD key) {
  const HWND focus = GetFocus() ? GetFocus() : GetActiveWindow();
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}

inline void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

// What a control's text needs in the control's own font: its extent and the font's line.
inline SIZE TextSize(HWND control) {
  char text[256] = {};
  const int length = GetWindowTextA(control, text, sizeof text);
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, length, &size);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {size.cx, metrics.tmHeight};
}

}  // namespace ui
