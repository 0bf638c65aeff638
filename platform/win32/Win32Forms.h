// What the program's dialogs are built from on Win32: a top-level form laid out in 96-DPI
// pixels and scaled by the display's DPI, bevelled panels, labels and the system's
// controls, with the dialog keys (Tab, Enter for the default button, Esc for Cancel)
// handled by the system's dialog manager.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Win32Headers.h"

// The pixels per inch of the display the window is on (the system's where the system
// cannot tell per window); 96 when nothing says otherwise.
int WindowDpi(HWND window);

// Registers a window class of this program once; later calls find it registered.
void RegisterClassOnce(const char* name, WNDPROC proc, HBRUSH background);

// The edge of a label that stays where the form's design puts it when the label takes
// the size of its text: the right one for a label that stands before the control it
// names, so that its text keeps ending next to that control.
enum class LabelAnchor { Left, Right };

// How a control is drawn apart from the system's defaults; the container it lies in
// paints its background and text from it.
struct ControlLook {
  HBRUSH background = nullptr;  // nullptr: the container's background
  COLORREF backgroundColour = 0;
  COLORREF text = CLR_INVALID;  // CLR_INVALID: the system's window text colour
};

class Win32Form {
 public:
  // Creates the window, hidden, with a dialog frame and a close box, its client area the
  // size given (in 96-DPI pixels, scaled), at the centre of the primary display.
  Win32Form(const char* windowClass, const char* caption, int clientWidth, int clientHeight);
  virtual ~Win32Form();
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Handle() const { return window_; }
  // Pixels at the form's DPI for pixels at 96 DPI.
  int Scale(int pixels) const;

 protected:
  // Arial bold, ANSI, of this character height in 96-DPI pixels; owned by the form.
  HFONT ArialBold(int pixels);
  // The font that controls get unless they are given another: Arial bold, 12 pixels.
  HFONT FormFont() const { return formFont_; }

  // A child of parent at x, y, w × h (96-DPI pixels in the parent's client area). Each
  // new control comes after the ones made before it: in the order they are drawn over
  // each other (earlier ones on top) and in the order Tab goes through them.
  HWND AddControl(HWND parent, const char* windowClass, const char* text, DWORD style, int x, int y, int w, int h,
                  int id = 0, DWORD exStyle = 0);
  // A panel with a lowered outer and a raised inner bevel filled with the colour; its
  // caption, if any, is drawn in the middle (a doubled ampersand shows as one).
  HWND AddPanel(HWND parent, const char* caption, int x, int y, int w, int h, COLORREF colour);
  // Text on its container's background on one line. The label takes the size of its
  // text in its font (the face that stands in for Arial may be wider than Arial itself)
  // and keeps the anchored edge of its design place; on a panel it shows only what lies
  // inside the panel's bevel.
  HWND AddLabel(HWND parent, const char* caption, int x, int y, int w, int h, LabelAnchor anchor = LabelAnchor::Left,
                COLORREF text = CLR_INVALID, HFONT font = nullptr);
  // A push button on the form; Enter presses the default one unless another push button
  // has the focus, which then shows as the default.
  HWND AddPushButton(const char* caption, int x, int y, int w, int h, int id, bool isDefault);
  void SetBackground(HWND control, COLORREF colour);

  // The window's owner: it stays above it.
  void SetOwner(HWND owner);
  // Shows the form, gives the focus to the first control in tab order, and runs the
  // message loop until Hide.
  void ShowAndRun();
  void Hide();
  // The hourglass over the form from now on.
  void ShowHourGlass();

  // A button of the form was pressed, by click, Enter (IDOK) or Esc (IDCANCEL).
  virtual void Command(int id) = 0;
  // The close box, Alt+F4 or the system asks the form to close.
  virtual void CloseRequested() = 0;

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  ControlLook& NewLook();
  // Input for the form or its controls while the form is disabled.
  bool DropsInput(const MSG& msg) const;
  // The control that had the focus when the form was last active, else the first in tab order.
  HWND RestoredFocus() const;
  // The push button that Enter presses: the focused one, else the designed default.
  HWND DefaultButton() const;
  void ShowDefaultButton() const;

  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT formFont_ = nullptr;
  std::vector<HFONT> fonts_;
  std::vector<HBRUSH> brushes_;
  std::deque<ControlLook> looks_;  // pointed at by the controls' window data
  ControlLook formLook_;
  HWND focus_ = nullptr;
  HWND designedDefault_ = nullptr;  // the control that had the focus when the form was last active
  bool running_ = false;
  bool hourglass_ = false;
};
