// The slideshow engine: a timer-driven slide loop that composes each slide at screen
// size, scales it to the window and plays a random enabled transition onto the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/SaverSettings.h"
#include "engine/CdSound.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "interfaces/Timer.h"
#include "transitions/CcTransition.h"

class TCbScreenSaver {
 public:
  // R is the window's bounds rectangle (Right and Bottom one past its last pixel).
  // The settings are copied. Failures (such as the title page's) reach the caller.
  TCbScreenSaver(TCanvas* Canvas, const TRect& R, const TSaverSettings& Settings, bool Preview);
  virtual ~TCbScreenSaver();
  TCbScreenSaver(const TCbScreenSaver&) = delete;
  TCbScreenSaver& operator=(const TCbScreenSaver&) = delete;

  // Shows the background, starts the sound and the slide loop; called once.
  void Start();
  // Ends the slide loop and destroys the engine.
  static void Stop(std::unique_ptr<TCbScreenSaver> Saver);

  // What the last tick did, for tools that render a show: the slide shown, the effect
  // played (0 when the frame was copied without one) and why the show halted, if it did.
  int32_t CurrentIndex() const { return FCurrentIndex; }
  int32_t LastEffect() const { return FLastEffect; }
  const std::string& HaltReason() const { return FHaltReason; }
  bool Halted() const { return !FHaltReason.empty(); }
  int32_t IntervalMs() const { return FIntervalMs; }

 protected:
  // Picture n (counted from 0); the engine uses it only within the tick that asked.
  virtual TGraphic* GetGraphic(int32_t n) = 0;
  // The sound file's full name, possibly empty.
  virtual std::string GetSoundFileName() = 0;

 private:
  TCanvas* FCanvas;
  TSaverSettings FSettings;
  bool FPreview;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TBitmap> FTitleBitmap;
  std::unique_ptr<TBitmap> FWorkBitmap;
  std::unique_ptr<TBitmap> FStageBitmap;
  std::unique_ptr<TCcTransition> FTransition;
  std::unique_ptr<TCdSound> FSound;
  int32_t FCurrentIndex = 0;
  int32_t FIntervalMs = 0;
  int32_t FLastEffect = 0;
  std::string FHaltReason;

  void TimerTick();
  void PrepareFrame();
  void ComposeFrame();
  void AdvanceIndex();
  void RunRandomTransition();
  void StartSound();
  void DrawTitlePage();
  void DrawCaption();
  void FitPicture(TGraphic& g);
};
