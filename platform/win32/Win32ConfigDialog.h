// The saver's settings form on Win32: the system's controls at their places on bevelled
// panels, scaled by the display's DPI; Enter is OK, Esc is Cancel; the owner window is
// kept from input while the form is open. Without an owner of the logic's choosing, the
// application's hidden tool window owns it, so that it gets no task-bar button.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "interfaces/ConfigDialog.h"
#include "Win32Controls.h"
#include "Win32Forms.h"

// The system's headers name their ANSI message box by this macro; ours is a method.
#undef MessageBox

class Win32ConfigForm final : public TConfigForm, public Win32Form {
 public:
  explicit Win32ConfigForm(HWND application);
  ~Win32ConfigForm() override;

  // Every control of the form, panels and labels included.
  TControl* FindComponent(std::string_view name) override;
  // The window of a control by its name; nullptr when the form has none.
  HWND ComponentHandle(std::string_view name) const;

  void Run(TConfigFormEvents& events) override;
  void Close() override;
  void MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override;
  void EnableWindow(TWindowHandle window, bool enable) override;
  void SetForegroundWindow(TWindowHandle window) override;

 private:
  void Command(int id) override;
  void CloseRequested() override;

  template <class Control>
  Control* File(const char* name, HWND handle);
  Win32Panel* AddPanelNamed(const char* name, HWND parent, const char* caption, int x, int y, int w, int h);
  void AddSizeAndIntervals();
  void AddSequence();
  void AddTransitions();
  void AddSound();
  void AddAuthor();
  void AddButtons();

  std::map<std::string, std::unique_ptr<TControl>, std::less<>> components_;
  std::map<std::string, HWND, std::less<>> handles_;

  HWND application_;
  TConfigFormEvents* events_ = nullptr;
  bool closing_ = false;
};
