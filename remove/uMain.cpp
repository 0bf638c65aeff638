#include "uMain.h"

#include "SaverRemoval.h"
#include "interfaces/Application.h"
#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"

void TfrmMain::btnOKClick() {
  form_.SetEnabled(false);
  form_.ShowHourGlass();
  RemoveSaver();
  form_.Close();
}

void TfrmMain::btnCancelClick() { form_.Close(); }

void TfrmMain::RemoveSaver() {
  if (ParamCount() != 1) return;
  // Without the program's own path its folder is unknown: the current folder is not it.
  const std::string exeName = ApplicationExeName();
  if (exeName.empty()) return;
  UninstallSaver(ExtractFilePath(exeName), ParamStr(1));
}
