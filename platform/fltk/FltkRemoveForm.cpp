// The form: caption "Fennowick", a fixed dialog frame, client area 252 x 123, a panel
// with a lowered outer and a raised inner bevel holding the title, the question below
// it, and the two buttons.
#include "FltkRemoveForm.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <utility>

namespace {

// "Arial" bold as fontconfig resolves it (its metric twin, Liberation Sans, where Arial
// itself is not installed). A leading "B" asks FLTK for the bold style.
constexpr Fl_Font kArialBold = FL_FREE_FONT;

const Fl_Color kWindowText = FL_BLACK;
const Fl_Color kTeal = fl_rgb_color(0, 128, 128);
const Fl_Color kBlue = fl_rgb_color(0, 0, 255);
const Fl_Color kPanelColour = fl_rgb_color(253, 230, 168);
const Fl_Color kBtnHighlight = FL_WHITE;
const Fl_Color kBtnShadow = fl_rgb_color(128, 128, 128);

// One pixel of bevel: the top and left edges in one colour, the bottom and right edges
// in the other; the rectangle shrinks by the frame.
void Frame3D(int& x, int& y, int& w, int& h, Fl_Color topLeft, Fl_Color bottomRight) {
  fl_color(topLeft);
  fl_xyline(x, y, x + w - 1);
  fl_yxline(x, y, y + h - 1);
  fl_color(bottomRight);
  fl_xyline(x, y + h - 1, x + w - 1);
  fl_yxline(x + w - 1, y, y + h - 1);
  x += 1;
  y += 1;
  w -= 2;
  h -= 2;
}

// A panel with a lowered outer bevel, a raised inner bevel and a plain fill.
class BevelPanel : public Fl_Group {
 public:
  BevelPanel(int x, int y, int w, int h, Fl_Color colour) : Fl_Group(x, y, w, h) {
    color(colour);
    box(FL_FLAT_BOX);  // the whole rectangle is drawn here, so no parent shows through
  }

 protected:
  void draw() override {
    int x = this->x(), y = this->y(), w = this->w(), h = this->h();
    Frame3D(x, y, w, h, kBtnShadow, kBtnHighlight);
    Frame3D(x, y, w, h, kBtnHighlight, kBtnShadow);
    fl_rectf(x, y, w, h, color());
    // Text too wide for the panel ends at its bevel.
    fl_push_clip(x, y, w, h);
    draw_children();
    fl_pop_clip();
  }
};

// Text drawn from its top-left corner on the parent's background, sized to the text.
class TextLabel : public Fl_Widget {
 public:
  TextLabel(int x, int y, const char* text, int pixels, Fl_Color colour) : Fl_Widget(x, y, 0, 0, text) {
    labelfont(kArialBold);
    labelsize(pixels);
    labelcolor(colour);
    fl_font(kArialBold, pixels);
    size(static_cast<int>(fl_width(text) + 0.5), fl_height());
  }

 protected:
  void draw() override {
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    fl_draw(label(), x(), y() + fl_height() - fl_descent());
  }
};

// A push button. Enter presses the button that has the focus; the default button takes
// Enter when no other button has it, and the underlined letter presses its button.
class DialogButton : public Fl_Button {
 public:
  DialogButton(int x, int y, int w, int h, const char* caption, bool isDefault)
      : Fl_Button(x, y, w, h, caption), default_(isDefault) {
    labelfont(kArialBold);
    labelsize(12);
    labelcolor(kWindowText);
    shortcut(isDefault ? FL_Enter : 0);
  }

  int handle(int event) override {
    const int key = Fl::event_key();
    const bool enter = key == FL_Enter || key == FL_KP_Enter;
    if (event == FL_KEYBOARD && Fl::focus() == this && enter) return Press();
    if (event == FL_SHORTCUT && shortcut() && test_shortcut()) return Press();
    return Fl_Button::handle(event);
  }

 protected:
  void draw() override {
    Fl_Button::draw();
    if (default_) fl_rect(x(), y(), w(), h(), FL_BLACK);  // the default button's dark frame
  }

 private:
  int Press() {
    simulate_key_action();
    do_callback();
    return 1;
  }

  bool default_;
};

}  // namespace

class FltkRemoveForm::Window : public Fl_Double_Window {
 public:
  Window() : Fl_Double_Window(252, 123, "Fennowick") {
    color(FL_BACKGROUND_COLOR);
    auto* panel = new BevelPanel(8, 8, 237, 53, kPanelColour);
    new TextLabel(8 + 12, 8 + 8, "Uninstall Screen Saver", 12, kTeal);
    new TextLabel(8 + 140, 8 + 32, "by", 12, kWindowText);
    new TextLabel(8 + 160, 8 + 28, "Fennowick", 19, kBlue);
    panel->end();
    new TextLabel(8, 68, "Do you wish to remove this screen saver?", 12, kWindowText);
    auto* ok = new DialogButton(84, 92, 75, 25, "&OK", true);
    ok->callback(&Window::Call, &onOK_);
    auto* cancel = new DialogButton(168, 92, 75, 25, "&Cancel", false);
    cancel->shortcut(FL_Escape);
    cancel->callback(&Window::Call, &onCancel_);
    end();
    callback(&Window::CloseBox);  // the close box, and Esc should nothing else take it
    resizable(nullptr);           // a fixed dialog frame
  }

  void SetHandlers(std::function<void()> onOK, std::function<void()> onCancel) {
    onOK_ = std::move(onOK);
    onCancel_ = std::move(onCancel);
  }

  // A disabled window takes no input: every input event meant for it, and the close
  // box's request, is dropped before FLTK hands it to a widget.
  void SetEnabled(bool enabled) {
    disabled_ = enabled ? nullptr : this;
    Fl::event_dispatch(enabled ? nullptr : &Window::DropInput);
  }

  void CentreOnScreen() {
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    position(x + (w - this->w()) / 2, y + (h - this->h()) / 2);
  }

 private:
  static bool IsInput(int event) {
    switch (event) {
      case FL_PUSH: case FL_RELEASE: case FL_DRAG: case FL_MOUSEWHEEL:
      case FL_KEYDOWN: case FL_KEYUP: case FL_SHORTCUT: case FL_CLOSE:
        return true;
      default:
        return false;
    }
  }

  static int DropInput(int event, Fl_Window* window) {
    if (window == disabled_ && IsInput(event)) return 1;
    return Fl::handle_(event, window);
  }

  static void Call(Fl_Widget*, void* handler) {
    const auto& call = *static_cast<std::function<void()>*>(handler);
    if (call) call();
  }

  static void CloseBox(Fl_Widget* widget, void*) { widget->hide(); }

  std::function<void()> onOK_;
  std::function<void()> onCancel_;
  static inline Window* disabled_ = nullptr;  // the event dispatch is one for the program
};

FltkRemoveForm::FltkRemoveForm() {
  fl_open_display();  // the labels measure their text
  Fl::set_font(kArialBold, "BArial");
  window_ = std::make_unique<Window>();
}

FltkRemoveForm::~FltkRemoveForm() = default;

void FltkRemoveForm::SetEnabled(bool enabled) { window_->SetEnabled(enabled); }

void FltkRemoveForm::ShowHourGlass() {
  window_->cursor(FL_CURSOR_WAIT);
  Fl::flush();  // shown before the work that follows keeps the loop from running
}

void FltkRemoveForm::Close() { window_->hide(); }

void FltkRemoveForm::Run(const std::string& applicationTitle, std::function<void()> onOK,
                         std::function<void()> onCancel) {
  window_->SetHandlers(std::move(onOK), std::move(onCancel));
  window_->iconlabel(applicationTitle.c_str());
  window_->CentreOnScreen();
  window_->show();
  Fl::run();
}
