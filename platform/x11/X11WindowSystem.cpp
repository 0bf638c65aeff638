#include "X11WindowSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "X11Property.h"
#include "X11SaverWindow.h"
#include "rtl/SysUtils.h"

namespace {

// The platform timers never fire more often than this, whatever interval is asked.
constexpr auto kMinimumInterval = std::chrono::milliseconds(10);

// SIGTERM, SIGINT and SIGHUP end the program through the event loop: the handler only
// writes the signal's number, as a byte that the loop's poll sees.
int g_signalPipe[2] = {-1, -1};
int g_endSignal = 0;  // the first end signal the loop took

void OnEndSignal(int sig) {
  const char byte = static_cast<char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void CatchEndSignals() {
  if (g_signalPipe[0] >= 0) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool TakeEndSignal() {
  char bytes[16];
  if (g_signalPipe[0] < 0 || ::read(g_signalPipe[0], bytes, sizeof bytes) <= 0) return false;
  if (!g_endSignal) g_endSignal = bytes[0];
  return true;
}

}  // namespace

int EndSignal() { return g_endSignal; }

void EndBySignal(int sig) {
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal is blocked
}

namespace {

// XSCREENSAVER_WINDOW, decimal or hexadecimal, as the host sets it.
Window HostFromEnvironment() {
  const char* text = std::getenv("XSCREENSAVER_WINDOW");
  return text ? static_cast<Window>(static_cast<uint32_t>(StrToIntDef(text, 0))) : 0;
}

}  // namespace

X11WindowSystem::X11WindowSystem() : hostWindow_(HostFromEnvironment()) {}

X11WindowSystem::~X11WindowSystem() = default;

X11Connection& X11WindowSystem::connection() {
  if (!connection_) connection_ = std::make_unique<X11Connection>();
  return *connection_;
}

// Nothing of ours is a task-bar entry: full screen is override-redirect, a preview is
// a child window.
void X11WindowSystem::HideApplicationButton() {}

// The window manager's active window where one says so, else the input focus. The root
// window is never anyone's owner: a dialog owned by it would lock the whole screen.
TWindowHandle X11WindowSystem::GetForegroundWindow() {
  X11Connection& c = connection();
  Display* display = c.display();
  Window active = 0;
  const auto items = ReadProperty32(display, c.root(), c.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
  if (items && items->size() == 1) active = items->front();
  if (!active) {
    int revert = 0;
    XGetInputFocus(display, &active, &revert);
    if (active == PointerRoot) active = 0;
  }
  return active == c.root() ? 0 : static_cast<TWindowHandle>(active);
}

namespace {

// A window manager marks the top-level windows it manages with WM_STATE.
bool ManagedTopLevel(X11Connection& c, Window window) {
  return ReadProperty32(c.display(), window, c.atom("WM_STATE"), AnyPropertyType, 0).has_value();
}

}  // namespace

// The owner of a transient window, else the parent: neither the root window nor the
// frame that a window manager put around a top-level window (the frame is the manager's,
// not the program's that asked).
TWindowHandle X11WindowSystem::GetParent(TWindowHandle window) {
  X11Connection& c = connection();
  c.ClearErrors();
  Window owner = 0;
  if (XGetTransientForHint(c.display(), window, &owner) && owner && owner != c.root())
    return static_cast<TWindowHandle>(owner);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(c.display(), window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  if (parent == root || ManagedTopLevel(c, window)) return 0;
  return static_cast<TWindowHandle>(parent);
}

std::optional<TRect> X11WindowSystem::GetWindowRect(TWindowHandle window) {
  X11Connection& c = connection();
  c.ClearErrors();
  XWindowAttributes a{};
  if (window == 0 || !XGetWindowAttributes(c.display(), window, &a) || c.ErrorsSince(window)) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(c.display(), window, c.root(), 0, 0, &x, &y, &child);
  const TRect& origin = c.primary();
  return Bounds(x - origin.Left, y - origin.Top, a.width, a.height);
}

// X11 has no saver-running flag: the display's power management goes on as it is.
void X11WindowSystem::SetScreenSaverRunning(bool) {}

void X11WindowSystem::ShowCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  if (shown_) shown_->ApplyCursor();
}

std::unique_ptr<SaverWindow> X11WindowSystem::CreateSaverWindow(SaverWindowEvents& events) {
  return std::make_unique<X11SaverWindow>(*this, events);
}

std::optional<TRect> X11WindowSystem::HostBounds() {
  if (!hostWindow_) return std::nullopt;
  return GetWindowRect(static_cast<TWindowHandle>(hostWindow_));
}

int32_t X11WindowSystem::Width() {
  if (auto host = HostBounds()) return host->Width();
  return connection().primary().Width();
}

int32_t X11WindowSystem::Height() {
  if (auto host = HostBounds()) return host->Height();
  return connection().primary().Height();
}

void X11WindowSystem::TimerChanged(TTimer& timer) {
  if (timer.Enabled())
    due_[&timer] = Clock::now() + std::max<Clock::duration>(std::chrono::milliseconds(timer.Interval()), kMinimumInterval);
  else
    due_.erase(&timer);
}

void X11WindowSystem::TimerRemoved(TTimer& timer) { due_.erase(&timer); }

X11WindowSystem::Clock::time_point X11WindowSystem::NextDue() const {
  Clock::time_point next = Clock::time_point::max();
  for (const auto& [timer, when] : due_) next = std::min(next, when);
  return next;
}

// A handler may arm, disarm, create or destroy timers: each due one is looked up again
// before it fires, and is re-armed before its handler runs so that the handler's own
// changes win.
void X11WindowSystem::FireDueTimers() {
  const Clock::time_point now = Clock::now();
  std::vector<TTimer*> due;
  for (const auto& [timer, when] : due_)
    if (when <= now) due.push_back(timer);
  for (TTimer* timer : due) {
    auto it = due_.find(timer);
    if (it == due_.end()) continue;
    it->second = now + std::max<Clock::duration>(std::chrono::milliseconds(timer->Interval()), kMinimumInterval);
    timer->Fire();
  }
}

void X11WindowSystem::EffectBegins(int32_t drawingSteps) { pacing_ = {drawingSteps, 0, Clock::now(), false}; }

void X11WindowSystem::EffectEnds() { pacing_ = {}; }

namespace {

// Looks through the queue without taking anything out of it.
Bool NoteUrgent(Display*, XEvent* event, XPointer urgent) {
  switch (event->type) {
    case KeyPress: case MotionNotify: case ButtonPress: case DestroyNotify: case ClientMessage:
      *reinterpret_cast<bool*>(urgent) = true;
      break;
    default: break;
  }
  return False;
}

bool UrgentEventQueued(Display* display) {
  bool urgent = false;
  XEvent unused;
  XCheckIfEvent(display, &unused, NoteUrgent, reinterpret_cast<XPointer>(&urgent));
  return urgent;
}

}  // namespace

void X11WindowSystem::PaceDrawingStep() {
  if (pacing_.steps <= 0 || pacing_.hurried || effectSeconds_ <= 0) return;
  ++pacing_.drawn;
  const auto turn = pacing_.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                        effectSeconds_ * pacing_.drawn / pacing_.steps));
  Display* display = connection().display();
  for (;;) {
    if (UrgentEventQueued(display)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(turn - Clock::now()).count();
    if (left <= 0) return;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(left + 1));
    if (fds[1].revents & POLLIN) break;
  }
  pacing_.hurried = true;
}

void X11WindowSystem::DispatchOnce(X11SaverWindow& window) {
  Display* display = connection().display();
  while (XPending(display) && !window.closed()) {
    XEvent event;
    XNextEvent(display, &event);
    window.HandleEvent(event);
  }
  if (window.closed()) return;
  if (TakeEndSignal() || window.Lost()) {
    window.RequestClose();
    return;
  }
  FireDueTimers();
  window.RaiseWhenDue();
  if (window.closed() || XPending(display)) return;
  const auto next = std::min(NextDue(), window.RaiseDue());
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
  ::poll(fds, 2, static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000)));
}

void X11WindowSystem::Run(SaverWindow& mainWindow) {
  auto& window = static_cast<X11SaverWindow&>(mainWindow);
  CatchEndSignals();
  shown_ = &window;
  window.Show();
  while (!window.closed()) DispatchOnce(window);
}
