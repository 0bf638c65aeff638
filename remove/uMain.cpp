/*
 * Handles the uninstaller's two buttons: removal needs exactly one argument and a folder from
 * UninstallerFolder, and OK closes the window even when nothing was removed.
 */
#include "uMain.h"

#include <optional>

#include "SaverRemoval.h"
#include "interfaces/Application.h"
#include "rtl/CommandLine.h"

void TfrmMain::btnOKClick() {
  form_.SetEnabled(false);
  form_.ShowHourGlass();
  RemoveSaver();
  form_.Close();
}

void TfrmMain::btnCancelClick() { form_.Close(); }

void TfrmMain::RemoveSaver() {
  if (ParamCount() != 1) return;
  if (const std::optional<std::string> folder = UninstallerFolder(ParamStr(0), ApplicationExeName())) {
    UninstallSaver(*folder, ParamStr(1));
  }
}
