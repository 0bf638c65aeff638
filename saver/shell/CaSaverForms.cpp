#include "CaSaverForms.h"

#include "engine/CaScreenSaverMain.h"
#include "interfaces/Screen.h"
#include "shell/SaverModes.h"

TCaSaverForm* CaSaverForm = nullptr;

TCaSaverForm::TCaSaverForm(WindowSystem& windows) : FWindows(windows), FWindow(windows.CreateSaverWindow(*this)) {
  FormCreate();
}

TCaSaverForm::~TCaSaverForm() {
  FormDestroy();
  // Whatever ended the loop, a slideshow still running stops here, with its sound.
  StopSaver();
}

// The window is black in every mode (the platform's window already is); full screen
// it also hides the cursor and covers the primary display.
void TCaSaverForm::FormCreate() {
  if (SaverMode != smRun) return;
  FWindows.ShowCursor(false);
  FFinished = false;
  FMoveCount = 0;
  FWindow->SetBounds(0, 0, Screen().Width(), Screen().Height());
}

void TCaSaverForm::FormDestroy() {
  if (SaverMode == smRun)
    FWindows.ShowCursor(true);
  else
    StopSaver();
}

void TCaSaverForm::StartSaver() {
  if (FSaver) return;
  const TRect R = FWindow->BoundsRect();
  FSaver = std::make_unique<TCaScreenSaverMain>(&FWindow->Canvas(), R, SaverMode == smPreview);
  FSaver->Start();
}

void TCaSaverForm::StopSaver() {
  if (FSaver) TCbScreenSaver::Stop(std::move(FSaver));
  FSaver = nullptr;
}

void TCaSaverForm::FinishSaver() {
  if (FFinished) return;
  FFinished = true;
  StopSaver();
  FWindow->Close();
}

// A slideshow that cannot be made leaves the window black; it still ends on input, and
// a later activation tries again. Once finished, the window may still become active
// while it winds down (destroying a monitor's cover activates it): no new show starts.
void TCaSaverForm::FormActivate() {
  if (FFinished) return;
  try {
    StartSaver();
  } catch (const std::exception&) {
  }
}

void TCaSaverForm::FormKeyDown() {
  if (SaverMode == smRun) FinishSaver();
}

// The position is not looked at: three moves are tolerated, the fourth ends the saver.
void TCaSaverForm::FormMouseMove() {
  if (SaverMode != smRun) return;
  ++FMoveCount;
  if (FMoveCount > 3) FinishSaver();
}

void TCaSaverForm::CloseMessage() { FWindow->Close(); }
