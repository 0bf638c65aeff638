// The uninstaller's confirmation window: its handlers, apart from the toolkit that draws it.
#pragma once

#include "interfaces/RemoveForm.h"

// The application's title, which the system shows for the program (task bar, icon name).
inline constexpr const char* kRemoveApplicationTitle = "Uninstall Screen Saver";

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
