/*
 * Passes each actual change of a timer's settings to the service bound at construction.
 */
#include "interfaces/Timer.h"

TTimer::TTimer() : service_(CurrentTimerService()) { service_.TimerChanged(*this); }

TTimer::~TTimer() { service_.TimerRemoved(*this); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  service_.TimerChanged(*this);
}

void TTimer::SetInterval(uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  service_.TimerChanged(*this);
}

void TTimer::Fire() {
  // Calling an empty OnTimer would throw std::bad_function_call, so it is tested first.
  if (enabled_ && OnTimer) OnTimer();
}
