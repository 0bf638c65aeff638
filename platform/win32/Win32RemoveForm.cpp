/*
 * Lays out the confirmation form and ties it to a second, zero-sized window that stands for the
 * program on the task bar. Run stores the two callbacks, shows both windows and blocks in the
 * form's message loop; Command picks the callback for the button pressed. Pressing a button does
 * not itself end the loop: that takes Close, which hides the form.
 */
#include "Win32RemoveForm.h"

#include <stdexcept>
#include <utility>

#include "interfaces/Forms.h"

namespace {

constexpr char kApplicationClass[] = "TUninstallApplication";

const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kBlue = RGB(0, 0, 255);

HWND CreateApplicationWindow(WNDPROC proc) {
  RegisterClassOnce(kApplicationClass, proc, nullptr);
  const HWND window = CreateWindowExA(0, kApplicationClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) throw std::runtime_error("The application window cannot be created");
  return window;
}

}  // namespace

Win32RemoveForm::Win32RemoveForm()
    : Win32Form("TfrmMain", "Fennowick", 252, 123), application_(CreateApplicationWindow(ApplicationProc)) {
  // Until this is set, ApplicationProc leaves every message to the system.
  SetWindowLongPtrA(application_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // An owned window gets no task-bar button of its own, so the application window's is the only
  // one.
  SetOwner(application_);

  const HWND panel = AddPanel(Handle(), nullptr, 8, 8, 237, 53, static_cast<COLORREF>(kPanelColor));
  // Places on the panel count from the panel's corner: 12 here is 20 on the form.
  AddLabel(panel, "Uninstall Screen Saver", 12, 8, 129, 15, LabelAnchor::Left, kTeal, ArialBold(12));
  AddLabel(panel, "by", 140, 32, 13, 15);
  AddLabel(panel, "Fennowick", 160, 28, 53, 22, LabelAnchor::Left, kBlue, ArialBold(19));
  AddLabel(Handle(), "Do you wish to remove this screen saver?", 8, 68, 237, 15);
  // Made before Cancel, so OK comes first in the Tab order and gets the focus when the form is
  // first shown.
  AddPushButton("&OK", 84, 92, 75, 25, IDOK, true);
  AddPushButton("&Cancel", 168, 92, 75, 25, IDCANCEL, false);
}

Win32RemoveForm::~Win32RemoveForm() { DestroyWindow(application_); }

void Win32RemoveForm::SetEnabled(bool enabled) { EnableWindow(Handle(), enabled ? TRUE : FALSE); }

void Win32RemoveForm::Close() { Hide(); }

void Win32RemoveForm::Run(const std::string& applicationTitle, std::function<void()> onOK,
                          std::function<void()> onCancel) {
  // Stored before the loop starts, as Command can be called as soon as it runs.
  onOK_ = std::move(onOK);
  onCancel_ = std::move(onCancel);
  SetWindowTextA(application_, applicationTitle.c_str());
  ShowWindow(application_, SW_SHOWNA);  // zero-sized: only its task-bar button shows
  ShowAndRun();
  ShowWindow(application_, SW_HIDE);
}

void Win32RemoveForm::Command(int id) {
  // Every id but IDOK counts as Cancel. An empty callback is skipped, since calling it would
  // throw.
  const std::function<void()>& handler = id == IDOK ? onOK_ : onCancel_;
  if (handler) handler();
}

// The close box ends Run without calling onCancel.
void Win32RemoveForm::CloseRequested() { Close(); }

// The task-bar button activates the application window: the form takes the focus, and
// closing the button closes the form.
LRESULT CALLBACK Win32RemoveForm::ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32RemoveForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self && message == WM_SETFOCUS && IsWindowVisible(self->Handle()) && IsWindowEnabled(self->Handle())) {
    SetFocus(self->Handle());
    return 0;
  }
  if (self && message == WM_CLOSE) {
    // Posted to the form, so that closing from the task bar goes through CloseRequested like the
    // form's own close box.
    PostMessageA(self->Handle(), WM_CLOSE, 0, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::unique_ptr<TRemoveForm> PlatformRemoveForm() { return std::make_unique<Win32RemoveForm>(); }
