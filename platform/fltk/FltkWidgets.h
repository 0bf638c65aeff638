// Pieces that the programs' FLTK forms share: the forms' font, bevelled panels, dialog
// buttons, the message box, and the form controls of interfaces/Forms.h on FLTK widgets.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <string>

#include "interfaces/Forms.h"

// The forms' font: Arial bold with a character height of 12 pixels. Fontconfig gives a
// metric-compatible face (Liberation Sans) where Arial itself is missing.
Fl_Font FormFont();
inline constexpr Fl_Fontsize kFormFontSize = 12;
// Gives the widget the forms' font, for its caption and for the text it holds.
void ApplyFormFont(Fl_Widget& widget);

// A form colour (red in the low byte) as FLTK's.
inline Fl_Color FltkColor(TColor colour) {
  return fl_rgb_color(static_cast<uchar>(colour), static_cast<uchar>(colour >> 8), static_cast<uchar>(colour >> 16));
}

// Places the window in the centre of the primary screen.
void CentreOnScreen(Fl_Window& window);

// A modal message box with an OK button, in the centre of the screen. Enter, Esc and the
// close box dismiss it. Text and caption are UTF-8.
void FltkMessageBox(const std::string& text, const std::string& caption, TMessageIcon icon);

// A form control on an FLTK widget: enabled is FLTK's active state.
template <class Widget, class Control>
class FltkControl : public Widget, public Control {
 public:
  FltkControl(int x, int y, int w, int h, const char* label = nullptr) : Widget(x, y, w, h, label) {}
  bool Enabled() const override { return Widget::active() != 0; }
  void SetEnabled(bool enabled) override { enabled ? Widget::activate() : Widget::deactivate(); }
};

// A panel with a raised inner and a lowered outer bevel, filled with its colour, its
// caption in the middle ("&&" shows one ampersand).
class FltkPanel : public FltkControl<Fl_Group, TPanel> {
 public:
  FltkPanel(int x, int y, int w, int h, const char* caption = nullptr);

 protected:
  void draw() override;
};

// The edge of a label that stays where the form's design puts it when the label takes
// the size of its text: the right one for a label that stands before the control it
// names, so that its text keeps ending next to that control.
enum class LabelAnchor { Left, Right };

// Text on its container's background on one line, in the forms' font of the size given.
// The label takes the size of its text (the face that stands in for Arial may be wider
// than Arial itself) and keeps the anchored edge of its design place.
class FltkLabel : public FltkControl<Fl_Widget, TControl> {
 public:
  FltkLabel(int x, int y, int w, int h, const char* caption, LabelAnchor anchor = LabelAnchor::Left,
            Fl_Fontsize size = kFormFontSize, Fl_Color colour = FL_FOREGROUND_COLOR);

 protected:
  void draw() override;
};

// A dialog's push button: Enter clicks it while it has the focus; the default button
// wears a dark frame and is clicked by Enter anywhere on the form.
class FltkPushButton : public FltkControl<Fl_Button, TControl> {
 public:
  FltkPushButton(int x, int y, int w, int h, const char* caption);
  void SetDefault();
  int handle(int event) override;

 protected:
  void draw() override;

 private:
  bool isDefault_ = false;
};

class FltkCheckBox : public FltkControl<Fl_Check_Button, TCheckBox> {
 public:
  FltkCheckBox(int x, int y, int w, int h, const char* caption);
  bool Checked() const override { return value() != 0; }
  void SetChecked(bool checked) override { value(checked ? 1 : 0); }
};

// Radio buttons exclude each other within their group.
class FltkRadioButton : public FltkControl<Fl_Round_Button, TRadioButton> {
 public:
  FltkRadioButton(int x, int y, int w, int h, const char* caption);
  bool Checked() const override { return value() != 0; }
  void SetChecked(bool checked) override;
};

// A drop-down list without typing.
class FltkComboBox : public FltkControl<Fl_Choice, TComboBox> {
 public:
  FltkComboBox(int x, int y, int w, int h);
  int ItemIndex() const override { return value(); }
  void SetItemIndex(int index) override { value(index); }
};

class FltkUpDown;

// An edit box; its text is held as UTF-8 and handed over in Windows-1252.
class FltkEdit : public FltkControl<Fl_Input, TEdit> {
 public:
  FltkEdit(int x, int y, int w, int h, bool readOnly = false);
  std::string Text() const override;
  void SetText(const std::string& text) override;
  int handle(int event) override;

 private:
  friend class FltkUpDown;
  FltkUpDown* upDown_ = nullptr;  // the up-down whose buddy this box is
};

// Up and down arrows that step a position within a range, without wrapping round, and
// show it in their buddy edit box; the arrow keys in the buddy step it too. The position
// is read from the buddy's text when that is a whole number within the range; other
// text gives way to the last position when the box loses the focus.
class FltkUpDown : public FltkControl<Fl_Group, TUpDown> {
 public:
  FltkUpDown(int x, int y, int w, int h, FltkEdit& buddy, int16_t min, int16_t max, int16_t position);
  int16_t Position() const override;
  void SetPosition(int16_t position) override;

 private:
  friend class FltkEdit;
  static void ArrowClicked(Fl_Widget* arrow, void* self);
  void Step(int delta);
  // Takes the buddy's text when it is a valid position, and shows the position.
  void Settle();

  FltkEdit& buddy_;
  Fl_Widget* up_ = nullptr;
  int16_t min_;
  int16_t max_;
  int16_t position_;
};
