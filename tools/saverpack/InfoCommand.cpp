// saverpack info SAVER: what a saver's files hold, as JSON.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "data/CaUnpack.h"
#include "interfaces/FileSystem.h"
#include "rtl/Cp1252.h"
#include "rtl/SysUtils.h"

using nlohmann::ordered_json;

namespace {

// The array's length is deduced from the field, so one function serves text fields of different
// sizes. The conversion is needed because the JSON library's dump throws on bytes that are not
// valid UTF-8, as an accented Windows-1252 letter would be.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return Cp1252ToUtf8(FixedText(field));
}

// The braces around the integer fields make temporary copies. The record is packed, so its fields
// may be unaligned and must not be bound to the references that the JSON constructors take.
ordered_json CaptionJson(const TCaptionEntry& c) {
  return {{"Text", Text(c.Text)},
          {"Font", {{"Name", Text(c.Font.Name)}, {"Size", int32_t{c.Font.Size}}, {"Style", c.Font.Style}, {"Color", int32_t{c.Font.Color}}}},
          {"Position", int32_t{c.Position}},
          {"X", uint16_t{c.X}},
          {"Y", uint16_t{c.Y}}};
}

// Lists the first ImageCount captions and leaves out the record's remaining slots. Colours stay in
// the record's integer form, with red in the low byte, so they can go back into a manifest as they
// are.
ordered_json SettingsJson(const TSaverSettings& s) {
  ordered_json captions = ordered_json::array();
  for (int i = 0; i < s.ImageCount; ++i) captions.push_back(CaptionJson(s.Captions[i]));
  return {{"SaverName", Text(s.SaverName)},
          {"Reserved", s.Reserved},
          {"ImageCount", s.ImageCount},
          {"Captions", captions},
          {"BackColor", int32_t{s.BackColor}},
          {"FitToScreen", s.FitToScreen},
          {"IntervalSeconds", int32_t{s.IntervalSeconds}},
          {"Sequential", s.Sequential},
          {"Transitions", std::vector<int>(s.Transitions, s.Transitions + 20)},
          {"HasSound", s.HasSound},
          {"SoundOn", s.SoundOn},
          {"SoundExt", Text(s.SoundExt)},
          {"ShowTitle", s.ShowTitle},
          {"IntroText", Text(s.IntroText)},
          {"AuthorUrl", Text(s.AuthorUrl)},
          {"AuthorCompany", Text(s.AuthorCompany)},
          {"AuthorCopyright", Text(s.AuthorCopyright)}};
}

// The pack as the saver's reader sees it: entries only when the signature matched and
// the trailer gave an index block within the file.
ordered_json PackJson(const std::string& file) {
  TCaUnpackImages reader;
  const bool signatureOk = reader.Open(file);
  ordered_json entries = ordered_json::array();
  // The file is read a second time because the length in its last four bytes is reported even when
  // the signature is wrong. A file of fewer than four bytes gives a null IndexLength.
  const std::vector<uint8_t> bytes = ReadWholeFile(file, ShareMode::DenyWrite);
  ordered_json indexLength = nullptr;
  if (bytes.size() >= 4) {
    int32_t length;
    // Copied bytewise, since the trailer can lie at any address and a direct int32_t read could be
    // misaligned.
    std::memcpy(&length, bytes.data() + bytes.size() - 4, 4);
    indexLength = length;
    // The sign is tested before the cast: a length of -1 would become a huge size_t. The index
    // block and its four-byte trailer must both fit in the file.
    const bool indexRead = signatureOk && length >= 0 && static_cast<size_t>(length) <= bytes.size() - 4;
    const int32_t held = indexRead ? std::min<int32_t>(length, sizeof(TPackIndex)) : 0;
    // The index is one byte followed by entries of 13 bytes. A length of 27 gives entries at 1 and
    // 14 and stops at 27, so two are listed. The cap above keeps a longer block from leading past
    // the index record.
    for (int32_t i = 0; 1 + 13 * i < held; ++i) {
      const TPackEntry& e = reader.Index().Entries[i];
      entries.push_back({{"Offset", int32_t{e.Offset}}, {"Size", int32_t{e.Size}}, {"Ext", Text(e.Ext)}});
    }
  }
  return {{"SignatureOk", signatureOk}, {"IndexLength", indexLength}, {"Entries", entries}};
}

void RunInfo(const std::string& saver) {
  const std::string settingsFile = ChangeFileExt(saver, ".epc");
  const std::string packFile = ChangeFileExt(saver, ".epi");
  ordered_json out;
  // A missing file shows as null instead of ending the command, so a saver with only one of the
  // two can still be looked at. Both branches must have the JSON type, hence the explicit null.
  out["settings"] = FileExists(settingsFile) ? SettingsJson(ReadSettingsFile(settingsFile)) : ordered_json(nullptr);
  out["pack"] = FileExists(packFile) ? PackJson(packFile) : ordered_json(nullptr);
  std::cout << out.dump(2) << '\n';
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto saver = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("info", "Print what a saver's settings file and image pack hold, as JSON");
  cmd->add_option("SAVER", *saver, "The saver program's path as it is started (dir/Ocean or dir/Ocean.scr)")->required();
  // Runs once parsing has filled the string; the captured pointer keeps that string alive after
  // this function returns.
  cmd->callback([saver] { RunInfo(*saver); });
}
