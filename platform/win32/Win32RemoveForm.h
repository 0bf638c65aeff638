// The uninstaller's confirmation window on Win32: caption "Fennowick", a bevelled panel
// with the title, the question, OK (Enter) and Cancel (Esc). As the platform's programs
// do, a zero-sized application window carries the application's title on the task bar
// and owns the form.
#pragma once

#include <functional>
#include <string>

#include "Win32Forms.h"

class Win32RemoveForm final : public Win32Form {
 public:
  Win32RemoveForm();
  ~Win32RemoveForm() override;

  HWND ApplicationHandle() const { return application_; }

  // A disabled window takes no input: clicks, keys and the close box do nothing.
  void SetEnabled(bool enabled);
  using Win32Form::ShowHourGlass;
  // Closes the window, which ends Run.
  void Close();

  // Shows the window centred on the screen and runs the message loop until it closes.
  // OK (Enter) calls onOK and Cancel (Esc) onCancel; the close box closes the window.
  void Run(const std::string& applicationTitle, std::function<void()> onOK, std::function<void()> onCancel);

 private:
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Command(int id) override;
  void CloseRequested() override;

  HWND application_ = nullptr;
  std::function<void()> onOK_;
  std::function<void()> onCancel_;
};
