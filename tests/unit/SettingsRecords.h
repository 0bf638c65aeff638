// Settings records for the settings dialog's tests: a record with every byte set, so that
// a field the dialog writes back wrongly shows, and the bytes a record is stored as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/SaverSettings.h"

inline std::vector<uint8_t> BytesOf(const TSaverSettings& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(&s);
  return {p, p + sizeof s};
}

// The fields the dialog shows hold values it can show as they are.
inline TSaverSettings BusyRecord(const char* copyright = "Copyright 2026") {
  TSaverSettings s;
  auto* p = reinterpret_cast<uint8_t*>(&s);
  for (size_t i = 0; i < sizeof s; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  s.FitToScreen = 1;
  s.IntervalSeconds = 12;
  s.Sequential = 1;
  s.HasSound = 1;
  s.SoundOn = 0;
  for (size_t k = 0; k < 20; ++k) s.Transitions[k] = k % 3 == 0 ? 1 : 0;
  SetFixedText(s.AuthorUrl, "https://example.org");
  SetFixedText(s.AuthorCompany, "Example Ltd.");
  SetFixedText(s.AuthorCopyright, copyright);
  return s;
}
