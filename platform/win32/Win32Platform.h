// The Win32 platform of the saver shell, for the life of the object: the window system,
// the primary display's size and the window timers are installed.
#pragma once

#include <memory>

class Win32WindowSystem;

class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

 private:
  std::unique_ptr<Win32WindowSystem> system_;
};
