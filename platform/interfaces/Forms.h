// The controls of a form as portable form logic drives them. Each backend implements
// them with its own widgets; tests implement them in memory.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Types.h"

// The colours of the programs' forms: the panels (red 253, green 230, blue 168) and the
// read-only edit boxes (red 209, green 243, blue 139).
inline constexpr TColor kPanelColor = 11069181;
inline constexpr TColor kReadOnlyEditColor = 9171921;

class TControl {
 public:
  virtual ~TControl() = default;
  virtual bool Enabled() const = 0;
  // A disabled container keeps everything inside it from being used as well.
  virtual void SetEnabled(bool enabled) = 0;
};

// A plain container with a bevel and an optional caption.
class TPanel : public TControl {};

class TCheckBox : public TControl {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// Checking a radio button clears the others of its container; clearing it touches none.
class TRadioButton : public TControl {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// A drop-down list without typing; item index -1 means no item is selected.
class TComboBox : public TControl {
 public:
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
};

// An up-down control with its buddy edit box, which shows the position. A position set
// outside the range becomes the nearer end of it.
class TUpDown : public TControl {
 public:
  virtual int16_t Position() const = 0;
  virtual void SetPosition(int16_t position) = 0;
};

// Texts of edit boxes are in the saver's ANSI code page (Windows-1252); the backend shows
// them in its own encoding.
class TEdit : public TControl {
 public:
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

enum class TMessageIcon {
  None,
  Error,
};
