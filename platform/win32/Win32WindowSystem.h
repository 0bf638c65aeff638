// The window system on Win32: the application's hidden window, the saver window, the
// message loop with the system's timers, and the primary display's size.
#pragma once

#include <map>
#include <memory>

#include "interfaces/Screen.h"
#include "interfaces/Timer.h"
#include "interfaces/Windowing.h"
#include "Win32Headers.h"

class Win32WindowSystem : public WindowSystem, public ScreenMetrics, public TimerService {
 public:
  Win32WindowSystem();
  ~Win32WindowSystem() override;
  Win32WindowSystem(const Win32WindowSystem&) = delete;
  Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

  // WindowSystem
  void HideApplicationButton() override;
  TWindowHandle GetForegroundWindow() override;
  TWindowHandle GetParent(TWindowHandle window) override;
  std::optional<TRect> GetWindowRect(TWindowHandle window) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowCursor(bool show) override;
  std::unique_ptr<SaverWindow> CreateSaverWindow(SaverWindowEvents& events) override;
  void Run(SaverWindow& mainWindow) override;

  // ScreenMetrics: the primary display.
  int32_t Width() override;
  int32_t Height() override;

  // TimerService: the system's window timers on the application's window.
  void TimerChanged(TTimer& timer) override;
  void TimerRemoved(TTimer& timer) override;

  // The application's hidden top-level window: it owns the program's windows, so that
  // its style decides whether the program has a task-bar button.
  HWND ApplicationHandle() const { return application_; }

 private:
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND application_ = nullptr;
  std::map<UINT_PTR, TTimer*> timers_;
  std::map<TTimer*, UINT_PTR> ids_;
  UINT_PTR nextId_ = 1;
};
