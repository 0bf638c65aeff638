#include "CaUtils.h"

#include "interfaces/Shell.h"
#include "rtl/SysUtils.h"

std::string GetDisplayName(const std::string& FileName) { return ShellDisplayName(FileName).value_or(FileName); }

std::string GetDisplayPath(const std::string& FileName) { return ExtractFilePath(FileName) + GetDisplayName(FileName); }

void ApplyFontSpec(const TFontSpec& Spec, TFont& Font) {
  const TFontSpec spec = Spec;
  Font.SetName(FixedText(spec.Name));
  Font.Size = spec.Size;
  Font.Style = spec.Style & 0x0F;
  Font.Color = spec.Color;
}
