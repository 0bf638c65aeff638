// saverremove: asks whether to remove the saver named on the command line and, on OK,
// deletes its files beside this program and its uninstall entry.
#include <memory>

#include "interfaces/Application.h"
#include "interfaces/RemoveForm.h"
#include "rtl/CommandLine.h"
#include "uMain.h"

int main(int argc, char** argv) {
  SetCommandLine(ProgramArguments(argc, argv));
  const std::unique_ptr<TRemoveForm> form = PlatformRemoveForm();
  TfrmMain frmMain(*form);
  form->Run(kRemoveApplicationTitle, [&] { frmMain.btnOKClick(); }, [&] { frmMain.btnCancelClick(); });
  return 0;
}
