// The headless backend: a screen of a chosen size and timers fired on demand, for tools
// and tests that run the slideshow without a display.
#pragma once

#include <vector>

#include "headless/RecordingSound.h"
#include "interfaces/Screen.h"
#include "interfaces/TextEngine.h"
#include "interfaces/Timer.h"

class HeadlessScreen : public ScreenMetrics {
 public:
  HeadlessScreen(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t Width() override { return width_; }
  int32_t Height() override { return height_; }

 private:
  int32_t width_, height_;
};

// No clock: FireEnabled runs each timer that is enabled at once, whatever its interval.
class HeadlessTimers : public TimerService {
 public:
  void TimerChanged(TTimer& timer) override;
  void TimerRemoved(TTimer& timer) override;
  // Fires every enabled timer once; returns how many fired.
  int FireEnabled();

 private:
  std::vector<TTimer*> timers_;
};

// The whole headless platform for the life of the object: a screen of the given size,
// timers fired on demand and recorded sound are installed, and so is the text engine
// when one is given (otherwise the one installed stays). All are uninstalled at the end.
class HeadlessSession {
 public:
  HeadlessSession(int32_t width, int32_t height, TextEngine* text = nullptr,
                  RecordingSound::LineListener soundListener = {});
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  HeadlessScreen screen;
  HeadlessTimers timers;
  RecordingSound sound;

 private:
  bool ownsText_;
};
