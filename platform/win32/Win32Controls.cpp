/*
 * Keeps no copy of a control's state: getters ask the system's window and setters tell it, so the
 * window alone holds the value. The calls return once the control has dealt with them, so a read
 * straight after a write sees its effect. ButtonKind tells radio buttons from their other
 * siblings.
 */
#include "Win32Controls.h"

#include <algorithm>

#include <commctrl.h>

std::optional<DWORD> ButtonKind(HWND window) {
  char name[16];
  if (!GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, "Button") != 0) return std::nullopt;
  // The mask drops bits such as BS_NOTIFY and WS_TABSTOP, so callers can compare the result with a
  // single kind.
  return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK;
}

bool Win32CheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Win32CheckBox::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32RadioButton::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// As a click does: checking one clears the other radio buttons of its container.
void Win32RadioButton::SetChecked(bool checked) {
  if (checked) {
    for (HWND sibling = GetWindow(GetParent(handle_), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
      const auto kind = ButtonKind(sibling);
      const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
      if (sibling != handle_ && radio) SendMessageA(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int Win32ComboBox::ItemIndex() const {
  const LRESULT index = SendMessageA(handle_, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

// An index of -1 clears the selection, matching what ItemIndex returns for none.
void Win32ComboBox::SetItemIndex(int index) { SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// The position the control reports: the buddy's text when it is a number in range, else
// the last valid position.
int16_t Win32UpDown::Position() const {
  return static_cast<int16_t>(SendMessageA(handle_, UDM_GETPOS32, 0, 0));
}

void Win32UpDown::SetPosition(int16_t position) {
  int lowest = 0;
  int highest = 0;
  SendMessageA(handle_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lowest), reinterpret_cast<LPARAM>(&highest));
  // An up-down range may run backwards, while std::clamp needs its low bound first: with a range
  // of 100 to 0, position 120 becomes 100.
  SendMessageA(handle_, UDM_SETPOS32, 0, std::clamp<int>(position, std::min(lowest, highest), std::max(lowest, highest)));
}

std::string Win32Edit::Text() const {
  // The extra character holds the terminating null; the count actually copied then sets the final
  // length.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(handle_)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(handle_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Win32Edit::SetText(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }
