// The uninstaller's confirmation window on Win32: caption "Fennowick", a bevelled panel
// with the title, the question, OK (Enter) and Cancel (Esc). As the platform's programs
// do, a zero-sized application window carries the application's title on the task bar
// and owns the form.
#pragma once

#include <functional>
#include <string>

#include "Win32Forms.h"
#include "interfaces/RemoveForm.h"

class Win32RemoveForm final : public TRemoveForm, public Win32Form {
 public:
  Win32RemoveForm();
  ~Win32RemoveForm() override;

  HWND ApplicationHandle() const { return application_; }

  // A disabled window takes no input: clicks, keys and the close box do nothing.
  void SetEnabled(bool enabled) override;
  void ShowHourGlass() override { Win32Form::ShowHourGlass(); }
  // Closes the window, which ends Run.
  void Close() override;
  void Run(const std::string& applicationTitle, std::function<void()> onOK, std::function<void()> onCancel) override;

 private:
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Command(int id) override;
  void CloseRequested() override;

  HWND application_ = nullptr;
  std::function<void()> onOK_;
  std::function<void()> onCancel_;
};
