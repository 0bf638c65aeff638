// Settings mode on the linked backend's form. Apart from the dialog's logic, so that
// the logic links without a backend.
#include "CaSaverConfigs.h"

void RunSettingsDialog() {
  const std::unique_ptr<TConfigForm> form = PlatformConfigForm();
  TCaSaverConfig config(*form, ConfigParent);
  config.Run();
}
