// The controls of the portable form logic (interfaces/Forms.h) on the system's windows.
// Each wraps a window that its form owns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/Forms.h"
#include "Win32Headers.h"

template <class Interface>
class Win32Control : public Interface {
 public:
  explicit Win32Control(HWND handle) : handle_(handle) {}
  HWND Handle() const { return handle_; }
  bool Enabled() const override { return IsWindowEnabled(handle_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindow(handle_, enabled ? TRUE : FALSE); }

 protected:
  HWND handle_;
};

// The button style (BS_PUSHBUTTON, BS_AUTORADIOBUTTON, ...) of one of the system's
// buttons; nullopt for any other window.
std::optional<DWORD> ButtonKind(HWND window);

// Panels, labels and push buttons: nothing to read or set but their state.
using Win32Panel = Win32Control<TPanel>;
using Win32PlainControl = Win32Control<TControl>;

class Win32CheckBox final : public Win32Control<TCheckBox> {
 public:
  using Win32Control::Win32Control;
  bool Checked() const override;
  void SetChecked(bool checked) override;
};

class Win32RadioButton final : public Win32Control<TRadioButton> {
 public:
  using Win32Control::Win32Control;
  bool Checked() const override;
  void SetChecked(bool checked) override;
};

class Win32ComboBox final : public Win32Control<TComboBox> {
 public:
  using Win32Control::Win32Control;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
};

// The system's up-down control with its buddy edit box showing the position.
class Win32UpDown final : public Win32Control<TUpDown> {
 public:
  using Win32Control::Win32Control;
  int16_t Position() const override;
  void SetPosition(int16_t position) override;
};

class Win32Edit final : public Win32Control<TEdit> {
 public:
  using Win32Control::Win32Control;
  std::string Text() const override;
  void SetText(const std::string& text) override;
};
