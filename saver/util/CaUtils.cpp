#include "CaUtils.h"

#include "interfaces/Shell.h"
#include "rtl/SysUtils.h"

std::string GetDisplayName(const std::string& FileName) { return ShellDisplayName(FileName).value_or(FileName); }

// A file that the shell cannot name keeps its own name: joining the whole given name to
// its folder would double the folder.
std::string GetDisplayPath(const std::string& FileName) {
  const std::optional<std::string> shown = ShellDisplayName(FileName);
  return shown ? ExtractFilePath(FileName) + *shown : FileName;
}

void ApplyFontSpec(const TFontSpec& Spec, TFont& Font) {
  const TFontSpec spec = Spec;
  Font.SetName(FixedText(spec.Name));
  Font.Size = spec.Size;
  Font.Style = spec.Style & 0x0F;
  Font.Color = spec.Color;
}
