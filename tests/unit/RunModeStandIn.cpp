// The run modes' program-wide values and Iif, for test programs that drive the settings
// dialog without linking the run modes, which would bring the saver window's backend.
#include "shell/SaverModes.h"

TSaverMode SaverMode = smConfig;
TWindowHandle ConfigParent = 0;

int32_t Iif(bool condition, int32_t whenTrue, int32_t whenFalse) { return condition ? whenTrue : whenFalse; }
