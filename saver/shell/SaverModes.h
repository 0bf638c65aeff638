// The program entry of slidesaver: the run mode read from the command line, and one
// routine per mode. Each routine creates exactly one main window and runs the message
// loop until it closes.
#pragma once

#include <cstdint>

#include "interfaces/Windowing.h"

enum TSaverMode : uint8_t {
  smConfig = 0,    // settings dialog
  smPreview = 1,   // live preview inside a window named on the command line
  smRun = 2,       // full-screen saver
  smPassword = 3,  // password change: nothing is done
};

// Set once before any window exists. SaverMode is written only by ParseSaverMode,
// ConfigParent only by RunConfig.
extern TSaverMode SaverMode;
extern TWindowHandle ConfigParent;

// Reads the mode from argument 1 (its second character) and stores it in SaverMode.
TSaverMode ParseSaverMode();

void RunConfig();
void RunPreview();
void RunSaver();
void RunPassword();

// The first integer when the condition holds, else the second.
inline int32_t Iif(bool condition, int32_t whenTrue, int32_t whenFalse) { return condition ? whenTrue : whenFalse; }

// Steps 2 to 5 of the program entry: hides the application's task-bar button, reads the
// mode and runs its routine. Returns the program's exit code.
int SaverMain();
