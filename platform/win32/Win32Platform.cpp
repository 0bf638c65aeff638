/*
 * Installs one object as window system, screen and timer service, and withdraws all three before
 * destroying it.
 */
#include "Win32Platform.h"

#include "Win32WindowSystem.h"

Win32Platform::Win32Platform() : system_(std::make_unique<Win32WindowSystem>()) {
  SetWindowSystem(system_.get());
  SetScreen(system_.get());
  SetTimerService(system_.get());
}

Win32Platform::~Win32Platform() {
  SetTimerService(nullptr);
  SetScreen(nullptr);
  SetWindowSystem(nullptr);
}
