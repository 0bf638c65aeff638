#include "Win32ConfigDialog.h"

#include <array>

#include <commctrl.h>

#include "Win32WindowSystem.h"

namespace {

constexpr DWORD kRadioButton = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;

HWND HandleOf(TWindowHandle window) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(window)); }
TWindowHandle HandleValue(HWND window) { return static_cast<TWindowHandle>(reinterpret_cast<UINT_PTR>(window)); }

// The closed box of a drop-down list is as high as its font makes it; the form's design
// gives the height, so the selection field is made to fit it.
void SetClosedHeight(HWND comboBox, int height) {
  // Systems differ in what the height they report and take counts (Wine adds two pixels
  // to the one it was given); a second step corrects the first.
  auto field = static_cast<int>(SendMessageA(comboBox, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  for (int step = 0; step < 2; ++step) {
    RECT r;
    GetWindowRect(comboBox, &r);
    if (r.bottom - r.top == height) return;
    field += height - (r.bottom - r.top);
    SendMessageA(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
  }
}

}  // namespace

template <class Control>
Control* Win32ConfigForm::File(const char* name, HWND handle) {
  auto control = std::make_unique<Control>(handle);
  Control* raw = control.get();
  components_.emplace(name, std::move(control));
  handles_.emplace(name, handle);
  return raw;
}

Win32Panel* Win32ConfigForm::AddPanelNamed(const char* name, HWND parent, const char* caption, int x, int y, int w,
                                           int h) {
  return File<Win32Panel>(name, AddPanel(parent, caption, x, y, w, h, static_cast<COLORREF>(kPanelColor)));
}

// The controls are made in the order Tab goes through them. A narrow caption panel lies
// over the upper edge of the group panel below it and is made before it, so that it is
// drawn on top; it holds nothing that takes the focus, so where it stands among the
// panels does not change the order in which Tab reaches the controls.
Win32ConfigForm::Win32ConfigForm(HWND application)
    : Win32Form("TCaSaverConfig", "Screen Saver Settings", 636, 374), application_(application) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  AddSizeAndIntervals();
  AddSequence();
  AddTransitions();
  AddSound();
  AddAuthor();
  AddButtons();
}

Win32ConfigForm::~Win32ConfigForm() = default;

void Win32ConfigForm::AddSizeAndIntervals() {
  AddPanelNamed("Panel11", Handle(), "Size && Intervals", 20, 8, 161, 17);
  const HWND panel = AddPanelNamed("Panel3", Handle(), nullptr, 8, 16, 621, 45)->Handle();
  const HWND upDown = AddControl(panel, UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 421, 12,
                                 15, 23);
  File<Win32UpDown>("udInterval", upDown);
  const HWND edit = AddControl(panel, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 392, 12, 29, 23, 0, WS_EX_CLIENTEDGE);
  File<Win32Edit>("edtInterval", edit);
  SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SetWindowPos(upDown, nullptr, Scale(421), Scale(12), Scale(15), Scale(23), SWP_NOZORDER | SWP_NOACTIVATE);  // as designed
  SendMessageA(upDown, UDM_SETRANGE32, 1, 60);
  SendMessageA(upDown, UDM_SETPOS32, 0, 5);

  const HWND combo = AddControl(panel, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 120, 13, 149, 23 + 8 * 15);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Original"));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fit to screen"));
  SetClosedHeight(combo, Scale(23));
  File<Win32ComboBox>("cboImageSize", combo);

  File<Win32PlainControl>("Label10", AddLabel(panel, "Image size", 48, 16, 61, 15, LabelAnchor::Right));
  File<Win32PlainControl>("Label4", AddLabel(panel, "Intervals", 336, 16, 49, 15, LabelAnchor::Right));
  File<Win32PlainControl>("Label11", AddLabel(panel, "Seconds", 440, 16, 50, 15, LabelAnchor::Left));
}

void Win32ConfigForm::AddSequence() {
  AddPanelNamed("Panel12", Handle(), "Sequence (Check order to your screen saver.)", 20, 68, 277, 17);
  const HWND panel = AddPanelNamed("Panel4", Handle(), nullptr, 8, 76, 301, 45)->Handle();
  File<Win32RadioButton>("rdoSeqNor", AddControl(panel, "BUTTON", "Normalize", kRadioButton | WS_GROUP, 48, 16, 113, 17))
      ->SetChecked(true);
  File<Win32RadioButton>("rdoSeqRnd", AddControl(panel, "BUTTON", "Randomize", kRadioButton, 168, 16, 113, 17));
}

void Win32ConfigForm::AddTransitions() {
  const HWND panel = AddPanelNamed("Panel2", Handle(), nullptr, 8, 128, 621, 105)->Handle();
  for (size_t i = 0; i < kTransitionBoxes.size(); ++i) {
    const std::string name = "CheckBox" + std::to_string(i + 1);
    File<Win32CheckBox>(name.c_str(), AddControl(panel, "BUTTON", kTransitionBoxes[i].Caption, kCheckBox | WS_GROUP,
                                                 kTransitionColumnX[i / 4], kTransitionRowY[i % 4], kTransitionBoxes[i].Width, 17));
  }
}

void Win32ConfigForm::AddSound() {
  AddPanelNamed("Panel6", Handle(), "Sound (Check sound on/off to your screen saver.)", 324, 68, 293, 17);
  const HWND panel = AddPanelNamed("pnlSound", Handle(), nullptr, 312, 76, 317, 45)->Handle();
  File<Win32RadioButton>("rdoSoundOn", AddControl(panel, "BUTTON", "On", kRadioButton | WS_GROUP, 52, 16, 65, 17))
      ->SetChecked(true);
  File<Win32RadioButton>("rdoSoundOff", AddControl(panel, "BUTTON", "Off", kRadioButton, 168, 16, 73, 17));
}

void Win32ConfigForm::AddAuthor() {
  const HWND panel = AddPanelNamed("Panel1", Handle(), nullptr, 8, 240, 621, 97)->Handle();
  const auto author = [&](const char* labelName, int labelX, int labelW, const char* caption, const char* editName,
                          int y) {
    File<Win32PlainControl>(labelName, AddLabel(panel, caption, labelX, y + 4, labelW, 15, LabelAnchor::Right));
    const HWND edit = AddControl(panel, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, 112, y, 501, 23, 0,
                                 WS_EX_CLIENTEDGE);
    SetBackground(edit, static_cast<COLORREF>(kReadOnlyEditColor));
    File<Win32Edit>(editName, edit);
  };
  author("Label2", 80, 23, "URL", "edtA", 8);
  author("Label3", 16, 88, "Company name", "edtB", 36);
  author("Label5", 52, 54, "Copyright", "edtC", 64);
}

void Win32ConfigForm::AddButtons() {
  File<Win32PlainControl>("btnOK", AddPushButton("&OK", 472, 344, 75, 25, IDOK, true));
  File<Win32PlainControl>("btnCancel", AddPushButton("&Cancel", 552, 344, 75, 25, IDCANCEL, false));
}

TControl* Win32ConfigForm::FindComponent(std::string_view name) {
  const auto found = components_.find(name);
  return found == components_.end() ? nullptr : found->second.get();
}

HWND Win32ConfigForm::ComponentHandle(std::string_view name) const {
  const auto found = handles_.find(name);
  return found == handles_.end() ? nullptr : found->second;
}

void Win32ConfigForm::Run(TConfigFormEvents& events) {
  events_ = &events;
  // The owner comes first from the form itself, the application's hidden tool window,
  // and the logic may name another. A form without an owner would get a task-bar button.
  TCreateParams params;
  params.WndParent = HandleValue(application_);
  events.WindowCreating(params);
  SetOwner(HandleOf(params.WndParent));
  ShowAndRun();
  events_ = nullptr;
}

void Win32ConfigForm::Close() {
  if (closing_) return;
  closing_ = true;
  if (events_) events_->Closing();
  Hide();
}

void Win32ConfigForm::Command(int id) {
  if (!events_) return;
  if (id == IDOK) events_->OKClicked();
  if (id == IDCANCEL) events_->CancelClicked();
}

void Win32ConfigForm::CloseRequested() { Close(); }

// A box before the form is shown (the error report of a settings file that cannot be
// read) has no owner; later ones keep the form from input while they are open.
void Win32ConfigForm::MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) {
  const HWND owner = IsWindowVisible(Handle()) ? Handle() : nullptr;
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | (icon == TMessageIcon::Error ? MB_ICONERROR : 0));
}

void Win32ConfigForm::EnableWindow(TWindowHandle window, bool enable) {
  if (IsWindow(HandleOf(window))) ::EnableWindow(HandleOf(window), enable ? TRUE : FALSE);
}

void Win32ConfigForm::SetForegroundWindow(TWindowHandle window) {
  if (IsWindow(HandleOf(window))) ::SetForegroundWindow(HandleOf(window));
}

std::unique_ptr<TConfigForm> PlatformConfigForm() {
  const auto& windows = static_cast<const Win32WindowSystem&>(CurrentWindowSystem());
  return std::make_unique<Win32ConfigForm>(windows.ApplicationHandle());
}
