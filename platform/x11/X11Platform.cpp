/*
 * Installs one X11WindowSystem as window system, screen and timer service, and withdraws it in the
 * destructor before the object itself goes.
 */
#include "X11Platform.h"

#include "X11WindowSystem.h"

X11Platform::X11Platform() : system_(std::make_unique<X11WindowSystem>()) {
  SetWindowSystem(system_.get());
  SetScreen(system_.get());
  SetTimerService(system_.get());
}

X11Platform::~X11Platform() {
  SetEffectPace(nullptr);
  SetTimerService(nullptr);
  SetScreen(nullptr);
  SetWindowSystem(nullptr);
}

bool X11Platform::Hosted() const { return system_->hostWindow() != 0; }

void X11Platform::SetEffectSeconds(double seconds) {
  system_->setEffectSeconds(seconds);
  // Zero or a negative value uninstalls the pace.
  SetEffectPace(seconds > 0 ? system_.get() : nullptr);
}
