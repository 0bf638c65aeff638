// saverremove: asks whether to remove the saver named on the command line and, on OK,
// deletes its files beside this program and its uninstall entry.
#include <string>
#include <vector>

#include "fltk/FltkRemoveForm.h"
#include "rtl/CommandLine.h"
#include "uMain.h"

namespace {

class FltkRemoveFormView : public TRemoveFormView {
 public:
  explicit FltkRemoveFormView(FltkRemoveForm& form) : form_(form) {}
  void SetEnabled(bool enabled) override { form_.SetEnabled(enabled); }
  void ShowHourGlass() override { form_.ShowHourGlass(); }
  void Close() override { form_.Close(); }

 private:
  FltkRemoveForm& form_;
};

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(std::vector<std::string>(argv, argv + argc));
  FltkRemoveForm form;
  FltkRemoveFormView view(form);
  TfrmMain frmMain(view);
  form.Run(kRemoveApplicationTitle, [&] { frmMain.btnOKClick(); }, [&] { frmMain.btnCancelClick(); });
  return 0;
}
