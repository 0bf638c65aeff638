// The uninstaller's confirmation window drawn with FLTK.
#pragma once

#include <functional>
#include <memory>
#include <string>

class FltkRemoveForm {
 public:
  FltkRemoveForm();
  ~FltkRemoveForm();
  FltkRemoveForm(const FltkRemoveForm&) = delete;
  FltkRemoveForm& operator=(const FltkRemoveForm&) = delete;

  // Input ends at a disabled window: clicks, keys and the close box do nothing.
  void SetEnabled(bool enabled);
  void ShowHourGlass();
  void Close();

  // Shows the window centred on the screen and runs the toolkit's loop until it closes.
  // OK (Enter) calls onOK and Cancel (Esc) onCancel; the close box closes the window.
  void Run(const std::string& applicationTitle, std::function<void()> onOK, std::function<void()> onCancel);

 private:
  class Window;
  std::unique_ptr<Window> window_;
};
