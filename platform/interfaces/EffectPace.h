// A backend may spread an effect's drawing steps over time: the transition player says
// when an effect begins, with how many drawing operations it will make, and when it
// ends. Without a pace installed, effects draw as fast as they can.
#pragma once

#include <cstdint>

class EffectPace {
 public:
  virtual ~EffectPace() = default;
  virtual void EffectBegins(int32_t drawingSteps) = 0;
  virtual void EffectEnds() = 0;
};

// nullptr when none is installed.
EffectPace* CurrentEffectPace();
void SetEffectPace(EffectPace* pace);
