// slidesaver on Windows: the run modes on Win32 windows, text through GDI, sound
// through the system's multimedia services.
#include "interfaces/Application.h"
#include "interfaces/Sound.h"
#include "interfaces/TextEngine.h"
#include "rtl/CommandLine.h"
#include "shell/SaverModes.h"
#include "win32/Win32Platform.h"

int main(int argc, char** argv) {
  SetCommandLine(ProgramArguments(argc, argv));
  SetTextEngine(&PlatformTextEngine());
  SetSoundServices(&PlatformSoundServices());
  Win32Platform platform;
  const int code = SaverMain();
  SetSoundServices(nullptr);
  return code;
}
