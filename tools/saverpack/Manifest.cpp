/*
 * Turns a TOML manifest into a SaverSource: the settings record, the imported pictures and the
 * path of the sound file. LoadManifest sets defaults and then lets the keys that are present
 * overwrite them, so the order of its steps matters. Picture entries are read first, each with the
 * caption of the same index, and their files are imported afterwards in one pass. A wrong value
 * ends in Fail, which throws with the key's place in front, so no half-read source is returned.
 */
#include "Manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>

#include "ParallelInOrder.h"
#include "PictureImport.h"
#include "interfaces/FileSystem.h"
#include "rtl/Cp1252.h"
#include "rtl/Exceptions.h"

namespace fs = std::filesystem;

namespace {

// Marked as never returning so that functions may end in a call to it without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// Text as the record stores it: Windows-1252, lines ended by CR LF.
std::string RecordText(const std::string& utf8, const std::string& where) {
  std::string crlf;
  for (char c : utf8) {
    // "a\nb" becomes "a\r\nb", while text that already has CR LF is left as it is and gets no
    // second CR.
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  std::optional<std::string> ansi = Utf8ToCp1252(crlf);
  if (!ansi) Fail(where, "holds a character that Windows-1252 cannot write");
  return *ansi;
}

// An absent key leaves the field as it was, which is how defaults survive. The length is checked
// after conversion, because the field holds Windows-1252 bytes: an "é" takes two bytes in UTF-8
// but one here. Text of exactly N bytes is accepted.
template <size_t N>
void ReadText(const toml::table& t, const char* key, char (&field)[N], const std::string& where) {
  const toml::node* node = t.get(key);
  if (!node) return;
  const std::optional<std::string> s = node->value<std::string>();
  if (!s) Fail(where + key, "expected a string");
  const std::string text = RecordText(*s, where + key);
  if (text.size() > N) Fail(where + key, "is " + std::to_string(text.size()) + " bytes long, the field holds " + std::to_string(N));
  SetFixedText(field, text);
}

// The range is checked on the 64-bit value, so callers can narrow the result to their field's type
// without losing bits.
int64_t ReadInteger(const toml::node& node, const std::string& where, int64_t min, int64_t max) {
  const std::optional<int64_t> v = node.value<int64_t>();
  if (!v || *v < min || *v > max) Fail(where, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
  return *v;
}

// Flags are true/false, or the raw byte.
void ReadFlag(const toml::table& t, const char* key, uint8_t& field, const std::string& where) {
  const toml::node* node = t.get(key);
  if (!node) return;
  // value_exact accepts only a real boolean. An integer such as 2 therefore goes on to ReadInteger
  // and is stored as 2, where a converting read could turn it into true.
  if (const std::optional<bool> b = node->value_exact<bool>()) field = *b ? 1 : 0;
  else field = static_cast<uint8_t>(ReadInteger(*node, where + key, 0, 255));
}

// A key that is not read would be dropped without a word, a misspelt one among them.
void RequireKnownKeys(const toml::table& t, std::initializer_list<std::string_view> known, const std::string& where) {
  // Stops at the first unknown key and lists the accepted ones, so a typo can be corrected from
  // the message alone.
  for (const auto& [key, value] : t) {
    if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
    std::string keys;
    for (const std::string_view k : known) keys += (keys.empty() ? "" : ", ") + std::string(k);
    Fail(where + std::string(key.str()), "is not a key here; the keys are " + keys);
  }
}

// "#RRGGBB", or the record's own integer form (red in the low byte).
int32_t ReadColor(const toml::node& node, const std::string& where) {
  if (const std::optional<std::string> s = node.value_exact<std::string>()) {
    // All seven characters are checked before the conversion, since stoul alone would skip leading
    // spaces, accept a sign and stop quietly at the first wrong character.
    if (s->size() != 7 || (*s)[0] != '#' || s->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      Fail(where, "expected a colour \"#RRGGBB\"");
    const auto rgb = static_cast<uint32_t>(std::stoul(s->substr(1), nullptr, 16));
    // Swaps red and blue: "#FF8000" is 0xFF8000, whose red FF moves to the low byte, whose green
    // 80 stays and whose blue 00 moves up, giving 0x0080FF.
    return static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  return static_cast<int32_t>(ReadInteger(node, where, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Integer fields of the packed record are unaligned: they are assigned, never bound to a reference.
std::optional<int32_t> ReadInt32(const toml::table& t, const char* key, const std::string& where) {
  const toml::node* node = t.get(key);
  if (!node) return std::nullopt;
  return static_cast<int32_t>(ReadInteger(*node, where + key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A list of the enabled effect numbers 1 to 20, or the twenty flags themselves.
void ReadTransitions(const toml::table& t, TSaverSettings& s) {
  const toml::node* node = t.get("Transitions");
  if (!node) return;
  const toml::array* list = node->as_array();
  if (!list) Fail("Transitions", "expected a list of effect numbers 1 to 20, or of 20 flags");
  // Twenty entries alone do not settle the form, as a list may also name twenty effect numbers;
  // the first entry's type decides.
  const bool flags = list->size() == 20 && !list->empty() && (*list)[0].is_boolean();
  // The list replaces the default of all effects on. [3, 5] sets Transitions[2] and Transitions[4]
  // and leaves the rest off, a repeated number changes nothing, and an empty list turns every
  // effect off.
  std::memset(s.Transitions, 0, sizeof s.Transitions);
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string where = "Transitions[" + std::to_string(i) + "]";
    if (flags) {
      const std::optional<bool> b = (*list)[i].value_exact<bool>();
      if (!b) Fail(where, "expected true or false");
      s.Transitions[i] = *b ? 1 : 0;
    } else {
      s.Transitions[ReadInteger((*list)[i], where, 1, 20) - 1] = 1;
    }
  }
}

// Names are combined as bits: ["bold", "underline"] gives 1 | 4 = 5, and an empty list gives 0.
// Anything that is not a list must be the byte itself.
uint8_t ReadStyle(const toml::node& node, const std::string& where) {
  if (!node.is_array()) return static_cast<uint8_t>(ReadInteger(node, where, 0, 255));
  static const std::map<std::string, uint8_t> bits = {{"bold", 1}, {"italic", 2}, {"underline", 4}, {"strikeout", 8}};
  uint8_t style = 0;
  for (const toml::node& item : *node.as_array()) {
    const std::optional<std::string> name = item.value<std::string>();
    const auto bit = name ? bits.find(*name) : bits.end();
    if (bit == bits.end()) Fail(where, "expected style names bold, italic, underline, strikeout");
    style |= bit->second;
  }
  return style;
}

int32_t ReadPosition(const toml::node& node, const std::string& where) {
  static const std::map<std::string, int32_t> places = {
      {"top-left", 0},    {"top-center", 1},    {"top-right", 2}, {"bottom-left", 3},
      {"bottom-center", 4}, {"bottom-right", 5}, {"free", -1}};
  // Only strings are looked up by name; a number passes through unchanged, so values without a
  // name can be written too.
  if (const std::optional<std::string> name = node.value_exact<std::string>()) {
    const auto place = places.find(*name);
    if (place == places.end()) Fail(where, "expected top-left, top-center, top-right, bottom-left, bottom-center, bottom-right, free or a number");
    return place->second;
  }
  return static_cast<int32_t>(ReadInteger(node, where, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Overwrites only what the table names, so the caller must have put its defaults into the font
// before.
void ReadFont(const toml::table& t, TFontSpec& font, const std::string& where) {
  RequireKnownKeys(t, {"Name", "Size", "Style", "Color"}, where);
  ReadText(t, "Name", font.Name, where);
  if (const std::optional<int32_t> size = ReadInt32(t, "Size", where)) font.Size = *size;
  if (const toml::node* style = t.get("Style")) font.Style = ReadStyle(*style, where + "Style");
  if (const toml::node* color = t.get("Color")) font.Color = ReadColor(*color, where + "Color");
}

// Read the saver's way: anything but a regular file, a FIFO for one, cannot be opened.
std::vector<uint8_t> ReadFileBytes(const fs::path& file, const std::string& where) {
  try {
    return ReadWholeFile(file.string(), ShareMode::DenyWrite);
  } catch (const EFOpenError&) {
    // Replaces the open error with one that names the manifest's key. Fail does not return, so no
    // path leaves this function without bytes.
    Fail(where, "cannot open " + file.string());
  }
}

// A picture's entry: its file (imported later, with the others) and its caption.
StoredPicture ReadPictureEntry(const toml::table& t, const fs::path& folder, TCaptionEntry& caption,
                               const std::string& where) {
  RequireKnownKeys(t, {"File", "Ext", "Text", "Font", "Position", "X", "Y"}, where);
  const std::optional<std::string> file = t["File"].value<std::string>();
  if (!file) Fail(where + "File", "expected the picture's file name");
  // A relative name is taken from the manifest's folder; an absolute one replaces that folder. The
  // bytes and the import's change note stay empty until ImportPictures fills them.
  StoredPicture picture{(folder / *file).string(), {}, t["Ext"].value_or(std::string()), {}};

  ReadText(t, "Text", caption.Text, where);
  // White 12-point Arial unless the entry says otherwise. These lines must come before ReadFont,
  // which would lose its values to them.
  caption.Font.Size = 12;
  caption.Font.Color = 0xFFFFFF;
  SetFixedText(caption.Font.Name, "Arial");
  if (const toml::table* font = t["Font"].as_table()) ReadFont(*font, caption.Font, where + "Font.");
  if (const toml::node* position = t.get("Position")) caption.Position = ReadPosition(*position, where + "Position");
  if (const toml::node* x = t.get("X")) caption.X = static_cast<uint16_t>(ReadInteger(*x, where + "X", 0, 65535));
  if (const toml::node* y = t.get("Y")) caption.Y = static_cast<uint16_t>(ReadInteger(*y, where + "Y", 0, 65535));
  return picture;
}

// The pictures' files, read and imported on every core; an Ext given in the manifest
// stands in for the one import found.
void ImportPictures(std::vector<StoredPicture>& pictures, const ImportOptions& import,
                    const PictureProgress& progress) {
  // Runs for several pictures at once, so it only reads the shared vector, and the results are
  // stored in the function below. The vector must not grow or shrink meanwhile. Places are counted
  // from 1 in messages: index 0 is Pictures[1].
  const auto read = [&](size_t i) {
    const std::string where = "Pictures[" + std::to_string(i + 1) + "].File";
    const std::string& file = pictures[i].source;
    // Outside the try block, because its error already names the place and the file; caught below,
    // it would carry both twice.
    std::vector<uint8_t> bytes = ReadFileBytes(file, where);
    try {
      return ImportPicture(std::move(bytes), import);
    } catch (const std::runtime_error& e) {
      Fail(where, file + ": " + e.what());
    }
  };
  ForEachInOrder<ImportedPicture>(pictures.size(), read, [&](size_t i, ImportedPicture&& imported) {
    StoredPicture& picture = pictures[i];
    picture.bytes = std::move(imported.Bytes);
    if (picture.ext.empty()) picture.ext = std::move(imported.Ext);
    picture.change = std::move(imported.Change);
    // Called after the picture has its bytes and extension, with the number done so far, so the
    // last call has i + 1 equal to the total. An empty progress function is skipped.
    if (progress) progress(i + 1, pictures.size(), picture);
  });
}

void ReadSound(const toml::table& t, const fs::path& folder, SaverSource& source) {
  TSaverSettings& s = source.settings;
  // A sound file implies the three record fields, which the keys read afterwards can still
  // override: Sound with SoundOn = false gives a saver that has a sound but starts silent. The
  // file itself is not read here, so its existence is checked now.
  if (const std::optional<std::string> sound = t["Sound"].value<std::string>()) {
    const fs::path path = folder / *sound;
    if (!fs::is_regular_file(path)) Fail("Sound", "cannot open " + path.string());
    source.soundFile = path.string();
    s.HasSound = 1;
    s.SoundOn = 1;
    SetFixedText(s.SoundExt, RecordText(path.extension().string(), "Sound"));
  }
  ReadFlag(t, "HasSound", s.HasSound, "");
  ReadFlag(t, "SoundOn", s.SoundOn, "");
  ReadText(t, "SoundExt", s.SoundExt, "");
}

}  // namespace

SaverSource LoadManifest(const std::string& manifestFile, const PictureProgress& progress) {
  toml::table t;
  const std::vector<uint8_t> text = ReadWholeFile(manifestFile, ShareMode::DenyWrite);
  try {
    // The view points into the bytes read above and does not copy them, so they must outlive the
    // parse.
    t = toml::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), manifestFile);
  } catch (const toml::parse_error& e) {
    Fail(manifestFile + ":" + std::to_string(e.source().begin.line), std::string(e.description()));
  }
  // File names in the manifest are relative to its own folder, not to the current one.
  const fs::path folder = fs::path(manifestFile).parent_path();
  SaverSource source;
  TSaverSettings& s = source.settings;
  // Defaults a new saver would want; every one can be set in the manifest.
  s.IntervalSeconds = 5;
  s.Sequential = 1;
  s.FitToScreen = 1;
  std::memset(s.Transitions, 1, sizeof s.Transitions);

  // Checked before any value is read, so a misspelt key is reported ahead of a wrong value or a
  // missing file.
  RequireKnownKeys(t,
                   {"SaverName", "Reserved", "BackColor", "FitToScreen", "IntervalSeconds", "Sequential",
                    "Transitions", "Sound", "HasSound", "SoundOn", "SoundExt", "ShowTitle", "IntroText", "AuthorUrl",
                    "AuthorCompany", "AuthorCopyright", "MaxSize", "Pictures", "ImageCount"},
                   "");
  ReadText(t, "SaverName", s.SaverName, "");
  ReadFlag(t, "Reserved", s.Reserved, "");
  if (const toml::node* c = t.get("BackColor")) s.BackColor = ReadColor(*c, "BackColor");
  ReadFlag(t, "FitToScreen", s.FitToScreen, "");
  if (const std::optional<int32_t> interval = ReadInt32(t, "IntervalSeconds", "")) s.IntervalSeconds = *interval;
  ReadFlag(t, "Sequential", s.Sequential, "");
  ReadTransitions(t, s);
  ReadSound(t, folder, source);
  ReadFlag(t, "ShowTitle", s.ShowTitle, "");
  ReadText(t, "IntroText", s.IntroText, "");
  ReadText(t, "AuthorUrl", s.AuthorUrl, "");
  ReadText(t, "AuthorCompany", s.AuthorCompany, "");
  ReadText(t, "AuthorCopyright", s.AuthorCopyright, "");

  // The background colour is handed to the import, so BackColor has to be read before this point.
  ImportOptions import{s.BackColor, std::nullopt};
  if (const toml::node* maxSize = t.get("MaxSize")) {
    const std::optional<std::string> text = maxSize->value_exact<std::string>();
    import.MaxSize = text ? ParsePictureSize(*text) : std::nullopt;
    if (!import.MaxSize) Fail("MaxSize", "expected \"WIDTHxHEIGHT\", e.g. \"3840x2160\", each from 1 to 65535");
  }
  if (const toml::node* pictures = t.get("Pictures")) {
    const toml::array* list = pictures->as_array();
    // ImageCount is a single byte: 255 pictures fit, while 256 would be stored as 0.
    if (!list || list->size() > 255) Fail("Pictures", "expected a list of at most 255 [[Pictures]] tables");
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string where = "Pictures[" + std::to_string(i + 1) + "].";
      const toml::table* p = (*list)[i].as_table();
      if (!p) Fail(where, "expected a table");
      // The caption goes into the slot with the picture's own index, which is what keeps captions
      // and pictures paired.
      source.pictures.push_back(ReadPictureEntry(*p, folder, s.Captions[i], where));
    }
  }
  // Left until every entry has been read, so a mistake in the last entry is reported without first
  // decoding the pictures before it.
  ImportPictures(source.pictures, import, progress);
  s.ImageCount = static_cast<uint8_t>(source.pictures.size());
  // Read last so that an ImageCount in the manifest wins over the number of entries just stored.
  ReadFlag(t, "ImageCount", s.ImageCount, "");
  return source;
}
