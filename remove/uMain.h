// The uninstaller's confirmation window: its handlers, apart from the toolkit that draws it.
#pragma once

// The application's title, which the system shows for the program (task bar, icon name).
inline constexpr const char* kRemoveApplicationTitle = "Uninstall Screen Saver";

// What the handlers need of the window; each toolkit's form provides it.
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

class TfrmMain {
 public:
  explicit TfrmMain(TRemoveFormView& form) : form_(form) {}

  // OK: the window is disabled, the hourglass shows, the saver is removed, the window
  // closes whatever the removal achieved.
  void btnOKClick();
  // Cancel (also Esc): the window closes and nothing is removed.
  void btnCancelClick();
  // Removes the saver named by the only argument from this program's own folder (and
  // from XScreenSaver's list, see UninstallSaver); with no argument or more than one,
  // nothing.
  void RemoveSaver();

 private:
  TRemoveFormView& form_;
};
