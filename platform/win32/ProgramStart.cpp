// Linked into every program of the Windows build (see platform/CMakeLists.txt) and run
// before main: the x87 precision for the pixel rules, and bitmaps that GDI can draw in.
#include "DibSection.h"
#include "FpuPrecision.h"

namespace {

struct ProgramStart {
  ProgramStart() {
    UseExtendedPrecision();
    SetPixelMemoryFactory(&NewDibSection);
  }
} const programStart;

}  // namespace
