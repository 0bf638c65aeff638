// slidesaver on Linux: the run modes on X11, text through FreeType, sound through SDL.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interfaces/Application.h"
#include "interfaces/Sound.h"
#include "interfaces/TextEngine.h"
#include "rtl/CommandLine.h"
#include "shell/SaverModes.h"
#include "x11/X11Platform.h"

namespace {

struct Preferences {
  double effectSeconds = 0;
};

// Our own preferences begin with two dashes, which no switch of the run modes does;
// they are taken out before the mode is read.
std::vector<std::string> TakePreferences(int argc, char** argv, Preferences& prefs) {
  std::vector<std::string> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--effect-seconds" && i + 1 < argc) {
      prefs.effectSeconds = std::max(0.0, std::strtod(argv[++i], nullptr));
    } else if (arg.rfind("--effect-seconds=", 0) == 0) {
      prefs.effectSeconds = std::max(0.0, std::strtod(arg.c_str() + 17, nullptr));
    } else {
      args.push_back(arg);
    }
  }
  return args;
}

// One standalone full-screen saver per user: the same lock as on any other display
// server of this user's. Hosted runs (one per monitor) and previews take none.
bool AnotherSaverIsShowing(const X11Platform& platform) {
  return ParseSaverMode() == smRun && !platform.Hosted() && !TakeUserLock("slidesaver-fullscreen");
}

}  // namespace

int main(int argc, char** argv) {
  Preferences prefs;
  SetCommandLine(TakePreferences(argc, argv, prefs));
  SetTextEngine(&PlatformTextEngine());
  try {
    X11Platform platform;
    platform.SetEffectSeconds(prefs.effectSeconds);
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
