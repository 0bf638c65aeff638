/*
 * Timers enrol on their first change and stay listed, enabled or not, until removed; the session
 * points the global services at its own members and clears them when it ends.
 */
#include "Headless.h"

#include <algorithm>

void HeadlessTimers::TimerChanged(TTimer& timer) {
  if (std::find(timers_.begin(), timers_.end(), &timer) == timers_.end()) timers_.push_back(&timer);
}

void HeadlessTimers::TimerRemoved(TTimer& timer) { std::erase(timers_, &timer); }

int HeadlessTimers::FireEnabled() {
  // A handler may create or destroy timers: fire from a snapshot of the enabled ones.
  std::vector<TTimer*> due;
  std::copy_if(timers_.begin(), timers_.end(), std::back_inserter(due), [](TTimer* t) { return t->Enabled(); });
  int fired = 0;
  for (TTimer* t : due) {
    // An earlier handler may have destroyed this timer, so the pointer is only compared, not
    // followed, until it is found still listed.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    t->Fire();
    ++fired;
  }
  return fired;
}

HeadlessSession::HeadlessSession(int32_t width, int32_t height, TextEngine* text,
                                 RecordingSound::LineListener soundListener)
    : screen(width, height), sound(std::move(soundListener)), ownsText_(text != nullptr) {
  SetScreen(&screen);
  SetTimerService(&timers);
  SetSoundServices(&sound);
  if (ownsText_) SetTextEngine(text);
}

// Slots are set to null, not restored: services installed before the session do not come back.
HeadlessSession::~HeadlessSession() {
  if (ownsText_) SetTextEngine(nullptr);
  SetSoundServices(nullptr);
  SetTimerService(nullptr);
  SetScreen(nullptr);
}
