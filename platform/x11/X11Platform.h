// The X11 platform of the saver shell, for the life of the object: the window system,
// the primary display's size and the timers are installed; the display is opened when
// first needed. No Xlib header is seen through this one.
#pragma once

#include <memory>

#include "rtl/Exceptions.h"

// The display cannot be used as the saver needs it (it cannot be opened, or its keyboard
// cannot be had); the message says which.
class EDisplayError : public Exception {
 public:
  using Exception::Exception;
};

// Full screen could not take the keyboard: another program holds it, and keys pressed
// under the saver would reach that program unseen.
class EKeyboardError : public EDisplayError {
 public:
  using EDisplayError::EDisplayError;
};

class X11WindowSystem;

// The end signal (SIGTERM, SIGINT or SIGHUP) that ended the event loop; 0 if none did.
int EndSignal();
// Ends the process by sig with its default action, as a program that does not catch it
// ends: its parent sees it killed by the signal.
[[noreturn]] void EndBySignal(int sig);

class X11Platform {
 public:
  X11Platform();
  ~X11Platform();
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

  // A screen-saver host handed us its window (XSCREENSAVER_WINDOW): full-screen mode
  // draws there, at that window's size, and leaves input to the host.
  bool Hosted() const;
  // Spreads each effect's steps over at least this many seconds (0: as fast as drawn).
  void SetEffectSeconds(double seconds);

 private:
  std::unique_ptr<X11WindowSystem> system_;
};
