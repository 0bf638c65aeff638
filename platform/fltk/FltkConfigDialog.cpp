/*
 * Builds the saver's settings window from FLTK widgets and runs it until it is closed. The
 * constructor lays out the whole form and records each control under its name, so that code
 * without FLTK types can reach it through FindComponent. Run lends the form an event receiver;
 * button presses and closing go to it through Report, which is silent outside Run. Pressing a
 * button or Esc only reports: the window goes away when Close hides it, and that ends Run's loop.
 */
#include "FltkConfigDialog.h"

#include <FL/Fl.H>

// The new widget joins whichever FLTK group is open, and that group owns it; components_ only
// points to it. With a repeated name the map keeps the first control.
template <class Control, class... Rest>
Control* FltkConfigForm::Add(const char* name, int x, int y, int w, int h, Rest&&... rest) {
  // FLTK places children relative to the window, not to their panel, so the panel's origin is
  // added: "udInterval" at 421, 12 in the panel at 8, 16 lands at 429, 28.
  auto* control = new Control(originX_ + x, originY_ + y, w, h, std::forward<Rest>(rest)...);
  ApplyFormFont(*control);
  components_.emplace(name, control);
  return control;
}

// Calls must not be nested: the origin goes back to 0, 0 at the end, not to that of an outer
// panel.
void FltkConfigForm::Fill(FltkPanel& panel, const std::function<void()>& fill) {
  originX_ = panel.x();
  originY_ = panel.y();
  panel.begin();
  fill();
  panel.end();
  originX_ = originY_ = 0;
}

// Children are drawn, and reached with Tab, in the order they are added. The narrow
// caption panels come after the group panel they lie over, so they are drawn on top;
// they hold nothing that takes the focus.
FltkConfigForm::FltkConfigForm() : window_(std::make_unique<Fl_Double_Window>(636, 374, "Screen Saver Settings")) {
  // The least and the greatest size are equal, so the user cannot resize the window.
  window_->size_range(636, 374, 636, 374);
  const auto panel = [this](const char* name, int x, int y, int w, int h, const char* caption = nullptr) {
    FltkPanel* p = Add<FltkPanel>(name, x, y, w, h, caption);
    p->color(FltkColor(kPanelColor));
    // A new FLTK group stays open for children; closing it here makes the next panel its sibling.
    // Fill opens it again when it has contents.
    p->end();
    return p;
  };

  FltkPanel* panel3 = panel("Panel3", 8, 16, 621, 45);
  Fill(*panel3, [&] {
    Add<FltkLabel>("Label10", 48, 16, 61, 15, "Image size", LabelAnchor::Right);
    Add<FltkLabel>("Label4", 336, 16, 49, 15, "Intervals", LabelAnchor::Right);
    Add<FltkLabel>("Label11", 440, 16, 50, 15, "Seconds", LabelAnchor::Left);
    FltkEdit* interval = Add<FltkEdit>("edtInterval", 392, 12, 29, 23);
    Add<FltkUpDown>("udInterval", 421, 12, 15, 23, *interval, int16_t{1}, int16_t{60}, int16_t{5});
    FltkComboBox* imageSize = Add<FltkComboBox>("cboImageSize", 120, 13, 149, 23);
    imageSize->add("Original");
    imageSize->add("Fit to screen");
  });
  panel("Panel11", 20, 8, 161, 17, "Size && Intervals");

  FltkPanel* panel4 = panel("Panel4", 8, 76, 301, 45);
  Fill(*panel4, [&] {
    Add<FltkRadioButton>("rdoSeqNor", 48, 16, 113, 17, "Normalize")->SetChecked(true);
    Add<FltkRadioButton>("rdoSeqRnd", 168, 16, 113, 17, "Randomize");
  });
  panel("Panel12", 20, 68, 277, 17, "Sequence (Check order to your screen saver.)");

  FltkPanel* panel2 = panel("Panel2", 8, 128, 621, 105);
  Fill(*panel2, [&] {
    for (size_t i = 0; i < kTransitionBoxes.size(); ++i) {
      // Boxes run down each column of four before the next one starts: i = 5 is "CheckBox6", in
      // column 1, row 1, both counted from 0.
      const std::string name = "CheckBox" + std::to_string(i + 1);
      Add<FltkCheckBox>(name.c_str(), kTransitionColumnX[i / 4], kTransitionRowY[i % 4], kTransitionBoxes[i].Width, 17,
                        kTransitionBoxes[i].Caption);
    }
  });

  FltkPanel* sound = panel("pnlSound", 312, 76, 317, 45);
  Fill(*sound, [&] {
    Add<FltkRadioButton>("rdoSoundOn", 52, 16, 65, 17, "On")->SetChecked(true);
    Add<FltkRadioButton>("rdoSoundOff", 168, 16, 73, 17, "Off");
  });
  panel("Panel6", 324, 68, 293, 17, "Sound (Check sound on/off to your screen saver.)");

  FltkPanel* panel1 = panel("Panel1", 8, 240, 621, 97);
  Fill(*panel1, [&] {
    const auto author = [&](const char* labelName, int labelX, int labelW, const char* caption, const char* editName,
                            int y) {
      Add<FltkLabel>(labelName, labelX, y + 4, labelW, 15, caption, LabelAnchor::Right);
      Add<FltkEdit>(editName, 112, y, 501, 23, true)->color(FltkColor(kReadOnlyEditColor));
    };
    author("Label2", 80, 23, "URL", "edtA", 8);
    author("Label3", 16, 88, "Company name", "edtB", 36);
    author("Label5", 52, 54, "Copyright", "edtC", 64);
  });

  auto* ok = Add<FltkPushButton>("btnOK", 472, 344, 75, 25, "&OK");
  ok->SetDefault();
  ok->callback([](Fl_Widget*, void* self) { static_cast<FltkConfigForm*>(self)->Report(&TConfigFormEvents::OKClicked); },
               this);
  auto* cancel = Add<FltkPushButton>("btnCancel", 552, 344, 75, 25, "&Cancel");
  cancel->callback(
      [](Fl_Widget*, void* self) { static_cast<FltkConfigForm*>(self)->Report(&TConfigFormEvents::CancelClicked); },
      this);
  window_->end();

  // The close box closes the form; Esc, which reaches the window when nothing else takes
  // it, is the Cancel button's key.
  window_->callback(
      [](Fl_Widget*, void* self) {
        auto* form = static_cast<FltkConfigForm*>(self);
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
          form->Report(&TConfigFormEvents::CancelClicked);
        } else {
          form->Close();
        }
      },
      this);
}

// Deleting the window deletes its widgets with it, so pointers from FindComponent end with the
// form.
FltkConfigForm::~FltkConfigForm() = default;

TControl* FltkConfigForm::FindComponent(std::string_view name) {
  const auto found = components_.find(name);
  return found == components_.end() ? nullptr : found->second;
}

void FltkConfigForm::Report(void (TConfigFormEvents::*event)()) {
  if (events_) (events_->*event)();
}

void FltkConfigForm::Run(TConfigFormEvents& events) {
  events_ = &events;
  TCreateParams params;
  events.WindowCreating(params);
  CentreOnScreen(*window_);
  window_->show();
  // The X11 window exists only once it has been shown, so the owner is set after show().
  if (params.WndParent != 0) X11SetTransientFor(*window_, params.WndParent);
  while (window_->shown()) Fl::wait();
  events_ = nullptr;
}

void FltkConfigForm::Close() {
  if (closing_) return;
  // Set before the event goes out, so that a Closing handler that calls Close again returns at
  // once. The window is still shown while that handler runs.
  closing_ = true;
  Report(&TConfigFormEvents::Closing);
  window_->hide();
}

void FltkConfigForm::MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) {
  FltkMessageBox(text, caption, icon);
}

void FltkConfigForm::EnableWindow(TWindowHandle window, bool enable) {
  if (!enable) {
    // The old lock is released before the new one is made; assignment alone would build the new
    // one first.
    ownerLock_.reset();
    ownerLock_ = std::make_unique<X11OwnerLock>(window, *window_);
    // Remembered so that enabling some other window leaves this lock in place.
    lockedOwner_ = window;
  } else if (window == lockedOwner_) {
    ownerLock_.reset();
    lockedOwner_ = 0;
  }
}

void FltkConfigForm::SetForegroundWindow(TWindowHandle window) { X11ActivateWindow(window); }

std::unique_ptr<TConfigForm> PlatformConfigForm() { return std::make_unique<FltkConfigForm>(); }
