// The saver window's form: black and borderless, it owns the slideshow while it runs.
// Full screen it covers the primary display, hides the cursor and ends on a key or on
// the fourth mouse move; as a preview it lives inside a host window until the host
// closes it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/CbScreenSaver.h"
#include "interfaces/Windowing.h"

class TCaSaverForm : public SaverWindowEvents {
 public:
  // Makes the platform's window and runs FormCreate.
  explicit TCaSaverForm(WindowSystem& windows);
  // Runs FormDestroy, then releases the window.
  ~TCaSaverForm() override;
  TCaSaverForm(const TCaSaverForm&) = delete;
  TCaSaverForm& operator=(const TCaSaverForm&) = delete;

  SaverWindow& Window() { return *FWindow; }

  // Creates and starts the slideshow, unless one runs already. Creating it may fail (a
  // data file that exists but cannot be read); the failure reaches the caller and
  // FSaver stays empty.
  void StartSaver();
  void StopSaver();
  // Once only: StopSaver, then Close.
  void FinishSaver();
  bool HasSaver() const { return FSaver != nullptr; }

  void FormActivate() override;
  void FormKeyDown() override;
  void FormMouseMove() override;
  void CloseMessage() override;

 private:
  void FormCreate();
  void FormDestroy();

  WindowSystem& FWindows;
  std::unique_ptr<SaverWindow> FWindow;
  std::unique_ptr<TCbScreenSaver> FSaver;
  bool FFinished = false;
  int32_t FMoveCount = 0;
};

// The instance that the run-mode routines create.
extern TCaSaverForm* CaSaverForm;
