// Settings mode alone, for the end-to-end tests: "config_dialog_probe [OWNER]" shows the
// settings dialog for the settings file beside the program (as it was started), owned by
// the X window OWNER when one is given.
#include <string>
#include <vector>

#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"
#include "shell/CaSaverConfigs.h"

int main(int argc, char** argv) {
  SetCommandLine(std::vector<std::string>(argv, argv + argc));
  ConfigParent = static_cast<TWindowHandle>(StrToIntDef(ParamStr(1), 0));
  RunSettingsDialog();
  return 0;
}
