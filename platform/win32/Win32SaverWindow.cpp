#include "Win32SaverWindow.h"

#include "DibSection.h"

#include <algorithm>
#include <exception>

namespace {

constexpr char kFormClass[] = "TCaSaverForm";

void RegisterFormClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kFormClass;
  RegisterClassA(&wc);
  registered = true;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM rects) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY))
    reinterpret_cast<std::vector<RECT>*>(rects)->push_back(info.rcMonitor);
  return TRUE;
}

}  // namespace

Win32SaverWindow::Win32SaverWindow(HWND owner, SaverWindowEvents& events) : owner_(owner), events_(events) {
  RegisterFormClass(WindowProc);
  canvas_.SetObserver(this);
}

Win32SaverWindow::~Win32SaverWindow() {
  closed_ = true;  // the destroy messages that follow change nothing any more
  for (HWND cover : covers_) DestroyWindow(cover);
  if (window_) DestroyWindow(window_);
  FreeBacking();
}

TCanvas& Win32SaverWindow::Canvas() {
  if (!backing_) MakeBacking();
  return canvas_;
}

void Win32SaverWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  const bool resized = width != bounds_.Width() || height != bounds_.Height();
  bounds_ = Bounds(left, top, width, height);
  if (backing_ && resized) MakeBacking();
  if (window_) SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A fresh DIB section is zero: black, as the window is.
void Win32SaverWindow::MakeBacking() {
  FreeBacking();
  backing_ = NewDibSection(std::max(bounds_.Width(), 1), std::max(bounds_.Height(), 1));
  canvas_.SetSurface(backing_->Surface());
}

void Win32SaverWindow::FreeBacking() {
  canvas_.SetSurface({});
  backing_.reset();
}

HDC Win32SaverWindow::BackingDc() const { return static_cast<HDC>(backing_->Surface().Native); }

// Asking for the handle makes the window: a topmost pop-up owned by the application's
// hidden window, not yet visible.
HWND Win32SaverWindow::Handle() {
  if (!window_)
    window_ = CreateWindowExA(WS_EX_TOPMOST, kFormClass, "", WS_POPUP, bounds_.Left, bounds_.Top, bounds_.Width(),
                              bounds_.Height(), owner_, nullptr, GetModuleHandleA(nullptr), this);
  return window_;
}

// The host's own style with WS_CHILD and WS_DISABLED: no input reaches the preview.
void Win32SaverWindow::EmbedIn(TWindowHandle host) {
  const HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(host));
  const LONG style = GetWindowLongA(parent, GWL_STYLE) | WS_CHILD | WS_DISABLED;
  SetWindowLongA(Handle(), GWL_STYLE, style);
  SetWindowLongA(window_, GWL_EXSTYLE, GetWindowLongA(parent, GWL_EXSTYLE));
  SetParent(window_, parent);
  SetWindowPos(window_, nullptr, bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Every other monitor shows plain black while the saver runs; input there counts too.
void Win32SaverWindow::CreateCovers() {
  std::vector<RECT> others;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&others));
  for (const RECT& r : others)
    covers_.push_back(CreateWindowExA(WS_EX_TOPMOST, kFormClass, "", WS_POPUP, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, owner_, nullptr, GetModuleHandleA(nullptr), this));
}

void Win32SaverWindow::Show() {
  const bool child = window_ && (GetWindowLongA(window_, GWL_STYLE) & WS_CHILD);
  if (child) {
    // The host's style made the window visible without showing it: show it now.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return;
  }
  Handle();
  CreateCovers();
  for (HWND cover : covers_)
    SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
}

void Win32SaverWindow::Close() {
  if (closed_) return;
  closed_ = true;
  PostQuitMessage(0);
}

void Win32SaverWindow::CanvasChanged(const TRect& r) {
  if (!window_ || r.IsEmpty()) return;
  const HDC dc = GetDC(window_);
  BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), BackingDc(), r.Left, r.Top, SRCCOPY);
  ReleaseDC(window_, dc);
  GdiFlush();  // the step is on the screen before the next one is drawn
}

void Win32SaverWindow::Paint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(window_, &ps);
  const RECT& r = ps.rcPaint;
  if (backing_)
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, BackingDc(), r.left, r.top, SRCCOPY);
  else
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(window_, &ps);
}

LRESULT CALLBACK Win32SaverWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32SaverWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || !self->window_) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY && window == self->window_) self->window_ = nullptr;  // the host destroyed it
  // Nothing may unwind through the system's frames.
  try {
    if (window == self->window_) return self->WndProc(message, wParam, lParam);
    if (self->TakeInput(message)) return 0;  // a monitor cover: its input counts like the window's own
  } catch (const std::exception&) {
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Keys and mouse moves are the window's own; the form hears of them only while the
// window is open. True for those messages.
bool Win32SaverWindow::TakeInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!closed_) events_.FormKeyDown();
      return true;
    case WM_MOUSEMOVE:
      if (!closed_) events_.FormMouseMove();
      return true;
    default:
      return false;
  }
}

// Close and destroy messages become Close; the system's own handling of them does not
// run. Once closed (the loop ends, or the windows are being destroyed) the form hears
// nothing more: destroying a cover that was active activates this window again, and the
// form must not start a show then.
LRESULT Win32SaverWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (TakeInput(message)) return 0;
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
      if (!closed_) events_.CloseMessage();
      return 0;
    case WM_ACTIVATE:
      if (!closed_ && LOWORD(wParam) != WA_INACTIVE) events_.FormActivate();
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT copies every pixel
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}
