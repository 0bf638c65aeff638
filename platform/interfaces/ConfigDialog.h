// The saver's settings form as a backend builds it from its form description: the
// controls the dialog logic reads and writes, and the window services it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interfaces/Forms.h"
#include "interfaces/Windowing.h"

// What the form's window is created with.
struct TCreateParams {
  TWindowHandle WndParent = 0;  // the owner: the form stays above it
};

// What happens to the form, reported to the dialog logic.
class TConfigFormEvents {
 public:
  virtual ~TConfigFormEvents() = default;
  // The form's window is about to be created.
  virtual void WindowCreating(TCreateParams& params) = 0;
  virtual void OKClicked() = 0;
  // Also the Esc key.
  virtual void CancelClicked() = 0;
  // The form closes, whichever way: OK, Cancel, Esc, the close box or the system.
  virtual void Closing() = 0;
};

class TConfigForm {
 public:
  virtual ~TConfigForm() = default;

  // The controls the logic reads and writes, by the names of the form description.
  virtual TComboBox& cboImageSize() = 0;
  virtual TUpDown& udInterval() = 0;
  virtual TRadioButton& rdoSeqNor() = 0;
  virtual TRadioButton& rdoSeqRnd() = 0;
  virtual TPanel& pnlSound() = 0;
  virtual TRadioButton& rdoSoundOn() = 0;
  virtual TRadioButton& rdoSoundOff() = 0;
  virtual TEdit& edtA() = 0;
  virtual TEdit& edtB() = 0;
  virtual TEdit& edtC() = 0;
  // Any control of the form by its name ("CheckBox7"); nullptr when the form has none.
  virtual TControl* FindComponent(std::string_view name) = 0;

  // Creates the window (after asking the events for its parameters), shows it in the
  // centre of the screen and runs the message loop until the form has closed.
  virtual void Run(TConfigFormEvents& events) = 0;
  // Closes the form: the events hear Closing, then the window goes and the loop ends.
  virtual void Close() = 0;

  // A modal message box with an OK button only. Text and caption are the platform's own
  // strings (file names as the system gives them).
  virtual void MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) = 0;

  // The owner window: kept from input while disabled, and brought to the front. Calls on
  // a window that does not exist (any more) do nothing.
  virtual void EnableWindow(TWindowHandle window, bool enable) = 0;
  virtual void SetForegroundWindow(TWindowHandle window) = 0;
};

// The settings form of the backend that the program links, with its controls in their
// designed states.
std::unique_ptr<TConfigForm> PlatformConfigForm();
