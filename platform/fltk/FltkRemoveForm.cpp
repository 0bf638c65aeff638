// The form: caption "Fennowick", a fixed dialog frame, client area 252 x 123, a panel
// with a lowered outer and a raised inner bevel holding the title, the question below
// it, and the two buttons.
#include "FltkRemoveForm.h"

#include "FltkWidgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <utility>

namespace {

const Fl_Color kTeal = fl_rgb_color(0, 128, 128);
const Fl_Color kBlue = fl_rgb_color(0, 0, 255);

FltkPushButton* AddButton(int x, int y, const char* caption) {
  auto* button = new FltkPushButton(x, y, 75, 25, caption);
  ApplyFormFont(*button);
  return button;
}

}  // namespace

class FltkRemoveForm::Window : public Fl_Double_Window {
 public:
  Window() : Fl_Double_Window(252, 123, "Fennowick") {
    color(FL_BACKGROUND_COLOR);
    auto* panel = new FltkPanel(8, 8, 237, 53);
    panel->color(FltkColor(kPanelColor));
    new FltkLabel(8 + 12, 8 + 8, 129, 15, "Uninstall Screen Saver", LabelAnchor::Left, kFormFontSize, kTeal);
    new FltkLabel(8 + 140, 8 + 32, 13, 15, "by");
    // Longer than the panel leaves room for: the panel cuts it off inside its bevel.
    new FltkLabel(8 + 160, 8 + 28, 53, 22, "Fennowick", LabelAnchor::Left, 19, kBlue);
    panel->end();
    new FltkLabel(8, 68, 237, 15, "Do you wish to remove this screen saver?");
    auto* ok = AddButton(84, 92, "&OK");
    ok->SetDefault();
    ok->callback(&Window::Call, &onOK_);
    auto* cancel = AddButton(168, 92, "&Cancel");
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

FltkRemoveForm::FltkRemoveForm() : window_(std::make_unique<Window>()) {}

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
  CentreOnScreen(*window_);
  window_->show();
  Fl::run();
}

std::unique_ptr<TRemoveForm> PlatformRemoveForm() { return std::make_unique<FltkRemoveForm>(); }
