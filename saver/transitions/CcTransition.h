// The transition player: twenty animated ways from the picture on a canvas to a new one.
#pragma once

#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

class TCcTransition {
 public:
  TCcTransition() = default;
  virtual ~TCcTransition() = default;
  TCcTransition(const TCcTransition&) = delete;
  TCcTransition& operator=(const TCcTransition&) = delete;

  // Plays effect Number (1..20) from Bitmap onto Canvas, step after step, and returns
  // when its last step is drawn. Any other number draws nothing. Never throws: a
  // failure ends the effect where it happened.
  void Execute(TBitmap* Bitmap, TCanvas* Canvas, int32_t Number);

  // How many drawing operations effect Number makes, whatever the size (0 for a number
  // that is no effect). An installed effect pace hears it when the effect begins.
  static int32_t DrawingSteps(int32_t Number);

 private:
  TBitmap* FBitmap = nullptr;
  TCanvas* FCanvas = nullptr;
  int32_t FEffectNumber = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;

  void SlideEffect(int32_t Direction);
  void WipeEffect(int32_t Direction);
  void ZoomInEffect();
  void ZoomOutEffect();
  void WindowOpenEffect();
  void WindowCloseEffect();
  void RandomStripsEffect(int32_t Direction);
  void BlindsEffect(int32_t Direction);

  void SetPatternBrush();
  void ResetBrush();
  // Fills R with the new picture's own pixels (the pattern brush).
  void Paint(const TRect& R);
};
