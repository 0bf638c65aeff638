// The saver's settings dialog: it loads the settings file beside the program, lets the
// user choose the image size, the interval, the order, the sound and the allowed
// transitions, shows the author's three lines, and writes the whole record back on OK.
#pragma once

#include <array>
#include <exception>
#include <string>

#include "data/SaverSettings.h"
#include "interfaces/ConfigDialog.h"
#include "shell/SaverModes.h"

class TCaSaverConfig final : private TConfigFormEvents {
 public:
  // The dialog on a freshly built form, owned while it is open by configParent (0: no
  // owner). FormCreate runs now; an error in it gets the standard error report, and the
  // controls keep their designed states.
  TCaSaverConfig(TConfigForm& form, TWindowHandle configParent);
  TCaSaverConfig(const TCaSaverConfig&) = delete;
  TCaSaverConfig& operator=(const TCaSaverConfig&) = delete;

  // Shows the form and runs the message loop until it closes.
  void Run();

  // The handlers of the form. Errors leave them as they leave any handler; when the form
  // reports an event, an error that escapes gets the standard error report.
  void FormCreate();
  void FormClose();
  void btnOKClick();
  void btnCancelClick();
  void CreateParams(TCreateParams& Params);

  void LoadSettings();
  void SaveSettings();
  bool NoTransitionChecked() const;

 private:
  void WindowCreating(TCreateParams& params) override;
  void OKClicked() override;
  void CancelClicked() override;
  void Closing() override;

  template <class Handler>
  void Guarded(Handler handler);
  void ShowException(const std::exception& e);

  void ShowSettings();
  void TakeSettings();
  bool WouldReplaceUnreadFile() const;

  TConfigForm& FForm;
  const TWindowHandle FConfigParent;
  std::string FSettingsPath;
  TSaverSettings FSettings = ZeroSettings();
  std::array<TCheckBox*, 20> FCheckBoxes{};
  bool FSettingsRead = false;  // LoadSettings succeeded
};

// Settings mode: creates the dialog as the application's main window, owned by
// ConfigParent, and runs the message loop until it closes.
void RunSettingsDialog();
