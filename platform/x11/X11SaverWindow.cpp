#include "X11SaverWindow.h"


#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr long kFullScreenEvents =
    ExposureMask | KeyPressMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask | VisibilityChangeMask;
constexpr long kCoverEvents = KeyPressMask | PointerMotionMask;
// A preview selects no input: keys and the mouse belong to the host.
constexpr long kPreviewEvents = ExposureMask | StructureNotifyMask;

// How long full screen waits for the keyboard before it gives up, and for the pointer.
constexpr auto kKeyboardWait = std::chrono::seconds(3);
constexpr auto kPointerWait = std::chrono::seconds(1);
// The least time between two raises of the full-screen window.
constexpr auto kRaiseSpacing = std::chrono::milliseconds(250);

TRect EventRect(const XExposeEvent& e) { return Bounds(e.x, e.y, e.width, e.height); }

}  // namespace

X11SaverWindow::X11SaverWindow(X11WindowSystem& system, SaverWindowEvents& events)
    : system_(system), events_(events), connection_(system.connection()) {
  canvas_.SetObserver(this);
}

X11SaverWindow::~X11SaverWindow() {
  system_.Forget(*this);
  Display* display = connection_.display();
  if (grabbed_) {
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
  }
  backing_.reset();
  for (Window cover : covers_) XDestroyWindow(display, cover);
  if (window_ && kind_ != Kind::Hosted) XDestroyWindow(display, window_);
  if (gc_) XFreeGC(display, gc_);
  if (blank_) XFreeCursor(display, blank_);
  XSync(display, False);
}

TCanvas& X11SaverWindow::Canvas() {
  if (!backing_) MakeBacking();
  return canvas_;
}

void X11SaverWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  bounds_ = Bounds(left, top, width, height);
  if (backing_ && (backing_->surface().Width != width || backing_->surface().Height != height)) MakeBacking();
  if (window_ && kind_ != Kind::Hosted) {
    const TRect origin = kind_ == Kind::FullScreen ? connection_.primary() : TRect{};
    XMoveResizeWindow(connection_.display(), window_, origin.Left + left, origin.Top + top, std::max(width, 1),
                      std::max(height, 1));
  }
}

void X11SaverWindow::MakeBacking() {
  backing_.reset();  // the old memory goes first: a screen-sized segment is large
  backing_ = std::make_unique<X11Backing>(connection_, bounds_.Width(), bounds_.Height());
  canvas_.SetSurface(backing_->surface());
}

Window X11SaverWindow::CreateBlackWindow(Window parent, const TRect& r, long eventMask, bool overrideRedirect) {
  Display* display = connection_.display();
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(display, connection_.screen());
  a.border_pixel = 0;
  a.event_mask = eventMask;
  a.override_redirect = overrideRedirect;
  const Window w = XCreateWindow(display, parent, r.Left, r.Top, std::max(r.Width(), 1), std::max(r.Height(), 1), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect, &a);
  XClassHint hint{const_cast<char*>("slidesaver"), const_cast<char*>("Slidesaver")};
  XSetClassHint(display, w, &hint);
  XStoreName(display, w, "slidesaver");
  return w;
}

// The window stands at the primary output's origin, which on X11 need not be (0, 0).
void X11SaverWindow::CreateFullScreen() {
  kind_ = Kind::FullScreen;
  const TRect origin = connection_.primary();
  window_ = CreateBlackWindow(connection_.root(),
                              Bounds(origin.Left + bounds_.Left, origin.Top + bounds_.Top, bounds_.Width(), bounds_.Height()),
                              kFullScreenEvents, true);
  Atom deleteWindow = connection_.atom("WM_DELETE_WINDOW");
  XSetWMProtocols(connection_.display(), window_, &deleteWindow, 1);
  CreateCovers();
}

// Every other output shows plain black while the saver runs; input there counts too.
void X11SaverWindow::CreateCovers() {
  const auto& outputs = connection_.outputs();
  for (size_t i = 1; i < outputs.size(); ++i) covers_.push_back(CreateBlackWindow(connection_.root(), outputs[i], kCoverEvents, true));
}

// The host's window is drawn into as it is; the host keeps its input and its cursor.
void X11SaverWindow::CreateHosted() {
  kind_ = Kind::Hosted;
  window_ = host_ = system_.hostWindow();
  XSelectInput(connection_.display(), window_, kPreviewEvents);
}

void X11SaverWindow::EmbedIn(TWindowHandle host) {
  kind_ = Kind::Preview;
  host_ = host;
  Display* display = connection_.display();
  window_ = CreateBlackWindow(host, bounds_, kPreviewEvents, false);
  // The host's destruction ends the preview; its own input mask is not changed by ours.
  XSelectInput(display, host, StructureNotifyMask);
  Atom deleteWindow = connection_.atom("WM_DELETE_WINDOW");
  XSetWMProtocols(display, window_, &deleteWindow, 1);
  XMapWindow(display, window_);
  XFlush(display);
}

void X11SaverWindow::Show() {
  Display* display = connection_.display();
  if (!window_) {
    if (system_.hostWindow())
      CreateHosted();
    else
      CreateFullScreen();
  }
  gc_ = XCreateGC(display, window_, 0, nullptr);
  ApplyCursor();
  if (kind_ == Kind::FullScreen) {
    for (Window cover : covers_) XMapRaised(display, cover);
    XMapRaised(display, window_);
    Grab();
  }
  XFlush(display);
  // A window that is already on the screen becomes active at once.
  if (kind_ == Kind::Hosted) events_.FormActivate();
}

// Another client may hold a grab for a moment (a menu closing): keep trying. Meanwhile
// the focus is on our window, so that keys that are not grabbed elsewhere come to us.
// Without the keyboard, keys pressed under the black window would reach another program
// unseen: full screen does not run without it. The pointer is tried for a shorter time;
// without it the saver still ends on any key.
void X11SaverWindow::Grab() {
  Display* display = connection_.display();
  XSync(display, False);
  const auto start = std::chrono::steady_clock::now();
  bool keyboard = false, pointer = false, focused = false;
  for (;;) {
    keyboard = keyboard ||
               XGrabKeyboard(display, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    pointer = pointer || XGrabPointer(display, window_, True, PointerMotionMask, GrabModeAsync, GrabModeAsync, None,
                                      system_.cursorHidden() ? blank_ : None, CurrentTime) == GrabSuccess;
    grabbed_ = keyboard || pointer;
    const auto waited = std::chrono::steady_clock::now() - start;
    if (keyboard && (pointer || waited >= kPointerWait)) return;
    if (waited >= kKeyboardWait) throw EKeyboardError("cannot grab the keyboard: another program holds it");
    if (!keyboard && !focused) {
      XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
      focused = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A hidden cursor is an empty one on our windows; hosted windows keep the host's.
void X11SaverWindow::ApplyCursor() {
  if (!window_ || kind_ == Kind::Hosted) return;
  Display* display = connection_.display();
  if (system_.cursorHidden()) {
    if (!blank_) {
      static const char empty[1] = {0};
      const Pixmap pixmap = XCreateBitmapFromData(display, window_, empty, 1, 1);
      XColor black{};
      blank_ = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(display, pixmap);
    }
    XDefineCursor(display, window_, blank_);
    for (Window cover : covers_) XDefineCursor(display, cover, blank_);
  } else {
    XUndefineCursor(display, window_);
    for (Window cover : covers_) XUndefineCursor(display, cover);
  }
  XFlush(display);
}

void X11SaverWindow::CanvasChanged(const TRect& changed) {
  if (!window_ || !gc_ || closed_) return;
  backing_->Push(window_, gc_, changed);
  system_.PaceDrawingStep();
}

// Another program that also keeps itself on top would answer each raise with its own:
// raises are spaced, so that such a fight costs a few frames a second instead of all of
// them, and a raise is only made while a window of someone else's lies over ours.
void X11SaverWindow::RaiseWhenDue() {
  const auto now = std::chrono::steady_clock::now();
  if (!raiseWanted_ || now < nextRaise_) return;
  raiseWanted_ = false;
  if (!CoveredByOthers()) return;
  XRaiseWindow(connection_.display(), window_);
  nextRaise_ = now + kRaiseSpacing;
}

std::chrono::steady_clock::time_point X11SaverWindow::RaiseDue() const {
  return raiseWanted_ ? nextRaise_ : std::chrono::steady_clock::time_point::max();
}

// Whether a window that shows something and is not ours lies above ours and over part of
// it. The root's children come from the bottom of the stack to its top.
bool X11SaverWindow::CoveredByOthers() {
  Display* display = connection_.display();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, connection_.root(), &root, &parent, &children, &count)) return false;
  const TRect origin = connection_.primary();
  const TRect ours = Bounds(origin.Left + bounds_.Left, origin.Top + bounds_.Top, bounds_.Width(), bounds_.Height());
  const auto start = std::find(children, children + count, window_);
  const bool covered = std::any_of(start == children + count ? start : start + 1, children + count, [&](Window w) {
    XWindowAttributes a{};
    if (IsOurs(w) || !XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
      return false;
    const int border = 2 * a.border_width;
    return a.x < ours.Right && ours.Left < a.x + a.width + border && a.y < ours.Bottom &&
           ours.Top < a.y + a.height + border;
  });
  if (children) XFree(children);
  return covered;
}

bool X11SaverWindow::IsOurs(Window w) const {
  return w == window_ || std::find(covers_.begin(), covers_.end(), w) != covers_.end();
}

bool X11SaverWindow::Lost() const {
  return (window_ && X11Connection::HasFailed(window_)) || (host_ && X11Connection::HasFailed(host_));
}

void X11SaverWindow::HandleEvent(const XEvent& e) {
  switch (e.type) {
    case Expose:
      if (e.xexpose.window == window_ && backing_) backing_->Push(window_, gc_, EventRect(e.xexpose));
      break;
    case KeyPress:
      if (IsOurs(e.xkey.window)) events_.FormKeyDown();
      break;
    case MotionNotify:
      if (IsOurs(e.xmotion.window)) events_.FormMouseMove();
      break;
    case MapNotify:
    case FocusIn:
      if (e.xany.window == window_ && kind_ == Kind::FullScreen) events_.FormActivate();
      break;
    case VisibilityNotify:
      // Stay above every other window, also those mapped after ours (see RaiseWhenDue).
      if (e.xvisibility.window == window_ && e.xvisibility.state != VisibilityUnobscured) raiseWanted_ = true;
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window == window_ || e.xdestroywindow.window == host_) events_.CloseMessage();
      break;
    case ClientMessage:
      if (e.xclient.window == window_ && static_cast<Atom>(e.xclient.data.l[0]) == connection_.atom("WM_DELETE_WINDOW"))
        events_.CloseMessage();
      break;
    default: break;
  }
}
