// The services a program installs at start, one of each kind.
#include "interfaces/EffectPace.h"
#include "interfaces/Screen.h"
#include "interfaces/Sound.h"
#include "interfaces/TextEngine.h"
#include "interfaces/Timer.h"
#include "interfaces/Windowing.h"
#include "rtl/Exceptions.h"

namespace {

// Turns an empty slot into an exception naming the service, so callers get a reference without
// checking: a null g_screen gives "No screen installed".
template <typename Service>
Service& Installed(Service* service, const char* what) {
  if (!service) throw Exception(std::string("No ") + what + " installed");
  return *service;
}

// Sound is optional: without services, commands go nowhere.
class SilentSound : public SoundServices {
 public:
  void SendCommand(const std::string&) override {}
  void PlayWaveSound(const char*, uint32_t) override {}
};

// Plain pointers to objects owned elsewhere: the setters replace them without deleting, so a
// service must outlive its installation, and nullptr uninstalls it.
TextEngine* g_text = nullptr;
ScreenMetrics* g_screen = nullptr;
TimerService* g_timers = nullptr;
SoundServices* g_sound = nullptr;
WindowSystem* g_windows = nullptr;
EffectPace* g_pace = nullptr;

}  // namespace

TextEngine& CurrentTextEngine() { return Installed(g_text, "text engine"); }
void SetTextEngine(TextEngine* engine) { g_text = engine; }

ScreenMetrics& Screen() { return Installed(g_screen, "screen"); }
void SetScreen(ScreenMetrics* screen) { g_screen = screen; }

TimerService& CurrentTimerService() { return Installed(g_timers, "timer service"); }
void SetTimerService(TimerService* service) { g_timers = service; }

WindowSystem& CurrentWindowSystem() { return Installed(g_windows, "window system"); }
void SetWindowSystem(WindowSystem* system) { g_windows = system; }

// Hands out the bare pointer, null included, since running without a pace is normal; callers must
// test it.
EffectPace* CurrentEffectPace() { return g_pace; }
void SetEffectPace(EffectPace* pace) { g_pace = pace; }

SoundServices& CurrentSoundServices() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid; it also steps in again after SetSoundServices(nullptr).
  static SilentSound silent;
  return g_sound ? *g_sound : silent;
}
void SetSoundServices(SoundServices* services) { g_sound = services; }
