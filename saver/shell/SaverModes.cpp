#include "SaverModes.h"

#include <exception>

#include "interfaces/Windowing.h"
#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"
#include "shell/CaSaverConfigs.h"
#include "shell/CaSaverForms.h"

TSaverMode SaverMode = smConfig;
TWindowHandle ConfigParent = 0;

namespace {

// The saver window as the application's main window, for as long as the loop runs.
class MainSaverForm : public TCaSaverForm {
 public:
  MainSaverForm() : TCaSaverForm(CurrentWindowSystem()) { CaSaverForm = this; }
  ~MainSaverForm() override { CaSaverForm = nullptr; }
};

// "/c:4711" names a window of the settings page that asks; its parent owns the dialog.
// Whatever the first argument holds, its first three characters are dropped.
TWindowHandle ReadConfigParent() {
  const std::string arg = ParamStr(1);
  const std::string text = arg.size() > 3 ? arg.substr(3) : std::string();
  const auto h = static_cast<TWindowHandle>(StrToIntDef(text, 0));
  WindowSystem& windows = CurrentWindowSystem();
  return h == 0 ? windows.GetForegroundWindow() : windows.GetParent(h);
}

}  // namespace

TSaverMode ParseSaverMode() {
  if (ParamCount() == 0) return smConfig;
  // The first character goes, whatever it is; an empty argument ("$1" of a script that
  // was given none) has none to lose and, like "/", leaves nothing to choose by.
  std::string text = UpperCase(ParamStr(1));
  if (!text.empty()) text.erase(0, 1);
  if (text.empty()) return smConfig;
  TSaverMode mode = smConfig;
  switch (text[0]) {
    case 'A': mode = smPassword; break;
    case 'C': mode = smConfig; break;
    case 'P': mode = smPreview; break;
    case 'S': mode = smRun; break;
    default: break;
  }
  SaverMode = mode;
  return mode;
}

void RunConfig() {
  ConfigParent = ReadConfigParent();
  RunSettingsDialog();
}

// A handle that names no window ends the program before a window is made.
void RunPreview() {
  if (ParamCount() != 2 || StrToIntDef(ParamStr(2), 0) == 0) return;
  WindowSystem& windows = CurrentWindowSystem();
  const auto parent = static_cast<TWindowHandle>(StrToIntDef(ParamStr(2), 0));
  const std::optional<TRect> R = windows.GetWindowRect(parent);
  if (!R) return;
  MainSaverForm form;
  form.Window().SetBounds(0, 0, R->Width(), R->Height());
  form.Window().EmbedIn(parent);
  // A slideshow that cannot be made leaves the preview black until the host closes it.
  try {
    form.StartSaver();
  } catch (const std::exception&) {
  }
  windows.Run(form.Window());
}

void RunSaver() {
  WindowSystem& windows = CurrentWindowSystem();
  windows.SetScreenSaverRunning(true);
  {
    MainSaverForm form;
    windows.Run(form.Window());
    windows.SetScreenSaverRunning(false);
  }
}

void RunPassword() {}

int SaverMain() {
  CurrentWindowSystem().HideApplicationButton();
  switch (ParseSaverMode()) {
    case smConfig: RunConfig(); break;
    case smPreview: RunPreview(); break;
    case smRun: RunSaver(); break;
    case smPassword: RunPassword(); break;
  }
  return 0;
}
