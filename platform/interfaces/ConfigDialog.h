// The saver's settings form as a backend builds it from its form description: the
// controls the dialog logic reads and writes, and the window services it needs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "interfaces/Forms.h"
#include "interfaces/Windowing.h"

// The transition check boxes of the form's description, shared by the backends that build
// it: CheckBox1 to CheckBox20 in the order of the effects, five columns of four.
struct TTransitionBox {
  const char* Caption;
  int32_t Width;
};
inline constexpr std::array<TTransitionBox, 20> kTransitionBoxes = {{
    {"Slide Left", 97},    {"Slide Right", 97},  {"Slide Up", 97},       {"Slide Down", 97},
    {"Bias Left Up", 97},  {"Bias Left Down", 109}, {"Bias Right Up", 97}, {"Bias Right Down", 117},
    {"Wipe Left", 97},     {"Wipe Right", 97},   {"Wipe Up", 97},        {"Wipe Down", 97},
    {"Zoom In", 97},       {"Zoom Out", 97},     {"Window Open", 105},   {"Window Close", 105},
    {"Random Horiz", 97},  {"Random Verti", 97}, {"Blind Horiz", 97},    {"Blind Verti", 97},
}};
// CheckBox k stands at column (k - 1) div 4 and row (k - 1) mod 4 of its panel.
inline constexpr std::array<int32_t, 5> kTransitionColumnX = {8, 132, 256, 380, 508};
inline constexpr std::array<int32_t, 4> kTransitionRowY = {8, 32, 56, 80};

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
  TComboBox& cboImageSize() { return Component<TComboBox>("cboImageSize"); }
  TUpDown& udInterval() { return Component<TUpDown>("udInterval"); }
  TRadioButton& rdoSeqNor() { return Component<TRadioButton>("rdoSeqNor"); }
  TRadioButton& rdoSeqRnd() { return Component<TRadioButton>("rdoSeqRnd"); }
  TPanel& pnlSound() { return Component<TPanel>("pnlSound"); }
  TRadioButton& rdoSoundOn() { return Component<TRadioButton>("rdoSoundOn"); }
  TRadioButton& rdoSoundOff() { return Component<TRadioButton>("rdoSoundOff"); }
  TEdit& edtA() { return Component<TEdit>("edtA"); }
  TEdit& edtB() { return Component<TEdit>("edtB"); }
  TEdit& edtC() { return Component<TEdit>("edtC"); }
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

 private:
  // A control that every form has, of the kind the description gives it.
  template <class Control>
  Control& Component(std::string_view name) {
    auto* control = dynamic_cast<Control*>(FindComponent(name));
    if (!control) throw std::logic_error("the settings form has no control " + std::string(name) + " of its kind");
    return *control;
  }
};

// The settings form of the backend that the program links, with its controls in their
// designed states.
std::unique_ptr<TConfigForm> PlatformConfigForm();
