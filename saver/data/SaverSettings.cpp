/*
 * Stores the settings record as its raw bytes, so its layout is the file format. Reading starts
 * from a zeroed record: a short file leaves the remaining fields zero.
 */
#include "SaverSettings.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "rtl/Classes.h"

TSaverSettings ZeroSettings() {
  TSaverSettings s;
  std::memset(&s, 0, sizeof s);
  return s;
}

TSaverSettings ReadSettingsFile(const std::string& fileName) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName, ShareMode::DenyWrite);
  TSaverSettings s = ZeroSettings();
  stream.Read(&s, sizeof s);
  return s;
}

void WriteSettingsFile(const std::string& fileName, const TSaverSettings& settings) {
  WriteFileReplacing(fileName, std::span(reinterpret_cast<const uint8_t*>(&settings), sizeof settings));
}
