// The window system on X11: the saver window, the event loop that also drives the
// timers, the primary display's size, and the calls on other programs' windows.
#pragma once


#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "X11Connection.h"
#include "interfaces/EffectPace.h"
#include "interfaces/Screen.h"
#include "interfaces/Timer.h"
#include "interfaces/Windowing.h"

class X11SaverWindow;

class X11WindowSystem : public WindowSystem, public ScreenMetrics, public TimerService, public EffectPace {
 public:
  using Clock = std::chrono::steady_clock;

  X11WindowSystem();
  ~X11WindowSystem() override;

  // WindowSystem
  void HideApplicationButton() override;
  TWindowHandle GetForegroundWindow() override;
  TWindowHandle GetParent(TWindowHandle window) override;
  std::optional<TRect> GetWindowRect(TWindowHandle window) override;
  void SetScreenSaverRunning(bool running) override;
  void ShowCursor(bool show) override;
  std::unique_ptr<SaverWindow> CreateSaverWindow(SaverWindowEvents& events) override;
  void Run(SaverWindow& mainWindow) override;

  // ScreenMetrics: the primary output, or the host's window when hosted.
  int32_t Width() override;
  int32_t Height() override;

  // TimerService
  void TimerChanged(TTimer& timer) override;
  void TimerRemoved(TTimer& timer) override;

  // EffectPace: the steps of an effect are spread over effectSeconds.
  void EffectBegins(int32_t drawingSteps) override;
  void EffectEnds() override;
  // After each drawing step sent to the screen: waits for the step's turn while an
  // effect is paced. Input, a close message or an end signal stop the waiting for the
  // rest of the effect, so that they are handled as soon as its last step is drawn.
  void PaceDrawingStep();

  X11Connection& connection();
  bool cursorHidden() const { return cursorCount_ < 0; }
  Window hostWindow() const { return hostWindow_; }
  double effectSeconds() const { return effectSeconds_; }
  void setEffectSeconds(double seconds) { effectSeconds_ = seconds; }
  // Handles the events that have arrived and fires the timers that are due, then waits
  // for the next event, timer or signal.
  void DispatchOnce(X11SaverWindow& window);
  void Forget(const X11SaverWindow& window) {
    if (shown_ == &window) shown_ = nullptr;
  }

 private:
  std::optional<TRect> HostBounds();
  void FireDueTimers();
  Clock::time_point NextDue() const;

  std::unique_ptr<X11Connection> connection_;
  Window hostWindow_ = 0;
  int cursorCount_ = 0;
  double effectSeconds_ = 0;
  X11SaverWindow* shown_ = nullptr;  // the window whose cursor follows cursorCount_
  std::map<TTimer*, Clock::time_point> due_;

  struct Pacing {
    int32_t steps = 0, drawn = 0;
    Clock::time_point start;
    bool hurried = false;
  } pacing_;
};
