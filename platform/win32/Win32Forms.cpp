/*
 * Builds a dialog from plain windows and runs its message loop. The constructor makes the window
 * and stores the object in its user data, where FormProc finds it and passes messages on to
 * WndProc. Derived forms then add controls, whose user data may point to a ControlLook that the
 * colour messages read. ShowAndRun hands messages to the dialog manager, which turns Enter and Esc
 * into commands, until Hide clears running_. The form owns the fonts, brushes and looks its
 * controls use, so they must outlive the windows.
 */
#include "Win32Forms.h"
#include "Win32Controls.h"

#include <stdexcept>

namespace {

constexpr char kPanelClass[] = "TPanel";

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// Windows 10 (1607) and later tell each window's DPI; older systems have one for all.
GetDpiForWindowFunction GetDpiForWindowIfPresent() {
  // user32 is already loaded in a program with windows, so no library reference is taken or
  // released. Looking the function up by name lets the program start where it does not exist.
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const FARPROC found = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
  return reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(found));
}

// Null for a control that was never given a look. Not for the form's own window, whose user data
// holds a Win32Form instead.
ControlLook* LookOf(HWND control) { return reinterpret_cast<ControlLook*>(GetWindowLongPtrA(control, GWLP_USERDATA)); }

// The colours a container gives a child that draws itself on the container's background
// (labels, check boxes, radio buttons, read-only edit boxes). Edit boxes that take typing
// keep the system's colours unless they have their own.
LRESULT ChildColours(HWND container, const ControlLook& containerLook, UINT message, HDC dc, HWND child) {
  const ControlLook* own = LookOf(child);
  if (message == WM_CTLCOLOREDIT && !(own && own->background))
    return DefWindowProcA(container, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
  // Brush and colour must come from the same look, or the text would stand on a box of another
  // colour. A label with only a text colour has no brush, so it takes both from its container and
  // keeps its own text colour.
  const ControlLook& back = own && own->background ? *own : containerLook;
  SetBkColor(dc, back.backgroundColour);
  SetTextColor(dc, own && own->text != CLR_INVALID ? own->text : GetSysColor(COLOR_WINDOWTEXT));
  // The system fills the control's background with this brush but does not take it over; it must
  // stay valid while the control can be painted.
  return reinterpret_cast<LRESULT>(back.background);
}

bool IsColourMessage(UINT message) {
  return message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN;
}

void PaintPanel(HWND panel, HDC dc) {
  const ControlLook* look = LookOf(panel);
  RECT r;
  GetClientRect(panel, &r);
  // BF_ADJUST shrinks r to the area within the edges, so the fill and the caption below leave the
  // bevel alone.
  DrawEdge(dc, &r, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  if (look) FillRect(dc, &r, look->background);
  char caption[256];
  const int length = GetWindowTextA(panel, caption, sizeof caption);
  if (length <= 0) return;
  // The panel answers WM_GETFONT from its own property. The old font goes back afterwards, so the
  // form's font is not left selected in the device context when it is deleted.
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(panel, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, caption, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
}

// Panels keep the font they are given, for their caption.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint fills everything
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(panel, &ps);
      PaintPanel(panel, dc);
      EndPaint(panel, &ps);
      return 0;
    }
    // The caller supplies the device context here, so there is no BeginPaint and the same drawing
    // serves both.
    case WM_PRINTCLIENT:
      PaintPanel(panel, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT:
      // The user data is taken by the look, so the font handle lives in a window property. Only
      // the handle is kept; the font still belongs to whoever made it.
      SetPropA(panel, "Font", reinterpret_cast<HANDLE>(wParam));
      if (LOWORD(lParam)) InvalidateRect(panel, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropA(panel, "Font"));
    case WM_NCDESTROY:
      // A window has to remove its own properties before it is gone.
      RemovePropA(panel, "Font");
      break;
    default:
      if (IsColourMessage(message) && LookOf(panel))
        return ChildColours(panel, *LookOf(panel), message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      break;
  }
  return DefWindowProcA(panel, message, wParam, lParam);
}

// The lowered outer and the raised inner edge of a panel, one pixel each at any DPI.
constexpr int kBevelWidth = 2;

bool IsPanel(HWND window) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, kPanelClass) == 0;
}

RECT RectInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // A RECT is passed as two points, its top left and bottom right corners.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The extent of the label's text in its own font, one line high.
SIZE TextSize(HWND label) {
  char text[256];
  const int length = GetWindowTextA(label, text, sizeof text);
  const HDC dc = GetDC(label);
  // A fresh device context holds the system's default font, so the label's own must be selected
  // before measuring.
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, length, &size);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, oldFont);
  ReleaseDC(label, dc);
  // The height comes from the font rather than the text, so every label in one font is equally
  // high.
  return {size.cx, metrics.tmHeight};
}

// The label's size becomes that of its text; the anchored edge and the top stay.
void FitToText(HWND label, LabelAnchor anchor) {
  const RECT design = RectInParent(label);
  const SIZE text = TextSize(label);
  // With a design place from 8 to 108 and text 60 wide, a right anchor gives a left edge of 48, so
  // the text still ends at 108.
  const int left = anchor == LabelAnchor::Right ? design.right - text.cx : design.left;
  SetWindowPos(label, nullptr, left, design.top, text.cx, text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label that reaches into its panel's bevel, or beyond, shows only what lies within
// it: the bevel stays whole however long the text.
void ShowOnlyInsidePanel(HWND label) {
  const HWND panel = GetParent(label);
  if (!IsPanel(panel)) return;
  RECT inside;
  GetClientRect(panel, &inside);
  InflateRect(&inside, -kBevelWidth, -kBevelWidth);
  const RECT place = RectInParent(label);
  RECT shown;
  IntersectRect(&shown, &place, &inside);
  // A label that fits needs no region.
  if (EqualRect(&shown, &place)) return;
  // A window region counts from the window's own corner, not the parent's. In a panel 237 wide,
  // the inside ends at 235; a label from 160 to 250 is shown from 160 to 235, which becomes 0 to
  // 75.
  OffsetRect(&shown, -place.left, -place.top);
  SetWindowRgn(label, CreateRectRgnIndirect(&shown), FALSE);  // the window owns the region from now on
}

// Both kinds count because ShowDefaultButton moves the default style about: the designed default
// may be a plain push button at the moment.
bool IsPushButton(HWND window) {
  const auto kind = ButtonKind(window);
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

constexpr UINT kShowDefaultButton = WM_APP + 1;

// Used both to create the window and to work out its frame; the two must agree or the client area
// gets the wrong size.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

void RegisterClassOnce(const char* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSA existing;
  // The first registration of a name wins: a later call with another procedure or brush changes
  // nothing.
  if (GetClassInfoA(GetModuleHandleA(nullptr), name, &existing)) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

int WindowDpi(HWND window) {
  static const GetDpiForWindowFunction getDpiForWindow = GetDpiForWindowIfPresent();
  if (getDpiForWindow && window) {
    // A result of zero means failure and falls through to the screen's DPI.
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

Win32Form::Win32Form(const char* windowClass, const char* caption, int clientWidth, int clientHeight) {
  RegisterClassOnce(windowClass, FormProc, GetSysColorBrush(COLOR_BTNFACE));
  RegisterClassOnce(kPanelClass, PanelProc, nullptr);
  // A system brush, so it stays out of brushes_ and is never deleted.
  formLook_.background = GetSysColorBrush(COLOR_BTNFACE);
  formLook_.backgroundColour = GetSysColor(COLOR_BTNFACE);
  // Created without a size, because the scaled size depends on the DPI, which is asked of the
  // window itself.
  window_ = CreateWindowExA(kFormExStyle, windowClass, caption, kFormStyle, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (!window_) throw std::runtime_error("The window of the form cannot be created");
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The font and every Scale call depend on dpi_, so it has to be set before them.
  dpi_ = WindowDpi(window_);
  formFont_ = ArialBold(12);
  SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);

  // A client area of 252 by 123 at 144 DPI becomes 378 by 185, as MulDiv rounds 184.5 up. The
  // frame then grows outwards, leaving left and top negative, hence the differences below.
  RECT frame{0, 0, Scale(clientWidth), Scale(clientHeight)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Form::~Win32Form() {
  // The controls go with the window, so none still uses a font or brush when these are deleted.
  DestroyWindow(window_);
  for (HFONT font : fonts_) DeleteObject(font);
  for (HBRUSH brush : brushes_) DeleteObject(brush);
}

int Win32Form::Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HFONT Win32Form::ArialBold(int pixels) {
  // A negative height asks for the character height instead of the cell height: 12 pixels at 144
  // DPI gives -18. Each call makes a new font, even for a size made before.
  const HFONT font = CreateFontA(-Scale(pixels), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                 "Arial");
  fonts_.push_back(font);
  return font;
}

HWND Win32Form::AddControl(HWND parent, const char* windowClass, const char* text, DWORD style, int x, int y, int w,
                           int h, int id, DWORD exStyle) {
  const HWND control = CreateWindowExA(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                       Scale(x), Scale(y), Scale(w), Scale(h), parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                       nullptr);
  if (!control) throw std::runtime_error(std::string("A control of the form cannot be created: ") + windowClass);
  // The dialog manager goes through siblings in stacking order, so putting each new control at the
  // bottom makes the order of creation the Tab order. With WS_CLIPSIBLINGS, a later control does
  // not draw over an earlier one.
  SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
  return control;
}

// A deque leaves its elements where they are when it grows at the end. The controls hold pointers
// to them, which a growing vector would invalidate.
ControlLook& Win32Form::NewLook() { return looks_.emplace_back(); }

HWND Win32Form::AddPanel(HWND parent, const char* caption, int x, int y, int w, int h, COLORREF colour) {
  // WS_EX_CONTROLPARENT lets the dialog manager reach controls that lie inside the panel.
  const HWND panel = AddControl(parent, kPanelClass, caption ? caption : "", 0, x, y, w, h, 0, WS_EX_CONTROLPARENT);
  SetBackground(panel, colour);
  return panel;
}

HWND Win32Form::AddLabel(HWND parent, const char* caption, int x, int y, int w, int h, LabelAnchor anchor,
                         COLORREF text, HFONT font) {
  const HWND label = AddControl(parent, "STATIC", caption, SS_LEFTNOWORDWRAP, x, y, w, h);
  if (font) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (text != CLR_INVALID) {
    ControlLook& look = NewLook();
    look.text = text;
    SetWindowLongPtrA(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&look));
  }
  // The order matters: the text is measured in the label's final font, and the clipping needs the
  // final size.
  FitToText(label, anchor);
  ShowOnlyInsidePanel(label);
  return label;
}

HWND Win32Form::AddPushButton(const char* caption, int x, int y, int w, int h, int id, bool isDefault) {
  // Without BS_NOTIFY the button would not report focus changes, which WndProc needs to move the
  // default look. WS_GROUP makes each button a group of its own, so the arrow keys do not move
  // between them.
  const DWORD style = (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY | WS_TABSTOP | WS_GROUP;
  const HWND button = AddControl(window_, "BUTTON", caption, style, x, y, w, h, id);
  if (isDefault) designedDefault_ = button;
  return button;
}

void Win32Form::SetBackground(HWND control, COLORREF colour) {
  // A new look replaces the control's previous one, including its text colour; the old look and
  // brush stay in their lists until the form goes.
  ControlLook& look = NewLook();
  look.background = brushes_.emplace_back(CreateSolidBrush(colour));
  look.backgroundColour = colour;
  SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&look));
}

void Win32Form::SetOwner(HWND owner) { SetWindowLongPtrA(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner)); }

void Win32Form::ShowAndRun() {
  // Set before showing, so that a Hide called while the window is being activated still ends the
  // loop.
  running_ = true;
  ShowWindow(window_, SW_SHOW);  // activation gives the first control the focus
  MSG msg;
  // Hide takes effect once the current message has been handled. WM_QUIT (0) and an error (-1) end
  // the loop too.
  while (running_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Must come before IsDialogMessageA, which would already act on Enter, Esc or Tab.
    if (DropsInput(msg)) continue;
    // True means the message has been dealt with; dispatching it as well would handle it twice.
    if (!IsDialogMessageA(window_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// The system keeps clicks from a disabled window, but keys still reach the active window
// (or a control that kept the focus), and the dialog keys would press its buttons.
bool Win32Form::DropsInput(const MSG& msg) const {
  const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                     (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
  // Messages other than input, such as painting, pass even while the form is disabled.
  return input && !IsWindowEnabled(window_) && (msg.hwnd == window_ || IsChild(window_, msg.hwnd));
}

void Win32Form::Hide() {
  running_ = false;
  ShowWindow(window_, SW_HIDE);
}

HWND Win32Form::DefaultButton() const {
  const HWND focus = GetFocus();
  // Only push buttons lying directly on the form count; with the focus anywhere else, Enter goes
  // to the designed default.
  return focus && GetParent(focus) == window_ && IsPushButton(focus) ? focus : designedDefault_;
}

void Win32Form::ShowDefaultButton() const {
  const HWND defaultButton = DefaultButton();
  // Every push button gets its style anew, so just one shows as the default. BS_NOTIFY is repeated
  // because the new style replaces the old, and the focus reports would stop without it.
  for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsPushButton(child))
      SendMessageA(child, BM_SETSTYLE, (child == defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY, TRUE);
  }
}

HWND Win32Form::RestoredFocus() const {
  // The remembered control may have been destroyed since, hence the check.
  return focus_ && IsWindow(focus_) ? focus_ : GetNextDlgTabItem(window_, nullptr, FALSE);
}

void Win32Form::ShowHourGlass() {
  hourglass_ = true;
  // Shows at once; the flag makes WM_SETCURSOR keep it when the mouse moves.
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
}

LRESULT CALLBACK Win32Form::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages sent while the window is being created arrive before the constructor has stored the
  // object.
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  try {
    return self->WndProc(message, wParam, lParam);
  } catch (...) {
    // The handlers report their own failures; nothing may unwind into the system.
    return 0;
  }
}

LRESULT Win32Form::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Where the focus goes is known once it has gone there.
      if (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == BN_KILLFOCUS) PostMessageA(window_, kShowDefaultButton, 0, 0);
      // The dialog manager reports Enter and Esc with a zero high word, which equals BN_CLICKED,
      // so keys and clicks take the same path.
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        Command(LOWORD(wParam));
        return 0;
      }
      break;
    case DM_GETDEFID:
      // The dialog manager asks this when Enter is pressed; DC_HASDEFID says that the low word
      // holds an id.
      return MAKELRESULT(GetDlgCtrlID(DefaultButton()), DC_HASDEFID);
    case kShowDefaultButton:
      ShowDefaultButton();
      return 0;
    case WM_CLOSE:
      // The default handling would destroy the window; here the derived form decides, and the
      // destructor destroys it.
      CloseRequested();
      return 0;
    case WM_ACTIVATE:
      // The dialog manager's rule: the control that had the focus gets it back.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // IsChild also accepts controls nested in panels.
        if (focus && IsChild(window_, focus)) focus_ = focus;
      } else if (!HIWORD(wParam)) {
        // A nonzero high word means the window is minimized, and then the focus is left alone.
        SetFocus(RestoredFocus());
      }
      return 0;
    case WM_SETFOCUS:
      // The form's window passes the focus on, since keys are meant for its controls.
      SetFocus(RestoredFocus());
      return 0;
    case WM_SETCURSOR:
      if (hourglass_) {
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        // TRUE stops further handling, which would bring back the arrow of the window class.
        return TRUE;
      }
      break;
    default:
      if (IsColourMessage(message))
        return ChildColours(window_, formLook_, message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      break;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}
