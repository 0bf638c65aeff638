/*
 * Runs the saver's windows, timers and message loop around one hidden application window. An
 * enabled timer becomes a system timer on that window; its WM_TIMER message is dispatched to
 * ApplicationProc, which finds the timer by id and fires it, so timers fire only while messages
 * are being dispatched. The two maps mirror each other and are changed together.
 */
#include "Win32WindowSystem.h"

#include <algorithm>

#include "Win32SaverWindow.h"

namespace {

constexpr char kApplicationClass[] = "TApplication";

HWND HandleOf(TWindowHandle window) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(window)); }
TWindowHandle HandleValue(HWND window) { return static_cast<TWindowHandle>(reinterpret_cast<UINT_PTR>(window)); }

}  // namespace

Win32WindowSystem::Win32WindowSystem() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ApplicationProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kApplicationClass;
  RegisterClassA(&wc);
  // Hidden and zero-sized; the program's windows are owned by it.
  application_ = CreateWindowExA(0, kApplicationClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0,
                                 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // Messages sent during CreateWindowExA arrive before this pointer is stored; ApplicationProc
  // then reads null and leaves them to DefWindowProcA.
  SetWindowLongPtrA(application_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32WindowSystem::~Win32WindowSystem() {
  for (const auto& [id, timer] : timers_) KillTimer(application_, id);
  DestroyWindow(application_);
}

void Win32WindowSystem::HideApplicationButton() {
  // A tool window gets no task-bar button; the other extended style bits are kept.
  SetWindowLongA(application_, GWL_EXSTYLE, GetWindowLongA(application_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

TWindowHandle Win32WindowSystem::GetForegroundWindow() { return HandleValue(::GetForegroundWindow()); }

TWindowHandle Win32WindowSystem::GetParent(TWindowHandle window) { return HandleValue(::GetParent(HandleOf(window))); }

std::optional<TRect> Win32WindowSystem::GetWindowRect(TWindowHandle window) {
  RECT r;
  if (!IsWindow(HandleOf(window)) || !::GetWindowRect(HandleOf(window), &r)) return std::nullopt;
  return Rect(r.left, r.top, r.right, r.bottom);
}

// The previous state, which the system writes into the scratch value, is not read.
void Win32WindowSystem::SetScreenSaverRunning(bool running) {
  UINT scratch = 0;
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &scratch, 0);
}

// The system keeps a counter, not a flag: each call moves it by one and the cursor shows while it
// is at least 0, so hiding and showing must be balanced.
void Win32WindowSystem::ShowCursor(bool show) { ::ShowCursor(show ? TRUE : FALSE); }

std::unique_ptr<SaverWindow> Win32WindowSystem::CreateSaverWindow(SaverWindowEvents& events) {
  return std::make_unique<Win32SaverWindow>(application_, events);
}

void Win32WindowSystem::Run(SaverWindow& mainWindow) {
  // The cast is unchecked: mainWindow must come from CreateSaverWindow.
  auto& window = static_cast<Win32SaverWindow&>(mainWindow);
  window.Show();
  MSG msg;
  // closed() is tested before each wait, so a close during dispatch ends the loop without another
  // message. GetMessageA gives 0 for WM_QUIT and -1 on failure; both end it too.
  while (!window.closed() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

int32_t Win32WindowSystem::Width() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t Win32WindowSystem::Height() { return GetSystemMetrics(SM_CYSCREEN); }

// The system never fires a window timer more often than every 10 ms.
void Win32WindowSystem::TimerChanged(TTimer& timer) {
  auto it = ids_.find(&timer);
  if (it == ids_.end()) {
    it = ids_.emplace(&timer, nextId_++).first;
    timers_[it->second] = &timer;
  }
  // SetTimer on a running id replaces that timer, so a new interval takes effect and counting
  // restarts. A stopped timer keeps its id for the next start.
  if (timer.Enabled())
    SetTimer(application_, it->second, std::max<UINT>(timer.Interval(), 1), nullptr);
  else
    KillTimer(application_, it->second);
}

void Win32WindowSystem::TimerRemoved(TTimer& timer) {
  const auto it = ids_.find(&timer);
  if (it == ids_.end()) return;
  KillTimer(application_, it->second);
  timers_.erase(it->second);
  ids_.erase(it);
}

LRESULT CALLBACK Win32WindowSystem::ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32WindowSystem*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == WM_TIMER) {
    // A WM_TIMER already queued can arrive after KillTimer. Ids are not reused, so one for a
    // removed timer finds nothing and is dropped.
    const auto it = self->timers_.find(wParam);
    try {
      if (it != self->timers_.end()) it->second->Fire();
    } catch (...) {
      // A timer's handler catches its own failures; nothing may unwind into the system.
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
