// slidesaver on Linux: the run modes on X11, text through FreeType, sound through SDL.
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/Application.h"
#include "interfaces/Sound.h"
#include "interfaces/TextEngine.h"
#include "rtl/CommandLine.h"
#include "sdl/SdlSound.h"
#include "shell/SaverModes.h"
#include "shell/SaverOptions.h"
#include "x11/X11Platform.h"

namespace {

// One standalone full-screen saver per user: the same lock as on any other display
// server of this user's. Hosted runs (one per monitor) and previews take none.
bool AnotherSaverIsShowing(const X11Platform& platform) {
  return ParseSaverMode() == smRun && !platform.Hosted() && !TakeUserLock("slidesaver-fullscreen");
}

// A host runs one process per monitor and one for its own preview, and starts the next
// one while the last may still be ending: one of them plays the sound, the one that holds
// the user's sound lock. The others wait for it, as long as they run, and only once they
// have a sound to play. A machine without a sound device runs the show silently: full
// screen says so in one line; a host's copies say nothing, as its log gathers their stderr.
void ShareSound(SdlSound& sound, bool hosted) {
  if (!hosted) {
    sound.OnUnavailable([](const std::string& reason) {
      std::fprintf(stderr, "slidesaver: no sound device, the show is silent (%s)\n", reason.c_str());
    });
    return;
  }
  sound.OpenOnlyThrough([] { return TakeUserLock("slidesaver-sound"); });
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
  int endSignal = 0;
  int code = 0;
  try {
    X11Platform platform;
    platform.SetEffectSeconds(taken.options.effectSeconds);
    if (AnotherSaverIsShowing(platform)) return 0;
    SdlSound sound;  // within the platform's life: it may wait on a timer
    ShareSound(sound, platform.Hosted());
    SetSoundServices(&sound);
    code = SaverMain();
    SetSoundServices(nullptr);
    // A host ends its copies with SIGTERM and logs any other end as abnormal: once
    // everything is cleaned up, a hosted copy ends by the signal it got. Full screen and
    // preview exit with their code.
    if (platform.Hosted()) endSignal = EndSignal();
  } catch (const EDisplayError& e) {  // no display, or full screen without its keyboard
    std::fprintf(stderr, "slidesaver: %s\n", e.what());
    return 1;
  }
  if (endSignal) EndBySignal(endSignal);
  return code;
}
