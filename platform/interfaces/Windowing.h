// The window services of the saver shell: the application's message loop, the saver
// window, and the few calls the run modes make on other programs' windows.
//
// Screen coordinates have their origin at the primary display's top-left corner, as on
// the saver's home platform, wherever that display sits in the backend's own space.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "graphics/Canvas.h"
#include "graphics/Types.h"

// Window handles travel as 32-bit integers, 0 meaning none (on X11: window ids).
using TWindowHandle = uint32_t;

// What the saver window reports to its form.
class SaverWindowEvents {
 public:
  virtual ~SaverWindowEvents() = default;
  virtual void FormActivate() = 0;   // the window became the active window
  virtual void FormKeyDown() = 0;    // any key, system keys included
  virtual void FormMouseMove() = 0;  // one mouse-move message
  // A close or destroy message reached the window: the host closed or destroyed it,
  // the system asked it to close, or the program was told to end.
  virtual void CloseMessage() = 0;
};

// A black, borderless window with a canvas on its client area. The system window is made
// when it is first needed (shown, embedded, or asked for its handle), so that bounds set
// before then are its first ones.
class SaverWindow {
 public:
  virtual ~SaverWindow() = default;
  // Draws on the client area; each drawing operation reaches the screen when it returns.
  virtual TCanvas& Canvas() = 0;
  virtual TRect BoundsRect() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // Makes the window a disabled child of the host, at the bounds set, and creates it.
  virtual void EmbedIn(TWindowHandle host) = 0;
  // Ends the application's message loop when this is the main window.
  virtual void Close() = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Keeps the program off the task bar.
  virtual void HideApplicationButton() = 0;
  virtual TWindowHandle GetForegroundWindow() = 0;
  // The window's parent, or the owner of an owned pop-up; 0 when it has neither.
  virtual TWindowHandle GetParent(TWindowHandle window) = 0;
  // The window's outer rectangle in screen coordinates; nothing when it names no window.
  virtual std::optional<TRect> GetWindowRect(TWindowHandle window) = 0;
  // Tells the system that a saver runs (so that it does not start another).
  virtual void SetScreenSaverRunning(bool running) = 0;
  // One step up or down on the cursor's display count: shown while the count is >= 0.
  virtual void ShowCursor(bool show) = 0;
  // The topmost, stay-on-top saver window, not yet shown.
  virtual std::unique_ptr<SaverWindow> CreateSaverWindow(SaverWindowEvents& events) = 0;
  // Shows the main window and runs the message loop, timers included, until it closes.
  virtual void Run(SaverWindow& mainWindow) = 0;
};

WindowSystem& CurrentWindowSystem();
void SetWindowSystem(WindowSystem* system);
