// saverremove on Windows: asks whether to remove the saver named on the command line and,
// on OK, deletes its files beside this program and its uninstall entry.
#include "interfaces/Application.h"
#include "rtl/CommandLine.h"
#include "uMain.h"
#include "win32/Win32RemoveForm.h"

namespace {

class Win32RemoveFormView : public TRemoveFormView {
 public:
  explicit Win32RemoveFormView(Win32RemoveForm& form) : form_(form) {}
  void SetEnabled(bool enabled) override { form_.SetEnabled(enabled); }
  void ShowHourGlass() override { form_.ShowHourGlass(); }
  void Close() override { form_.Close(); }

 private:
  Win32RemoveForm& form_;
};

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(ProgramArguments(argc, argv));
  Win32RemoveForm form;
  Win32RemoveFormView view(form);
  TfrmMain frmMain(view);
  form.Run(kRemoveApplicationTitle, [&] { frmMain.btnOKClick(); }, [&] { frmMain.btnCancelClick(); });
  return 0;
}
