// The uninstaller's confirmation window drawn with FLTK.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "interfaces/RemoveForm.h"

class FltkRemoveForm final : public TRemoveForm {
 public:
  FltkRemoveForm();
  ~FltkRemoveForm() override;
  FltkRemoveForm(const FltkRemoveForm&) = delete;
  FltkRemoveForm& operator=(const FltkRemoveForm&) = delete;

  // Input ends at a disabled window: clicks, keys and the close box do nothing.
  void SetEnabled(bool enabled) override;
  void ShowHourGlass() override;
  void Close() override;
  void Run(const std::string& applicationTitle, std::function<void()> onOK, std::function<void()> onCancel) override;

 private:
  class Window;
  std::unique_ptr<Window> window_;
};
