// The uninstaller's confirmation window: what its handlers need of it, and the window of
// the backend that the program links.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TRemoveFormView {
 public:
  virtual ~TRemoveFormView() = default;
  // A disabled window takes no more clicks or keys.
  virtual void SetEnabled(bool enabled) = 0;
  // The hourglass (wait) cursor over the program's windows; it stays.
  virtual void ShowHourGlass() = 0;
  // Closes the window, which ends the program.
  virtual void Close() = 0;
};

class TRemoveForm : public TRemoveFormView {
 public:
  // Shows the window centred on the screen and runs the loop until it closes. OK (Enter)
  // calls onOK and Cancel (Esc) onCancel; the close box closes the window.
  virtual void Run(const std::string& applicationTitle, std::function<void()> onOK,
                   std::function<void()> onCancel) = 0;
};

std::unique_ptr<TRemoveForm> PlatformRemoveForm();
