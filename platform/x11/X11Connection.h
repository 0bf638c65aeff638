// One connection to the X server: the screen's visual, MIT-SHM, the outputs (monitors)
// and an error trap, so that a request on a window that has gone away is reported to
// the caller instead of ending the program.
#pragma once

#include <string>
#include <vector>

#include "graphics/Types.h"
#include "X11Platform.h"
#include "XlibHeaders.h"

class X11Connection {
 public:
  // Throws EDisplayError naming the display.
  explicit X11Connection(const char* displayName = nullptr);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  // The visual stores pixels as 0x00RRGGBB in 32 bits, as our bitmaps do.
  bool nativePixels() const { return nativePixels_; }
  bool hasShm() const { return hasShm_; }

  // The monitors, in the root window's coordinates; the primary one first. A screen
  // without RandR or Xinerama is one output covering the whole root window.
  const std::vector<TRect>& outputs() const { return outputs_; }
  const TRect& primary() const { return outputs_.front(); }

  // Errors of requests made since the last call, for the resources that were named.
  // Syncs with the server first so that every earlier request has been answered.
  bool ErrorsSince(unsigned long resource);
  bool AnyErrors();
  // The same without waiting for the server: only what has been answered so far.
  static bool HasFailed(unsigned long resource);
  void ClearErrors();

  // An atom by name, made if missing.
  Atom atom(const char* name);

 private:
  void ReadOutputs();

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool nativePixels_ = false;
  bool hasShm_ = false;
  std::vector<TRect> outputs_;
};
