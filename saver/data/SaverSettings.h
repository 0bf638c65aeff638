// The settings record of one saver: a raw, packed, little-endian record of 77965 bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian, as in memory");

#pragma pack(push, 1)

struct TFontSpec {
  char Name[20];
  int32_t Size;   // points
  uint8_t Style;  // bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out
  int32_t Color;
};

struct TCaptionEntry {
  char Text[256];  // lines separated by CR LF; empty means no caption
  TFontSpec Font;
  int32_t Position;  // 0..5 the six fixed places, any other value the free place (X, Y)
  uint16_t X;
  uint16_t Y;
};

struct TSaverSettings {
  char SaverName[100];
  uint8_t Reserved;
  uint8_t ImageCount;
  TCaptionEntry Captions[256];
  int32_t BackColor;
  uint8_t FitToScreen;
  int32_t IntervalSeconds;
  uint8_t Sequential;
  uint8_t Transitions[20];
  uint8_t HasSound;
  uint8_t SoundOn;
  char SoundExt[5];
  uint8_t ShowTitle;
  char IntroText[2049];
  char AuthorUrl[256];
  char AuthorCompany[256];
  char AuthorCopyright[256];
};

#pragma pack(pop)

static_assert(sizeof(TFontSpec) == 29);
static_assert(offsetof(TFontSpec, Size) == 20 && offsetof(TFontSpec, Style) == 24 && offsetof(TFontSpec, Color) == 25);
static_assert(sizeof(TCaptionEntry) == 293);
static_assert(offsetof(TCaptionEntry, Font) == 256 && offsetof(TCaptionEntry, Position) == 285 &&
              offsetof(TCaptionEntry, X) == 289 && offsetof(TCaptionEntry, Y) == 291);
static_assert(sizeof(TSaverSettings) == 77965);
static_assert(offsetof(TSaverSettings, Reserved) == 100 && offsetof(TSaverSettings, ImageCount) == 101 &&
              offsetof(TSaverSettings, Captions) == 102 && offsetof(TSaverSettings, BackColor) == 75110 &&
              offsetof(TSaverSettings, FitToScreen) == 75114 && offsetof(TSaverSettings, IntervalSeconds) == 75115 &&
              offsetof(TSaverSettings, Sequential) == 75119 && offsetof(TSaverSettings, Transitions) == 75120 &&
              offsetof(TSaverSettings, HasSound) == 75140 && offsetof(TSaverSettings, SoundOn) == 75141 &&
              offsetof(TSaverSettings, SoundExt) == 75142 && offsetof(TSaverSettings, ShowTitle) == 75147 &&
              offsetof(TSaverSettings, IntroText) == 75148 && offsetof(TSaverSettings, AuthorUrl) == 77197 &&
              offsetof(TSaverSettings, AuthorCompany) == 77453 && offsetof(TSaverSettings, AuthorCopyright) == 77709);

// A text array reads up to its first NUL, or whole when it holds none.
template <size_t N>
std::string FixedText(const char (&field)[N]) {
  const std::string_view all(field, N);
  return std::string(all.substr(0, all.find('\0')));
}

// Stores text in a text array: cut to N characters, the rest filled with NULs.
template <size_t N>
void SetFixedText(char (&field)[N], std::string_view text) {
  for (size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : '\0';
}

// An all-zero record.
TSaverSettings ZeroSettings();

// The first min(size, 77965) bytes of the file over an all-zero record; nothing is checked.
// Throws EFOpenError when the file cannot be opened.
TSaverSettings ReadSettingsFile(const std::string& fileName);

// Writes exactly the 77965 bytes of the record, replacing the file atomically.
// Throws EFCreateError when the file cannot be created or replaced.
void WriteSettingsFile(const std::string& fileName, const TSaverSettings& settings);
