/*
 * Turns a TOML manifest into a saver's settings and picture list, and such a manifest back into
 * text. ParseManifest starts from the defaults of NewSaverManifest and replaces what the keys
 * name; a value of the wrong type or range ends the parse with a std::runtime_error that says
 * where. ManifestText leaves out some values that reading would restore by itself, so the defaults
 * and the two directions have to be changed together. LoadManifest chains the reading, the parsing
 * and BuildSaverSource, which resolves file names against the manifest's folder and imports the
 * pictures.
 */
#include "Manifest.h"

#include <toml++/toml.h>

#include <sstream>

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

// Being noreturn, it lets callers use an optional right after the check and end a value-returning
// function without a return.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

// Text as the record stores it: Windows-1252, lines ended by CR LF.
std::string RecordText(const std::string& utf8, const std::string& where) {
  std::string crlf;
  for (char c : utf8) {
    // A CR is added only where none precedes, so "a\nb" becomes "a\r\nb" while "a\r\nb" stays as
    // it is.
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  if (crlf.find('\0') != std::string::npos) Fail(where, "holds a NUL character, which ends a text of the record");
  std::optional<std::string> ansi = Utf8ToCp1252(crlf);
  if (!ansi) Fail(where, "holds a character that Windows-1252 cannot write");
  return *ansi;
}

// A missing key leaves the field at its default. The length is measured after conversion, because
// that is what gets stored: "é" shrinks from two bytes to one, while a lone line feed grows to
// two. A text of exactly N bytes is accepted.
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

// Both bounds are inclusive. Callers pass the range of their target type, which is what makes
// their narrowing casts lossless.
int64_t ReadInteger(const toml::node& node, const std::string& where, int64_t min, int64_t max) {
  const std::optional<int64_t> v = node.value<int64_t>();
  if (!v || *v < min || *v > max) Fail(where, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
  return *v;
}

// Flags are true/false, or the raw byte.
void ReadFlag(const toml::table& t, const char* key, uint8_t& field, const std::string& where) {
  const toml::node* node = t.get(key);
  if (!node) return;
  // The exact test takes only a real boolean, so a number such as 2 reaches the record as 2
  // instead of being flattened to 1.
  if (const std::optional<bool> b = node->value_exact<bool>()) field = *b ? 1 : 0;
  else field = static_cast<uint8_t>(ReadInteger(*node, where + key, 0, 255));
}

// A key that is not read would be dropped without a word, a misspelt one among them.
void RequireKnownKeys(const toml::table& t, std::initializer_list<std::string_view> known, const std::string& where) {
  // Keys are compared exactly, case included. A key added to a reader has to be added to the list
  // its caller passes here too, or manifests that use it are refused.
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
    if (s->size() != 7 || (*s)[0] != '#' || s->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      Fail(where, "expected a colour \"#RRGGBB\"");
    // The check above leaves exactly six hex digits, so stoul cannot throw here.
    const auto rgb = static_cast<uint32_t>(std::stoul(s->substr(1), nullptr, 16));
    // Swaps red and blue and leaves green in place: "#102030" is 0x102030 and becomes 0x302010.
    // WriteColor undoes this.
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
  // The first element decides the form: twenty items beginning with a boolean are flags, and then
  // all must be booleans. Any other list is read as effect numbers.
  const bool flags = list->size() == 20 && !list->empty() && (*list)[0].is_boolean();
  // The defaults have every effect on, so they are cleared before the listed ones are set. An
  // empty list thus turns all off, whereas a missing key keeps all on.
  std::memset(s.Transitions, 0, sizeof s.Transitions);
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string where = "Transitions[" + std::to_string(i) + "]";
    if (flags) {
      const std::optional<bool> b = (*list)[i].value_exact<bool>();
      if (!b) Fail(where, "expected true or false");
      s.Transitions[i] = *b ? 1 : 0;
    } else {
      // Effect numbers count from 1 and the array from 0: [1, 20] sets elements 0 and 19. A number
      // given twice does no harm.
      s.Transitions[ReadInteger((*list)[i], where, 1, 20) - 1] = 1;
    }
  }
}

// Takes the raw byte, or a list of names whose bits are joined: ["bold", "underline"] gives 1 | 4
// = 5, and an empty list gives 0.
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
  // WritePosition holds the same names in the same order, 0 to 5, with -1 for free; the two must
  // stay in step.
  static const std::map<std::string, int32_t> places = {
      {"top-left", 0},    {"top-center", 1},    {"top-right", 2}, {"bottom-left", 3},
      {"bottom-center", 4}, {"bottom-right", 5}, {"free", -1}};
  if (const std::optional<std::string> name = node.value_exact<std::string>()) {
    const auto place = places.find(*name);
    if (place == places.end()) Fail(where, "expected top-left, top-center, top-right, bottom-left, bottom-center, bottom-right, free or a number");
    return place->second;
  }
  return static_cast<int32_t>(ReadInteger(node, where, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Keys left out keep what the font already holds, which for a picture is the font set by
// NewCaption.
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
    // Only a failure to open is reworded with the place in the manifest; other exceptions pass
    // through unchanged.
    return ReadWholeFile(file.string(), ShareMode::DenyWrite);
  } catch (const EFOpenError&) {
    Fail(where, "cannot open " + file.string());
  }
}

ManifestPicture ReadPicture(const toml::table& t, const std::string& where) {
  RequireKnownKeys(t, {"File", "Ext", "Text", "Font", "Position", "X", "Y"}, where);
  // Indexing a missing key gives an empty view, so an absent File and one that is not a string
  // fail alike.
  const std::optional<std::string> file = t["File"].value_exact<std::string>();
  if (!file) Fail(where + "File", "expected the picture's file name");
  // An empty Ext means that import chooses it. The caption begins with the defaults, and the keys
  // below overwrite them one by one.
  ManifestPicture picture{*file, {}, NewCaption()};
  if (const toml::node* ext = t.get("Ext")) {
    const std::optional<std::string> text = ext->value_exact<std::string>();
    if (!text || text->size() > 5) Fail(where + "Ext", "expected an extension of at most five characters");
    picture.Ext = *text;
  }
  TCaptionEntry& caption = picture.Caption;
  ReadText(t, "Text", caption.Text, where);
  if (const toml::node* font = t.get("Font")) {
    if (!font->is_table()) Fail(where + "Font", "expected a table { Name, Size, Style, Color }");
    ReadFont(*font->as_table(), caption.Font, where + "Font.");
  }
  if (const toml::node* position = t.get("Position")) caption.Position = ReadPosition(*position, where + "Position");
  if (const toml::node* x = t.get("X")) caption.X = static_cast<uint16_t>(ReadInteger(*x, where + "X", 0, 65535));
  if (const toml::node* y = t.get("Y")) caption.Y = static_cast<uint16_t>(ReadInteger(*y, where + "Y", 0, 65535));
  return picture;
}

// The sound sets the flags and the extension that the saver opens it by; each may still
// be set on its own after it.
void ReadSound(const toml::table& t, SaverManifest& manifest) {
  TSaverSettings& s = manifest.Settings;
  if (const toml::node* sound = t.get("Sound")) {
    const std::optional<std::string> file = sound->value_exact<std::string>();
    if (!file || file->empty()) Fail("Sound", "expected the sound's file name");
    manifest.Sound = *file;
    s.HasSound = 1;
    s.SoundOn = 1;
    // The extension keeps its dot: "theme.wav" gives ".wav".
    SetFixedText(s.SoundExt, RecordText(fs::path(*file).extension().string(), "Sound"));
  }
  ReadFlag(t, "HasSound", s.HasSound, "");
  ReadFlag(t, "SoundOn", s.SoundOn, "");
  ReadText(t, "SoundExt", s.SoundExt, "");
}

void ReadPictures(const toml::table& t, SaverManifest& manifest) {
  const toml::node* pictures = t.get("Pictures");
  if (!pictures) return;
  const toml::array* list = pictures->as_array();
  // The limit is that of the record's one-byte ImageCount, to which ParseManifest narrows the
  // list's size.
  if (!list || list->size() > 255) Fail("Pictures", "expected a list of at most 255 [[Pictures]] tables");
  for (size_t i = 0; i < list->size(); ++i) {
    // Pictures are numbered from 1 in messages. The trailing dot lets a key be appended, as in
    // "Pictures[2].File".
    const std::string where = "Pictures[" + std::to_string(i + 1) + "].";
    const toml::table* p = (*list)[i].as_table();
    if (!p) Fail(where, "expected a table");
    manifest.Pictures.push_back(ReadPicture(*p, where));
  }
}

// Text of the record as a manifest holds it: UTF-8, lines ended by a line feed.
std::string ManifestString(std::string_view record) {
  std::string text = Cp1252ToUtf8(record);
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR is part of the text and stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  return lf;
}

// An empty text is left out, so this suits only fields whose default is empty. FontTable writes
// the font's name itself for that reason.
template <size_t N>
void WriteText(toml::table& t, const char* key, const char (&field)[N]) {
  if (field[0]) t.insert(key, ManifestString(FixedText(field)));
}

// True and false for 1 and 0, as a manifest is written by hand; any other byte as it is.
void WriteFlag(toml::table& t, const char* key, uint8_t value) {
  if (value <= 1) {
    t.insert(key, value == 1);
  } else {
    t.insert(key, int64_t{value});
  }
}

void WriteColor(toml::table& t, const char* key, int32_t color) {
  const auto u = static_cast<uint32_t>(color);
  // A hex colour has room for three bytes only, so a value with the top byte set is kept as an
  // integer, which ReadColor takes as well. Working on the unsigned form makes the shift catch
  // negative values too.
  if (u >> 24) {
    t.insert(key, int64_t{color});  // a system colour's number: no RGB of its own
    return;
  }
  char rgb[8];
  std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
  t.insert(key, std::string(rgb));
}

// Any nonzero flag counts as enabled. The caller writes the list even when it is empty, since
// reading a manifest without the key turns every effect on.
toml::array TransitionNumbers(const TSaverSettings& s) {
  toml::array numbers;
  for (size_t i = 0; i < sizeof s.Transitions; ++i)
    if (s.Transitions[i]) numbers.push_back(int64_t(i + 1));
  return numbers;
}

toml::table FontTable(const TFontSpec& font) {
  // The name is written even when empty: were the key missing, reading would put the default
  // "Arial" in its place.
  toml::table t{{"Name", ManifestString(FixedText(font.Name))}, {"Size", int64_t{font.Size}}};
  static constexpr std::pair<uint8_t, const char*> kStyles[] = {
      {1, "bold"}, {2, "italic"}, {4, "underline"}, {8, "strikeout"}};
  // Above 15 some bit has no name, so the whole byte is written as a number. Up to 15 the names
  // say it all: 5 gives ["bold", "underline"].
  if (font.Style > 15) {
    t.insert("Style", int64_t{font.Style});
  } else {
    toml::array names;
    for (const auto& [bit, name] : kStyles)
      if (font.Style & bit) names.push_back(name);
    t.insert("Style", std::move(names));
  }
  WriteColor(t, "Color", font.Color);
  return t;
}

// The six places and "free" by name, as a manifest is written by hand.
void WritePosition(toml::table& t, int32_t position) {
  static constexpr const char* kPlaces[] = {"top-left",    "top-center",    "top-right",
                                            "bottom-left", "bottom-center", "bottom-right"};
  if (position >= 0 && position < 6) {
    t.insert("Position", kPlaces[position]);
  } else if (position == -1) {
    t.insert("Position", "free");
  } else {
    t.insert("Position", int64_t{position});
  }
}

toml::table PictureTable(const ManifestPicture& picture) {
  const TCaptionEntry& c = picture.Caption;
  toml::table t{{"File", picture.File}};
  if (!picture.Ext.empty()) t.insert("Ext", picture.Ext);
  WriteText(t, "Text", c.Text);
  t.insert("Font", FontTable(c.Font));
  WritePosition(t, c.Position);
  // Zero is what NewCaption gives, so leaving it out loses nothing.
  if (c.X) t.insert("X", int64_t{c.X});
  if (c.Y) t.insert("Y", int64_t{c.Y});
  return t;
}

// The pictures' files, read and imported on every core; an Ext given in the manifest
// stands in for the one import found.
void ImportPictures(std::vector<StoredPicture>& pictures, const ImportOptions& import,
                    const PictureProgress& progress) {
  // This part may run for several pictures at once. It reads only the picture's source, which the
  // receiving part below leaves alone.
  const auto read = [&](size_t i) {
    const std::string where = "Pictures[" + std::to_string(i + 1) + "].File";
    const std::string& file = pictures[i].source;
    std::vector<uint8_t> bytes = ReadFileBytes(file, where);
    // The try covers the import alone, because errors in opening the file already carry their
    // place from ReadFileBytes.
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
    // Called once the picture's bytes, extension and change are in place, with a count from 1. The
    // callback may be empty.
    if (progress) progress(i + 1, pictures.size(), picture);
  });
}

}  // namespace

// Everything not set here is zero, so the text is empty and position 0 means top-left.
// PictureTable leaves out zero coordinates and empty text on the strength of this.
TCaptionEntry NewCaption() {
  TCaptionEntry caption{};
  caption.Font.Size = 12;
  caption.Font.Color = 0xFFFFFF;
  SetFixedText(caption.Font.Name, "Arial");
  return caption;
}

// These are the values a manifest gets for keys it does not name. A changed default also changes
// the meaning of existing manifests that lack the key.
SaverManifest NewSaverManifest() {
  SaverManifest manifest{ZeroSettings(), std::nullopt, {}, {}};
  TSaverSettings& s = manifest.Settings;
  s.IntervalSeconds = 5;
  s.Sequential = 1;
  s.FitToScreen = 1;
  std::memset(s.Transitions, 1, sizeof s.Transitions);
  return manifest;
}

SaverManifest ParseManifest(std::string_view text, const std::string& source) {
  toml::table t;
  try {
    t = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    Fail(source + ":" + std::to_string(e.source().begin.line), std::string(e.description()));
  }
  // Runs before any value is read, so a misspelt key is reported ahead of a bad value. Each key
  // read below needs its name in this list.
  RequireKnownKeys(t,
                   {"SaverName", "Reserved", "BackColor", "FitToScreen", "IntervalSeconds", "Sequential",
                    "Transitions", "Sound", "HasSound", "SoundOn", "SoundExt", "ShowTitle", "IntroText", "AuthorUrl",
                    "AuthorCompany", "AuthorCopyright", "MaxSize", "Pictures", "ImageCount"},
                   "");
  SaverManifest manifest = NewSaverManifest();
  TSaverSettings& s = manifest.Settings;
  ReadText(t, "SaverName", s.SaverName, "");
  ReadFlag(t, "Reserved", s.Reserved, "");
  if (const toml::node* c = t.get("BackColor")) s.BackColor = ReadColor(*c, "BackColor");
  ReadFlag(t, "FitToScreen", s.FitToScreen, "");
  if (const std::optional<int32_t> interval = ReadInt32(t, "IntervalSeconds", "")) s.IntervalSeconds = *interval;
  ReadFlag(t, "Sequential", s.Sequential, "");
  ReadTransitions(t, s);
  ReadSound(t, manifest);
  ReadFlag(t, "ShowTitle", s.ShowTitle, "");
  ReadText(t, "IntroText", s.IntroText, "");
  ReadText(t, "AuthorUrl", s.AuthorUrl, "");
  ReadText(t, "AuthorCompany", s.AuthorCompany, "");
  ReadText(t, "AuthorCopyright", s.AuthorCopyright, "");
  if (const toml::node* maxSize = t.get("MaxSize")) {
    const std::optional<std::string> size = maxSize->value_exact<std::string>();
    // A value that is no string and a string that is no size both end as nullopt, and one message
    // serves for both.
    manifest.MaxSize = size ? ParsePictureSize(*size) : std::nullopt;
    if (!manifest.MaxSize) Fail("MaxSize", "expected \"WIDTHxHEIGHT\", e.g. \"3840x2160\", each from 1 to 65535");
  }
  ReadPictures(t, manifest);
  // The count follows from the list first, and an explicit ImageCount then replaces it; in the
  // other order the key would have no effect.
  s.ImageCount = static_cast<uint8_t>(manifest.Pictures.size());
  ReadFlag(t, "ImageCount", s.ImageCount, "");
  return manifest;
}

std::string ManifestText(const SaverManifest& manifest) {
  const TSaverSettings& s = manifest.Settings;
  toml::table t;
  WriteText(t, "SaverName", s.SaverName);
  // Written as a number even for 1, which ReadFlag accepts as well as true.
  if (s.Reserved) t.insert("Reserved", int64_t{s.Reserved});
  WriteColor(t, "BackColor", s.BackColor);
  WriteFlag(t, "FitToScreen", s.FitToScreen);
  t.insert("IntervalSeconds", int64_t{s.IntervalSeconds});
  WriteFlag(t, "Sequential", s.Sequential);
  t.insert("Transitions", TransitionNumbers(s));
  if (!manifest.Sound.empty()) t.insert("Sound", manifest.Sound);
  // Written even when off, because Sound alone switches both flags on: a saver with a sound but
  // SoundOn 0 would otherwise come back with it on.
  WriteFlag(t, "HasSound", s.HasSound);
  WriteFlag(t, "SoundOn", s.SoundOn);
  WriteText(t, "SoundExt", s.SoundExt);
  WriteFlag(t, "ShowTitle", s.ShowTitle);
  WriteText(t, "IntroText", s.IntroText);
  WriteText(t, "AuthorUrl", s.AuthorUrl);
  WriteText(t, "AuthorCompany", s.AuthorCompany);
  WriteText(t, "AuthorCopyright", s.AuthorCopyright);
  if (manifest.MaxSize)
    t.insert("MaxSize", std::to_string(manifest.MaxSize->Width) + "x" + std::to_string(manifest.MaxSize->Height));
  // Needed only where the count departs from the list: three pictures with a count of 3 write
  // nothing, with a count of 5 they write 5.
  if (s.ImageCount != manifest.Pictures.size()) t.insert("ImageCount", int64_t{s.ImageCount});
  toml::array pictures;
  for (const ManifestPicture& picture : manifest.Pictures) pictures.push_back(PictureTable(picture));
  t.insert("Pictures", std::move(pictures));
  // Strings are written as one-line basic strings with escapes: the literal and multi-line
  // forms that the formatter would choose cannot hold every text (a caption ending in
  // three quotes breaks them).
  constexpr auto flags = toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings &
                         ~toml::format_flags::allow_multi_line_strings;
  std::ostringstream text;
  text << toml::toml_formatter(t, flags) << '\n';
  return text.str();
}

SaverManifest ReadManifestFile(const std::string& manifestFile) {
  const std::vector<uint8_t> text = ReadFileBytes(manifestFile, manifestFile);
  // The view borrows the bytes of text, which outlive the parse.
  return ParseManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), manifestFile);
}

void WriteManifestFile(const std::string& manifestFile, const SaverManifest& manifest) {
  // The whole text is made before the file is touched, so a failure in making it leaves the
  // existing manifest as it was.
  const std::string text = ManifestText(manifest);
  WriteFileReplacing(manifestFile, std::vector<uint8_t>(text.begin(), text.end()));
}

SaverSource BuildSaverSource(const SaverManifest& manifest, const fs::path& folder, const PictureProgress& progress) {
  SaverSource source;
  source.settings = manifest.Settings;
  if (!manifest.Sound.empty()) {
    // An absolute name replaces the folder, as the path operator does; a relative one is taken
    // from it. The sound is only checked for being a regular file, and before the pictures, so a
    // missing one is reported without waiting for their import.
    const fs::path sound = folder / manifest.Sound;
    if (!fs::is_regular_file(sound)) Fail("Sound", "cannot open " + sound.string());
    source.soundFile = sound.string();
  }
  for (size_t i = 0; i < manifest.Pictures.size(); ++i) {
    const ManifestPicture& picture = manifest.Pictures[i];
    // Caption i belongs to picture i. The index is not tested here, so the list must be no longer
    // than the Captions array.
    source.settings.Captions[i] = picture.Caption;
    // The two empty members are the bytes and the change, which ImportPictures fills in, along
    // with an extension where the manifest gave none.
    source.pictures.push_back({(folder / picture.File).string(), {}, picture.Ext, {}});
  }
  ImportPictures(source.pictures, {manifest.Settings.BackColor, manifest.MaxSize}, progress);
  return source;
}

SaverSource LoadManifest(const std::string& manifestFile, const PictureProgress& progress) {
  // For a bare file name the parent path is empty, so the pictures are then looked up from the
  // current directory.
  return BuildSaverSource(ReadManifestFile(manifestFile), fs::path(manifestFile).parent_path(), progress);
}
