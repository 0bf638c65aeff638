// The saver's settings form on FLTK: the controls at their places, Enter for OK, Esc for
// Cancel, and the owner window kept from input while the form is open.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FltkWidgets.h"
#include "X11OwnerWindow.h"
#include "interfaces/ConfigDialog.h"

class FltkConfigForm final : public TConfigForm {
 public:
  FltkConfigForm();
  ~FltkConfigForm() override;

  TControl* FindComponent(std::string_view name) override;

  void Run(TConfigFormEvents& events) override;
  void Close() override;
  void MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override;
  void EnableWindow(TWindowHandle window, bool enable) override;
  void SetForegroundWindow(TWindowHandle window) override;

 private:
  // Creates a control at its place relative to the panel being filled, gives it the
  // form's font and files it under its name.
  template <class Control, class... Rest>
  Control* Add(const char* name, int x, int y, int w, int h, Rest&&... rest);
  // Fills a panel: its controls are added by fill, relative to the panel.
  void Fill(FltkPanel& panel, const std::function<void()>& fill);
  void Report(void (TConfigFormEvents::*event)());

  std::unique_ptr<Fl_Double_Window> window_;  // owns every control
  std::map<std::string, TControl*, std::less<>> components_;
  int originX_ = 0;  // where the panel being filled lies in the window
  int originY_ = 0;


  TConfigFormEvents* events_ = nullptr;
  bool closing_ = false;
  TWindowHandle lockedOwner_ = 0;
  std::unique_ptr<X11OwnerLock> ownerLock_;
};
