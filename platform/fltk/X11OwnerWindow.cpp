#include "X11OwnerWindow.h"

#include <FL/Fl.H>

#include <algorithm>

#include "x11/X11Property.h"

namespace {

// Errors of the requests made while it lives are dropped: the owner belongs to another
// program and may go at any moment.
class X11ErrorTrap {
 public:
  X11ErrorTrap() {
    XSync(fl_display, False);
    previous_ = XSetErrorHandler(Ignore);
  }
  ~X11ErrorTrap() {
    XSync(fl_display, False);
    XSetErrorHandler(previous_);
  }
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

 private:
  static int Ignore(Display*, XErrorEvent*) { return 0; }
  XErrorHandler previous_;
};

// Selected on the shield, these events end there instead of reaching the owner.
constexpr long kShieldEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask;

// Whether a window manager runs that activates windows on request (_NET_ACTIVE_WINDOW).
bool ManagerActivates(Atom activeWindow) {
  const Atom supported = XInternAtom(fl_display, "_NET_SUPPORTED", False);
  const auto atoms = ReadProperty32(fl_display, RootWindow(fl_display, fl_screen), supported, XA_ATOM, 4096);
  return atoms && std::ranges::find(*atoms, activeWindow) != atoms->end();
}

}  // namespace

X11OwnerLock* X11OwnerLock::active_ = nullptr;

X11OwnerLock::X11OwnerLock(Window owner, Fl_Window& dialog) : owner_(owner), dialog_(dialog) {
  fl_open_display();
  X11ErrorTrap trap;
  XSetWindowAttributes attributes{};
  attributes.event_mask = kShieldEvents;
  // Larger than any window; the owner clips it to its own size, whatever it grows to.
  shield_ = XCreateWindow(fl_display, owner_, 0, 0, 32767, 32767, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  XMapRaised(fl_display, shield_);
  XSelectInput(fl_display, owner_, FocusChangeMask);
  active_ = this;
  Fl::add_handler(HandOnFocus);
}

X11OwnerLock::~X11OwnerLock() {
  Fl::remove_handler(HandOnFocus);
  active_ = nullptr;
  X11ErrorTrap trap;
  XSelectInput(fl_display, owner_, NoEventMask);
  XDestroyWindow(fl_display, shield_);
}

// FLTK hands the X events of windows it does not know to its handlers as event 0.
int X11OwnerLock::HandOnFocus(int event) {
  if (event != 0 || !fl_xevent || !active_) return 0;
  const XEvent& x = *fl_xevent;
  if (x.type != FocusIn || x.xfocus.window != active_->owner_ || !active_->dialog_.shown()) return 0;
  X11ActivateWindow(fl_xid(&active_->dialog_));
  return 1;
}

void X11SetTransientFor(Fl_Window& dialog, Window owner) {
  X11ErrorTrap trap;
  XSetTransientForHint(fl_display, fl_xid(&dialog), owner);
}

void X11ActivateWindow(Window window) {
  fl_open_display();
  X11ErrorTrap trap;
  XRaiseWindow(fl_display, window);
  const Atom activeWindow = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
  if (ManagerActivates(activeWindow)) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = activeWindow;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;  // as a pager asks: the user's own choice, not focus stealing
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    return;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(fl_display, window, &attributes) && attributes.map_state == IsViewable) {
    XSetInputFocus(fl_display, window, RevertToParent, CurrentTime);
  }
}
