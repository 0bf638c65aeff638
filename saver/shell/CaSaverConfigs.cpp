/*
 * Runs the settings dialog over one record held in memory. Construction finds the check boxes,
 * reads the file and fills the controls; OK copies the choices back into that record and writes it
 * whole, so fields the dialog does not edit survive. Form events enter through the private
 * overrides, which wrap the public handlers to turn errors into message boxes.
 */
#include "CaSaverConfigs.h"

#include "interfaces/Application.h"
#include "interfaces/FileSystem.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "util/CaUtils.h"

namespace {

// The application's title: the program's name without its extension.
std::string ApplicationTitle() { return ChangeFileExt(ExtractFileName(ApplicationExeName()), ""); }

}  // namespace

TCaSaverConfig::TCaSaverConfig(TConfigForm& form, TWindowHandle configParent)
    : FForm(form), FConfigParent(configParent) {
  Guarded([this] { FormCreate(); });
}

void TCaSaverConfig::Run() { FForm.Run(*this); }

void TCaSaverConfig::FormCreate() {
  // Box numbers start at 1 and match the engine's effect numbers: CheckBox7 goes to slot 6, which
  // pairs with Transitions[6], the flag of effect 7.
  for (size_t k = 1; k <= FCheckBoxes.size(); ++k) {
    const std::string name = "CheckBox" + std::to_string(k);
    FCheckBoxes[k - 1] = dynamic_cast<TCheckBox*>(FForm.FindComponent(name));
    if (!FCheckBoxes[k - 1]) throw Exception("The form has no check box " + name);
  }
  // Set before the read, so that after a failed read OK still knows which path to protect or
  // write.
  FSettingsPath = ChangeFileExt(GetDisplayPath(ApplicationExeName()), ".epc");
  LoadSettings();
  ShowSettings();
}

void TCaSaverConfig::FormClose() {
  if (FConfigParent == 0) return;
  // The owner is enabled before it is brought forward, because a disabled window takes no input.
  FForm.EnableWindow(FConfigParent, true);
  FForm.SetForegroundWindow(FConfigParent);
}

void TCaSaverConfig::btnOKClick() {
  if (NoTransitionChecked()) {
    FForm.MessageBox("You didn't check any transition effect!", "Oops!", TMessageIcon::None);
    return;
  }
  // A record made of the designed states must not take the place of a file that exists
  // but could not be read: it would erase every caption and text of the saver.
  if (WouldReplaceUnreadFile()) {
    FForm.MessageBox("The settings file " + FSettingsPath + " could not be read and was left as it is.",
                     ApplicationTitle(), TMessageIcon::Error);
    return;
  }
  // If writing throws, Close is not reached: the dialog stays open with the user's choices.
  TakeSettings();
  SaveSettings();
  FForm.Close();
}

void TCaSaverConfig::btnCancelClick() { FForm.Close(); }

void TCaSaverConfig::CreateParams(TCreateParams& Params) {
  if (FConfigParent == 0) return;
  Params.WndParent = FConfigParent;
  // Keeps the owner from taking input while the dialog is open; FormClose reverses this.
  FForm.EnableWindow(FConfigParent, false);
}

void TCaSaverConfig::LoadSettings() {
  FSettings = ReadSettingsFile(FSettingsPath);
  // Reached only when the read did not throw. A file shorter than the record still counts as read,
  // its missing tail being zero.
  FSettingsRead = true;
}

void TCaSaverConfig::SaveSettings() { WriteSettingsFile(FSettingsPath, FSettings); }

bool TCaSaverConfig::NoTransitionChecked() const {
  for (const TCheckBox* box : FCheckBoxes) {
    if (box && box->Checked()) return false;
  }
  return true;
}

void TCaSaverConfig::ShowSettings() {
  FForm.cboImageSize().SetItemIndex(Iif(FSettings.FitToScreen != 0, 1, 0));
  // Only the low 16 bits are passed on, taken as signed: 70000 becomes 4464.
  FForm.udInterval().SetPosition(static_cast<int16_t>(static_cast<uint16_t>(FSettings.IntervalSeconds)));
  FForm.rdoSeqNor().SetChecked(FSettings.Sequential != 0);
  FForm.rdoSeqRnd().SetChecked(!FForm.rdoSeqNor().Checked());
  FForm.pnlSound().SetEnabled(FSettings.HasSound != 0);
  FForm.rdoSoundOn().SetChecked(FSettings.SoundOn != 0);
  FForm.rdoSoundOff().SetChecked(!FForm.rdoSoundOn().Checked());
  for (size_t k = 0; k < FCheckBoxes.size(); ++k) FCheckBoxes[k]->SetChecked(FSettings.Transitions[k] != 0);
  FForm.edtA().SetText(FixedText(FSettings.AuthorUrl));
  FForm.edtB().SetText(FixedText(FSettings.AuthorCompany));
  FForm.edtC().SetText(FixedText(FSettings.AuthorCopyright));
}

// The author's lines and HasSound are shown but not taken back, so they keep their loaded values.
void TCaSaverConfig::TakeSettings() {
  FSettings.FitToScreen = FForm.cboImageSize().ItemIndex() == 1 ? 1 : 0;
  FSettings.IntervalSeconds = FForm.udInterval().Position();
  FSettings.Sequential = FForm.rdoSeqNor().Checked() ? 1 : 0;
  FSettings.SoundOn = FForm.rdoSoundOn().Checked() ? 1 : 0;
  for (size_t k = 0; k < FCheckBoxes.size(); ++k) FSettings.Transitions[k] = FCheckBoxes[k]->Checked() ? 1 : 0;
}

// When nothing lies at the path, a failed read does not block OK, and a new file is created.
bool TCaSaverConfig::WouldReplaceUnreadFile() const { return !FSettingsRead && SomethingLiesAt(FSettingsPath); }

void TCaSaverConfig::WindowCreating(TCreateParams& params) {
  Guarded([&] { CreateParams(params); });
}

void TCaSaverConfig::OKClicked() {
  Guarded([this] { btnOKClick(); });
}

void TCaSaverConfig::CancelClicked() {
  Guarded([this] { btnCancelClick(); });
}

void TCaSaverConfig::Closing() {
  Guarded([this] { FormClose(); });
}

// The handler runs before this returns, so lambdas may capture locals by reference. Only errors
// derived from std::exception are reported; others pass through to the caller.
template <class Handler>
void TCaSaverConfig::Guarded(Handler handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

// The platform's standard error report.
void TCaSaverConfig::ShowException(const std::exception& e) {
  FForm.MessageBox(std::string(e.what()) + ".", ApplicationTitle(), TMessageIcon::Error);
}
