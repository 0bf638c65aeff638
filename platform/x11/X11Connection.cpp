/*
 * Opens a display, works out once its pixel format, shared memory support and monitor layout, and
 * records failed requests instead of letting Xlib end the process. Errors arrive some time after
 * the request that caused them, so a caller clears the list, makes its requests and then asks;
 * ErrorsSince and AnyErrors sync first, HasFailed does not. The monitor list is not refreshed
 * after construction.
 */
#include "X11Connection.h"


#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The resources of failed requests, collected by the error handler. Xlib calls the
// handler from inside its own calls on this thread only.
std::vector<unsigned long>& FailedResources() {
  // One list serves the whole process, because Xlib's error handler is global and not tied to a
  // connection.
  static std::vector<unsigned long> failed;
  return failed;
}

int RecordError(Display*, XErrorEvent* error) {
  FailedResources().push_back(error->resourceid);
  return 0;
}

std::string DisplayName(const char* name) {
  if (name) return name;
  const char* env = std::getenv("DISPLAY");
  // An empty DISPLAY is reported like an unset one.
  return env && *env ? env : "(DISPLAY is not set)";
}

// The monitors RandR reports, the primary one first (when there is one).
struct Monitors {
  std::vector<TRect> rects;
  bool primaryFirst = false;
};

Monitors RandrMonitors(Display* display, Window root) {
  Monitors result;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5: version 1.4 leaves the result empty, while 1.5 or 2.0 goes on.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 5))
    return result;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  if (!monitors) return result;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    const TRect r = Bounds(m.x, m.y, m.width, m.height);
    if (m.primary) {
      // Inserting at the front keeps the others in order: A, B, C with B primary becomes B, A, C.
      result.rects.insert(result.rects.begin(), r);
      result.primaryFirst = true;
    } else {
      result.rects.push_back(r);
    }
  }
  XRRFreeMonitors(monitors);
  return result;
}

std::vector<TRect> XineramaHeads(Display* display) {
  std::vector<TRect> result;
  int eventBase = 0, errorBase = 0;
  if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return result;
  int count = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
  if (!heads) return result;
  for (int i = 0; i < count; ++i) result.push_back(Bounds(heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height));
  XFree(heads);
  return result;
}

}  // namespace

X11Connection::X11Connection(const char* displayName) {
  display_ = XOpenDisplay(displayName);
  if (!display_) throw EDisplayError("cannot open display " + DisplayName(displayName));
  XSetErrorHandler(RecordError);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  visual_ = DefaultVisual(display_, screen_);
  depth_ = DefaultDepth(display_, screen_);
  // With these masks and least significant byte first, a 32-bit pixel can go to the server
  // unchanged; if any test fails, X11Backing converts each pixel before sending.
  nativePixels_ = visual_->c_class == TrueColor && (depth_ == 24 || depth_ == 32) && visual_->red_mask == 0xFF0000 &&
                  visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF &&
                  ImageByteOrder(display_) == LSBFirst;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  // This says only that the server has the extension. Whether it can reach our memory shows when
  // X11Backing attaches a segment.
  hasShm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps);
  ReadOutputs();
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

// RandR 1.5's monitors, or Xinerama's heads where RandR reports fewer; the primary is
// RandR's primary monitor, else the first head, else the whole screen.
void X11Connection::ReadOutputs() {
  const Monitors monitors = RandrMonitors(display_, root_);
  std::vector<TRect> heads = XineramaHeads(display_);
  if (heads.size() > monitors.rects.size()) {
    const auto primary = monitors.primaryFirst ? std::find(heads.begin(), heads.end(), monitors.rects.front()) : heads.end();
    // The rotation brings the primary to the front and keeps the rest in order: A, B, C with C
    // primary becomes C, A, B. The match needs an identical rectangle; without one the heads stay
    // as they came.
    if (primary != heads.end()) std::rotate(heads.begin(), primary, primary + 1);
    outputs_ = std::move(heads);
  } else {
    outputs_ = monitors.rects;
  }
  // primary() takes the front element, so the list must never stay empty.
  if (outputs_.empty())
    outputs_.push_back(Bounds(0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)));
}

bool X11Connection::ErrorsSince(unsigned long resource) {
  XSync(display_, False);
  return HasFailed(resource);
}

bool X11Connection::HasFailed(unsigned long resource) {
  const auto& failed = FailedResources();
  return std::find(failed.begin(), failed.end(), resource) != failed.end();
}

bool X11Connection::AnyErrors() {
  XSync(display_, False);
  return !FailedResources().empty();
}

void X11Connection::ClearErrors() {
  // Syncing first brings in the errors of earlier requests, which would otherwise arrive after the
  // clearing and be blamed on later ones.
  XSync(display_, False);
  FailedResources().clear();
}

Atom X11Connection::atom(const char* name) { return XInternAtom(display_, name, False); }
