// The primary display and the program's own identity.
#pragma once

#include <cstdint>

class ScreenMetrics {
 public:
  virtual ~ScreenMetrics() = default;
  // Width and height of the primary display in pixels, read afresh on every call.
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
};

ScreenMetrics& Screen();
void SetScreen(ScreenMetrics* screen);
