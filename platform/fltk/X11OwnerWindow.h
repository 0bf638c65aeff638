// The owner window of a dialog on X11, which knows no disabled windows. While the dialog
// is open, an input-only window laid over the owner takes the pointer and key events
// meant for the owner, and focus that reaches the owner is handed on to the dialog.
#pragma once

#include <FL/Fl_Window.H>
#include <FL/x.H>

class X11OwnerLock {
 public:
  // One lock at a time: a dialog has one owner.
  X11OwnerLock(Window owner, Fl_Window& dialog);
  ~X11OwnerLock();
  X11OwnerLock(const X11OwnerLock&) = delete;
  X11OwnerLock& operator=(const X11OwnerLock&) = delete;

 private:
  static int HandOnFocus(int event);

  static X11OwnerLock* active_;
  Window owner_;
  Fl_Window& dialog_;
  Window shield_ = 0;
};

// The window manager keeps the dialog above the owner and treats them as one.
void X11SetTransientFor(Fl_Window& dialog, Window owner);

// Raises the window and gives it the focus: through the window manager when one runs,
// directly otherwise. A window that does not exist is passed over.
void X11ActivateWindow(Window window);
