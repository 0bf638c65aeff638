/*
 * Turns a folder of photos into the first manifest of a saver. The folder is scanned for files
 * whose first bytes mark them as pictures, and their paths are sorted naturally. A caption can
 * then be taken from each file's name or EXIF date, and a saver name from the folder's name; the
 * last step puts names, paths and captions into a fresh manifest. Text arrives as UTF-8 while the
 * settings record holds Windows-1252, so lengths are counted in converted bytes, one per
 * character.
 */
#include "NewSaver.h"

#include <algorithm>
#include <fstream>

#include "JpegExif.h"
#include "NaturalOrder.h"
#include "PhotoCodecs.h"
#include "interfaces/FileSystem.h"
#include "rtl/Cp1252.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// Counted in Windows-1252 bytes: 100 accented letters fit, though they take 200 bytes in UTF-8.
constexpr size_t kSaverNameBytes = 100;

// Enough of a file to tell its format by.
bool IsPictureFile(const fs::path& file) {
  // With an error code, an entry whose status cannot be read is passed over instead of ending the
  // whole scan with an exception.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> head(32);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A file shorter than 32 bytes must not be judged with the zeros that fill the rest of the
  // buffer.
  head.resize(static_cast<size_t>(in.gcount()));
  return DetectPhotoFormat(head) != PhotoFormat::Unknown;
}

bool ForbiddenInName(char32_t c) {
  return c < 0x20 || c == 0x7F || std::u32string_view(U"./\\:*?\"<>|").find(c) != std::u32string_view::npos;
}

// One UTF-8 character at the start of text: its code and its bytes; a malformed byte
// stands for itself.
std::pair<char32_t, size_t> NextCharacter(std::string_view text) {
  // text must not be empty. The lead byte's high bits give the length, and each later byte adds
  // six bits: C3 A9 has length 2, C3 & 1F is 3, and 3 << 6 | 29 gives E9, the letter é.
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 1;
  if (length > text.size()) return {lead, 1};
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  return {code, length};
}

std::string Trimmed(std::string name) {
  const auto edge = [](char c) { return c == ' ' || c == '-'; };
  while (!name.empty() && edge(name.back())) name.pop_back();
  const size_t first = std::find_if_not(name.begin(), name.end(), edge) - name.begin();
  return name.substr(first);
}

// Text in Windows-1252 as the record holds it, each character it cannot write (and each
// control character, a line break among them) a question mark, cut to fit.
std::string RecordCaption(std::string_view utf8, size_t fieldBytes) {
  std::string record;
  // Each pass adds exactly one byte, so the result cannot outgrow the field and no character is
  // cut in half.
  while (!utf8.empty() && record.size() < fieldBytes) {
    const size_t length = NextCharacter(utf8).second;
    const std::optional<std::string> ansi = Utf8ToCp1252(utf8.substr(0, length));
    const bool writable = ansi && ansi->size() == 1 && static_cast<unsigned char>((*ansi)[0]) >= 0x20;
    record += writable ? *ansi : "?";
    utf8.remove_prefix(length);
  }
  return record;
}

}  // namespace

std::vector<fs::path> FindPictureFiles(const fs::path& folder, bool recursive) {
  std::vector<fs::path> files;
  const auto consider = [&](const fs::directory_entry& entry) {
    if (IsPictureFile(entry.path())) files.push_back(entry.path());
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
      consider(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(folder)) consider(entry);
  }
  // Directory iterators promise no order. Paths are compared below the folder, so its own name
  // plays no part.
  std::ranges::sort(files, [&](const fs::path& a, const fs::path& b) {
    return NaturalLess(a.lexically_relative(folder).string(), b.lexically_relative(folder).string());
  });
  return files;
}

std::string CaptionFor(const fs::path& file, CaptionSource source) {
  switch (source) {
    case CaptionSource::None: return {};
    case CaptionSource::FileName: return file.stem().string();
    case CaptionSource::DateTaken: break;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(file.string(), ShareMode::DenyWrite);
  } catch (const Exception&) {
    // A file that cannot be read simply gets no caption.
    return {};
  }
  return ReadJpegExif(bytes).DateTaken.value_or("");
}

std::string SaverNameFromFolder(std::string_view folderName) {
  // Every character kept is one byte in Windows-1252, as is the dash.
  std::string name;
  size_t bytes = 0;
  for (std::string_view rest = folderName; !rest.empty() && bytes < kSaverNameBytes;) {
    const auto [code, length] = NextCharacter(rest);
    const std::string character(rest.substr(0, length));
    rest.remove_prefix(length);
    const std::optional<std::string> ansi = Utf8ToCp1252(character);
    if (!ForbiddenInName(code) && ansi && ansi->size() == 1) {
      name += character;
    } else if (name.empty() || name.back() != '-') {
      // A run of unusable characters leaves one dash, and a repeat adds nothing to the count:
      // "a.:b" becomes "a-b".
      name += '-';
    } else {
      continue;
    }
    ++bytes;
  }
  name = Trimmed(name);
  const std::string upper = UpperCase(name);
  // A name of nothing but dots has become a single dash, which trimming removes, so it ends up
  // here too.
  if (name.empty() || upper == "SLIDESAVER" || upper == "SAVERREMOVE") return "Photos";
  return name;
}

SaverManifest NewManifestFor(const std::string& saverName, const std::vector<NewSaverPicture>& pictures,
                             const fs::path& manifestFolder) {
  SaverManifest manifest = NewSaverManifest();
  TSaverSettings& s = manifest.Settings;
  SetFixedText(s.SaverName, Utf8ToCp1252(saverName).value_or("Photos"));
  s.ShowTitle = 1;
  s.ImageCount = static_cast<uint8_t>(pictures.size());
  manifest.MaxSize = ParsePictureSize(kNewManifestMaxSize);
  for (const NewSaverPicture& picture : pictures) {
    // The path is rewritten as text, without touching the disk: /p/trip/a.jpg seen from /p is
    // trip/a.jpg. Where no relative form exists it stays as it was.
    ManifestPicture entry{picture.File.lexically_proximate(manifestFolder).generic_string(), {}, NewCaption()};
    SetFixedText(entry.Caption.Text, RecordCaption(picture.Caption, sizeof entry.Caption.Text));
    manifest.Pictures.push_back(std::move(entry));
  }
  return manifest;
}
