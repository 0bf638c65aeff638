// The settings dialog's labels as they are laid out, for the tests of both toolkits' forms:
// each label's design place, the edge its text lines up at (the right one when it stands
// before the control it names, the left one after it), and that control.
#pragma once

struct DesignedLabel {
  enum Anchor { kLeft, kRight };
  const char* name;
  const char* panel;
  int x, y, w;
  Anchor anchor;
  const char* control;  // the one it names
};

inline constexpr DesignedLabel kConfigFormLabels[] = {
    {"Label10", "Panel3", 48, 16, 61, DesignedLabel::kRight, "cboImageSize"},
    {"Label4", "Panel3", 336, 16, 49, DesignedLabel::kRight, "edtInterval"},
    {"Label11", "Panel3", 440, 16, 50, DesignedLabel::kLeft, "udInterval"},
    {"Label2", "Panel1", 80, 12, 23, DesignedLabel::kRight, "edtA"},
    {"Label3", "Panel1", 16, 40, 88, DesignedLabel::kRight, "edtB"},
    {"Label5", "Panel1", 52, 68, 54, DesignedLabel::kRight, "edtC"},
};
