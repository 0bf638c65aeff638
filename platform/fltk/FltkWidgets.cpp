/*
 * Builds and draws the controls the forms are made of, and runs the message box. The shared face
 * is registered on first use and reaches a control through ApplyFormFont or a label's constructor,
 * which also measures the text. An up-down and its edit box point at each other: the edit box
 * passes on arrow keys and the loss of focus, and the up-down answers through SetPosition, which
 * clamps the number and writes it back as text. The edit box must therefore be built first.
 */
#include "FltkWidgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "rtl/Cp1252.h"

namespace {

const Fl_Color kBevelShadow = fl_rgb_color(128, 128, 128);
const Fl_Color kBevelLight = FL_WHITE;

// One pixel wide: the top and left edges in one colour, the bottom and right in another.
void DrawFrame(int x, int y, int w, int h, Fl_Color topLeft, Fl_Color bottomRight) {
  // The second colour also takes the top right and bottom left corners, so the first stops one
  // pixel short. For y = 8 and h = 53 the left edge runs from 8 to 59 and the bottom edge lies at
  // 60.
  fl_color(topLeft);
  fl_yxline(x, y + h - 2, y);
  fl_xyline(x, y, x + w - 2);
  fl_color(bottomRight);
  fl_yxline(x + w - 1, y, y + h - 1);
  fl_xyline(x, y + h - 1, x + w - 1);
}

// Text drawn as it is: no "@" symbols, no "&" shortcuts.
class PlainText : public Fl_Widget {
 public:
  PlainText(int x, int y, int w, int h, const std::string& text) : Fl_Widget(x, y, w, h), text_(text) {}

 protected:
  void draw() override {
    fl_font(labelfont(), labelsize());
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  }

 private:
  std::string text_;
};

// The error sign: a white cross on a red disc.
class ErrorSign : public Fl_Widget {
 public:
  ErrorSign(int x, int y, int size) : Fl_Widget(x, y, size, size) {}

 protected:
  void draw() override {
    fl_color(fl_rgb_color(200, 0, 0));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 3);
    const int inset = w() * 3 / 10;
    fl_line(x() + inset, y() + inset, x() + w() - 1 - inset, y() + h() - 1 - inset);
    fl_line(x() + w() - 1 - inset, y() + inset, x() + inset, y() + h() - 1 - inset);
    fl_line_style(0);
  }
};

// Serves the button and the box alike: a button has a window around it to hide, a top-level window
// has none and hides itself.
void HideWindow(Fl_Widget* widget, void*) { widget->window() ? widget->window()->hide() : widget->hide(); }

}  // namespace

Fl_Font FormFont() {
  // Runs once. FL_FREE_FONT is the first slot FLTK leaves to programs, so other code must not put
  // a face there.
  static const Fl_Font font = [] {
    Fl::set_font(FL_FREE_FONT, "BArial");  // "B": the bold face of the family
    return FL_FREE_FONT;
  }();
  return font;
}

void ApplyFormFont(Fl_Widget& widget) {
  widget.labelfont(FormFont());
  widget.labelsize(kFormFontSize);
  if (auto* input = dynamic_cast<Fl_Input_*>(&widget)) {
    input->textfont(FormFont());
    input->textsize(kFormFontSize);
  }
  if (auto* menu = dynamic_cast<Fl_Menu_*>(&widget)) {
    menu->textfont(FormFont());
    menu->textsize(kFormFontSize);
  }
}

void CentreOnScreen(Fl_Window& window) {
  int x, y, w, h;
  Fl::screen_xywh(x, y, w, h, 0);
  window.position(x + (w - window.w()) / 2, y + (h - window.h()) / 2);
}

void FltkMessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) {
  constexpr int kMargin = 12, kSign = 32, kButtonW = 75, kButtonH = 25;
  fl_open_display();
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int textW = 0, textH = 0;
  // A starting width of 0 means no wrapping, so lines break at newlines alone; the last 0 leaves
  // "@" symbols unread, to match what PlainText draws.
  fl_measure(text.c_str(), textW, textH, 0);
  const bool sign = icon == TMessageIcon::Error;
  // An error text 200 wide and 16 high starts at x = 12 + 32 + 12 = 56, gets a body 32 high and
  // makes a window of 268 by 93.
  const int textX = kMargin + (sign ? kSign + kMargin : 0);
  const int bodyH = std::max(textH, sign ? kSign : 0);
  const int w = std::max({textX + textW + kMargin, kButtonW + 2 * kMargin, 180});
  const int h = kMargin + bodyH + kMargin + kButtonH + kMargin;

  Fl_Window box(w, h);
  box.copy_label(caption.c_str());
  if (sign) new ErrorSign(kMargin, kMargin + (bodyH - kSign) / 2, kSign);
  new PlainText(textX, kMargin + (bodyH - textH) / 2, textW, textH, text);
  auto* ok = new FltkPushButton((w - kButtonW) / 2, h - kMargin - kButtonH, kButtonW, kButtonH, "OK");
  ok->labelfont(FL_HELVETICA);
  ok->labelsize(FL_NORMAL_SIZE);
  ok->SetDefault();
  ok->callback(HideWindow);
  box.end();
  box.callback(HideWindow);  // the close box and Esc
  box.set_modal();
  CentreOnScreen(box);
  box.show();
  while (box.shown()) Fl::wait();
}

FltkPanel::FltkPanel(int x, int y, int w, int h, const char* caption) : FltkControl(x, y, w, h, caption) {
  box(FL_FLAT_BOX);
  align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
  set_flag(SHORTCUT_LABEL);
}

void FltkPanel::draw() {
  DrawFrame(x(), y(), w(), h(), kBevelShadow, kBevelLight);          // lowered outer bevel
  DrawFrame(x() + 1, y() + 1, w() - 2, h() - 2, kBevelLight, kBevelShadow);  // raised inner bevel
  fl_color(color());
  fl_rectf(x() + 2, y() + 2, w() - 4, h() - 4);
  draw_label();
  // What does not fit ends at the bevel.
  fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
  draw_children();
  fl_pop_clip();
}

FltkLabel::FltkLabel(int x, int y, int w, int h, const char* caption, LabelAnchor anchor, Fl_Fontsize size,
                     Fl_Color colour)
    : FltkControl(x, y, w, h, caption) {
  labelfont(FormFont());
  labelsize(size);
  labelcolor(colour);
  fl_open_display();  // to measure the text
  fl_font(labelfont(), labelsize());
  // Rounded up so that the last column fits. With a right anchor, x = 100, w = 60 and a text 72
  // wide give 100 + 60 - 72 = 88, which leaves the right edge at 160.
  const int width = static_cast<int>(std::ceil(fl_width(caption)));
  resize(anchor == LabelAnchor::Right ? x + w - width : x, y, width, fl_height());
}

// From the top-left corner, as the system's labels draw.
void FltkLabel::draw() {
  fl_font(labelfont(), labelsize());
  fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
  fl_draw(label(), x(), y() + fl_height() - fl_descent());
}

FltkPushButton::FltkPushButton(int x, int y, int w, int h, const char* caption) : FltkControl(x, y, w, h, caption) {}

void FltkPushButton::SetDefault() { isDefault_ = true; }

// FLTK offers a key to the focused widget as FL_KEYBOARD first and, if it goes unused, to the
// others as FL_SHORTCUT. A focused Cancel button thus takes Enter before the default button can.
int FltkPushButton::handle(int event) {
  const bool enter = Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
  const bool plain = !(Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META));
  if (enter && plain && active_r()) {
    if ((event == FL_KEYBOARD && Fl::focus() == this) || (event == FL_SHORTCUT && isDefault_)) {
      do_callback();
      return 1;
    }
  }
  return Fl_Button::handle(event);
}

void FltkPushButton::draw() {
  Fl_Button::draw();
  if (!isDefault_) return;
  fl_color(FL_FOREGROUND_COLOR);
  fl_rect(x(), y(), w(), h());
}

FltkCheckBox::FltkCheckBox(int x, int y, int w, int h, const char* caption) : FltkControl(x, y, w, h, caption) {}

FltkRadioButton::FltkRadioButton(int x, int y, int w, int h, const char* caption)
    : FltkControl(x, y, w, h, caption) {
  type(FL_RADIO_BUTTON);
}

void FltkRadioButton::SetChecked(bool checked) {
  if (checked) {
    // Also turns off the other radio buttons of the group, which value(1) would not do.
    setonly();
  } else {
    value(0);
  }
}

FltkComboBox::FltkComboBox(int x, int y, int w, int h) : FltkControl(x, y, w, h) { down_box(FL_BORDER_BOX); }

FltkEdit::FltkEdit(int x, int y, int w, int h, bool readOnly) : FltkControl(x, y, w, h) { readonly(readOnly ? 1 : 0); }

// When the conversion yields nothing, the UTF-8 bytes come back unchanged.
std::string FltkEdit::Text() const { return Utf8ToCp1252(value()).value_or(value()); }

void FltkEdit::SetText(const std::string& text) { value(Cp1252ToUtf8(text).c_str()); }

int FltkEdit::handle(int event) {
  // Taken before Fl_Input sees them, since it would use these keys to move the cursor or the
  // focus.
  if (upDown_ && event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
    upDown_->Step(Fl::event_key() == FL_Up ? 1 : -1);
    return 1;
  }
  const int handled = Fl_Input::handle(event);
  if (upDown_ && event == FL_UNFOCUS) upDown_->Settle();
  return handled;
}

FltkUpDown::FltkUpDown(int x, int y, int w, int h, FltkEdit& buddy, int16_t min, int16_t max, int16_t position)
    : FltkControl(x, y, w, h), buddy_(buddy), min_(min), max_(max), position_(position) {
  const int upH = h / 2;
  up_ = new Fl_Repeat_Button(x, y, w, upH, "@8>");
  Fl_Widget* down = new Fl_Repeat_Button(x, y + upH, w, h - upH, "@2>");
  for (Fl_Widget* arrow : {up_, down}) {
    arrow->labelsize(7);
    arrow->labelcolor(FL_FOREGROUND_COLOR);
    // Keeps the focus in the edit box while the arrows are clicked.
    arrow->clear_visible_focus();
    arrow->callback(ArrowClicked, this);
  }
  end();
  buddy_.upDown_ = this;
  SetPosition(position);
}

// With a range of 1 to 60 and a last position of 5, "12" reads as 12, while "12x", " 12", "99" and
// an empty box read as 5. The number is parsed as an int, so 70000 fails the range test instead of
// wrapping into an int16_t.
int16_t FltkUpDown::Position() const {
  const std::string_view text = buddy_.value();
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool valid = error == std::errc() && end == text.data() + text.size() && value >= min_ && value <= max_;
  return valid ? static_cast<int16_t>(value) : position_;
}

void FltkUpDown::SetPosition(int16_t position) {
  position_ = std::clamp(position, min_, max_);
  buddy_.value(std::to_string(position_).c_str());
}

// Starts from a valid typed number, so "12" and Up give 13. The sum is an int, clamped before the
// cast, so 32767 + 1 cannot wrap.
void FltkUpDown::Step(int delta) { SetPosition(static_cast<int16_t>(std::clamp(Position() + delta, int{min_}, int{max_}))); }

void FltkUpDown::Settle() { SetPosition(Position()); }

void FltkUpDown::ArrowClicked(Fl_Widget* arrow, void* self) {
  // The cast must name the type the constructor passed as this: with two base classes, a pointer
  // to a base may hold another address.
  auto* upDown = static_cast<FltkUpDown*>(self);
  upDown->Step(arrow == upDown->up_ ? 1 : -1);
}
