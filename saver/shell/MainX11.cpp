// slidesaver on Linux: the run modes on X11, text through FreeType, sound through SDL.
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/Application.h"
#include "interfaces/Sound.h"
#include "interfaces/TextEngine.h"
#include "rtl/CommandLine.h"
#include "shell/SaverModes.h"
#include "shell/SaverOptions.h"
#include "x11/X11Platform.h"

namespace {

// One standalone full-screen saver per user: the same lock as on any other display
// server of this user's. Hosted runs (one per monitor) and previews take none.
bool AnotherSaverIsShowing(const X11Platform& platform) {
  return ParseSaverMode() == smRun && !platform.Hosted() && !TakeUserLock("slidesaver-fullscreen");
}

}  // namespace

int main(int argc, char** argv) {
  TakenArguments taken = TakeSaverOptions(ProgramArguments(argc, argv));
  if (!taken.refusal.empty()) {
    std::fprintf(stderr, "slidesaver: %s\n", taken.refusal.c_str());
    return kRefusedOptionExitCode;
  }
  SetCommandLine(std::move(taken.args));
  SetTextEngine(&PlatformTextEngine());
  try {
    X11Platform platform;
    platform.SetEffectSeconds(taken.options.effectSeconds);
    if (AnotherSaverIsShowing(platform)) return 0;
    // A host runs one process per monitor and one for its own preview: the first of
    // them plays the sound.
    if (!platform.Hosted() || TakeUserLock("slidesaver-sound")) SetSoundServices(&PlatformSoundServices());
    const int code = SaverMain();
    SetSoundServices(nullptr);
    return code;
  } catch (const EDisplayError& e) {
    std::fprintf(stderr, "slidesaver: %s\n", e.what());
    return 1;
  } catch (const EKeyboardError& e) {
    std::fprintf(stderr, "slidesaver: %s\n", e.what());
    return 1;
  }
}
