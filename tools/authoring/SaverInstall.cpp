/*
 * Provides the checks and the settings merge used when a saver is installed. The name is checked
 * before paths are made from it, and the sound extension decides which file is copied with the
 * settings and the pack. KeepUserChoices edits the fresh copy in place, so the caller runs it on a
 * temporary file and renames that afterwards; a failed write then leaves the installed settings
 * alone.
 */
#include "SaverInstall.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include "SaverRemoval.h"
#include "rtl/Cp1252.h"
#include "rtl/SysUtils.h"

const std::vector<std::string> kSoundExtensions = {".mp3", ".wav", ".mid", ".rmi"};

std::optional<std::string> SaverNameProblem(const std::string& name) {
  if (!IsPlainSaverName(name)) {
    return "it is not a plain file name (it is empty, \".\" or \"..\", or holds a slash, backslash, colon, asterisk "
           "or question mark)";
  }
  const std::string upper = UpperCase(name);
  if (upper == "SLIDESAVER" || upper == "SAVERREMOVE") return "it is the name of one of the programs";
  if (name.find('.') != std::string::npos) {
    return "it holds a dot: a saver finds its files by replacing the extension of its own name";
  }
  // Read as unsigned, so that bytes from 0x80 up, as in accented letters, are not negative and
  // taken for control characters.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '"') return "it holds a double quote or a control character";
  }
  return std::nullopt;
}

std::optional<std::string> SoundExtension(const TSaverSettings& settings) {
  if (!settings.HasSound) return std::nullopt;
  const std::string ext = FixedText(settings.SoundExt);
  for (const std::string& known : kSoundExtensions) {
    // Returns the settings' own spelling: ".MP3" matches ".mp3" but stays ".MP3", which a
    // case-sensitive file system needs to find the file.
    if (LowerCase(ext) == known) return ext;
  }
  throw std::runtime_error("the settings name a sound file \"" + Cp1252ToUtf8(ext) +
                           "\" that is no .mp3, .wav, .mid or .rmi");
}

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

namespace {

bool IsWholeSettingsRecord(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == sizeof(TSaverSettings) && !ec;
}

}  // namespace

bool KeepUserChoices(const std::filesystem::path& installed, const std::filesystem::path& fresh, std::error_code& ec) {
  ec.clear();
  // False with ec clear means that there was nothing to keep, and the caller goes on installing
  // the fresh file.
  if (!IsWholeSettingsRecord(installed) || !IsWholeSettingsRecord(fresh)) return false;
  std::array<char, sizeof(TSaverSettings)> chosen;
  if (!std::ifstream(installed, std::ios::binary).read(chosen.data(), chosen.size())) return false;
  // Opening for both reading and writing keeps the existing contents; out alone would truncate the
  // record.
  std::fstream out(fresh, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(kUserChoicesOffset).write(chosen.data() + kUserChoicesOffset, kUserChoicesSize);
  if (chosen[offsetof(TSaverSettings, HasSound)] != 0) {
    out.seekp(offsetof(TSaverSettings, SoundOn)).put(chosen[offsetof(TSaverSettings, SoundOn)]);
  }
  // Stream errors stick, so this one test also catches a failed open, seek or write above.
  if (!out.flush()) ec = std::make_error_code(std::errc::io_error);
  return !ec;
}
