// Timers driven by the platform's event loop.
#pragma once

#include <cstdint>
#include <functional>

class TTimer;

// Keeps the enabled timers and calls them when they are due, from the event loop.
class TimerService {
 public:
  virtual ~TimerService() = default;
  // The timer's Enabled or Interval changed (or it is new): (re)arm or disarm it.
  virtual void TimerChanged(TTimer& timer) = 0;
  // The timer is being destroyed.
  virtual void TimerRemoved(TTimer& timer) = 0;
};

TimerService& CurrentTimerService();
void SetTimerService(TimerService* service);

// A timer with no owner: while enabled, its handler runs every Interval milliseconds,
// counted from when it was enabled or last fired.
class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t milliseconds);

  std::function<void()> OnTimer;

  // Called by the timer service when the timer is due.
  void Fire();

 private:
  bool enabled_ = true;  // a new timer is enabled, with a one-second interval
  uint32_t interval_ = 1000;
  TimerService& service_;
};
