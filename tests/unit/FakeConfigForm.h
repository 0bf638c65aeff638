// The settings form held in memory: controls in their designed states, message boxes
// and owner calls recorded. Run records the window's parameters and returns; the test
// then plays the user.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "interfaces/ConfigDialog.h"

// Holds the enabled state once for whichever control interface it is given. It also serves
// directly as the panel, which needs nothing more.
template <class Interface>
class FakeControl : public Interface {
 public:
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }

 private:
  bool enabled_ = true;
};

class FakeCheckBox : public FakeControl<TCheckBox> {
 public:
  bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override { checked_ = checked; }

 private:
  bool checked_ = false;
};

// One of a pair of radio buttons in the same container.
class FakeRadioButton : public FakeControl<TRadioButton> {
 public:
  // Must be set before this button is checked, since SetChecked(true) follows it without a test
  // for null.
  FakeRadioButton* other = nullptr;
  bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override {
    checked_ = checked;
    // Clears the partner's field directly, so the two do not call each other. Unchecking leaves
    // the partner alone, and both can then be off.
    if (checked) other->checked_ = false;
  }

 private:
  bool checked_ = false;
};

class FakeComboBox : public FakeControl<TComboBox> {
 public:
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override { index_ = index; }

 private:
  int index_ = -1;
};

class FakeUpDown : public FakeControl<TUpDown> {
 public:
  int16_t Position() const override { return position_; }
  // Keeps the value within 1 and 60 without reporting it: 0 becomes 1 and 75 becomes 60.
  void SetPosition(int16_t position) override { position_ = std::clamp<int16_t>(position, 1, 60); }

 private:
  int16_t position_ = 5;
};

class FakeEdit : public FakeControl<TEdit> {
 public:
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

struct Message {
  std::string text;
  std::string caption;
  TMessageIcon icon;
};

// The form in its designed states. Run records the window's parameters and returns; the
// test then plays the user.
class FakeConfigForm : public TConfigForm {
 public:
  FakeComboBox imageSize;
  FakeUpDown interval;
  FakeRadioButton seqNor, seqRnd, soundOn, soundOff;
  FakeControl<TPanel> soundPanel;
  FakeEdit a, b, c;
  // Found by names counted from 1: boxes[0] is CheckBox1 and boxes[19] is CheckBox20.
  std::array<FakeCheckBox, 20> boxes;

  std::vector<Message> messages;
  std::vector<std::string> windowCalls;  // "enable 42 0", "foreground 42", in order
  TCreateParams params;
  bool closed = false;

  // The pairs are linked before the first buttons are checked, because checking reaches for the
  // partner. A copied form would still have its buttons linked to those of the original.
  FakeConfigForm() {
    seqNor.other = &seqRnd;
    seqRnd.other = &seqNor;
    soundOn.other = &soundOff;
    soundOff.other = &soundOn;
    seqNor.SetChecked(true);
    soundOn.SetChecked(true);
  }

  // Names must match exactly; CheckBox21 or CheckBox07 gives null. The pointers lead to members of
  // this form and last as long as it does.
  TControl* FindComponent(std::string_view name) override {
    const std::map<std::string_view, TControl*> named = {
        {"cboImageSize", &imageSize}, {"udInterval", &interval}, {"rdoSeqNor", &seqNor},
        {"rdoSeqRnd", &seqRnd},       {"pnlSound", &soundPanel}, {"rdoSoundOn", &soundOn},
        {"rdoSoundOff", &soundOff},   {"edtA", &a},              {"edtB", &b},
        {"edtC", &c}};
    if (const auto found = named.find(name); found != named.end()) return found->second;
    for (size_t k = 1; k <= boxes.size(); ++k) {
      if (name == "CheckBox" + std::to_string(k)) return &boxes[k - 1];
    }
    return nullptr;
  }

  void Run(TConfigFormEvents& events) override {
    // Kept for the clicks that follow after Run has returned, so the caller's events object must
    // outlive them. It is stored before WindowCreating, so a handler may already call Close.
    events_ = &events;
    events.WindowCreating(params);
  }
  void Close() override {
    // Set first, so the Closing handler already finds the form closed. Each call notifies again,
    // and Run must have come before.
    closed = true;
    events_->Closing();
  }
  void MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override {
    messages.push_back({text, caption, icon});
  }
  void EnableWindow(TWindowHandle window, bool enable) override {
    // The flag is written as a number, 1 for true and 0 for false.
    windowCalls.push_back("enable " + std::to_string(window) + " " + std::to_string(enable));
  }
  void SetForegroundWindow(TWindowHandle window) override {
    windowCalls.push_back("foreground " + std::to_string(window));
  }

  // The buttons only pass the click on; closed changes only if the handler calls Close. CloseBox
  // closes directly and raises neither click event.
  void ClickOK() { events_->OKClicked(); }
  void ClickCancel() { events_->CancelClicked(); }
  void CloseBox() { Close(); }

 private:
  TConfigFormEvents* events_ = nullptr;
};

