// What installing a saver needs wherever it goes: the rules for its name, its sound file
// and where saverpack itself lies.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "data/SaverSettings.h"

// The sound files a saver may have, as the saver's player knows them.
extern const std::vector<std::string> kSoundExtensions;

// Why the name cannot be an installed saver's; nothing when it can. The saver's files and
// its uninstall entry are named after it, and the uninstaller deletes every NAME.* in its
// folder: so a plain file name without a dot, a double quote or a control character, and
// neither "slidesaver" nor "saverremove" (letters in any case).
std::optional<std::string> SaverNameProblem(const std::string& name);

// The sound file's extension from the settings, when the saver has one; an error when the
// settings name a sound that the player does not know.
std::optional<std::string> SoundExtension(const TSaverSettings& settings);

// The folder of saverpack's own executable, links resolved.
std::filesystem::path ProgramFolder();

// What the user chose in the settings dialog, which installing the saver again keeps: the
// run of the record from FitToScreen to the last of the Transitions, and SoundOn when the
// installed saver has a sound. HasSound, between them, goes with the new saver's sound
// file; without a sound the dialog offers no choice of it.
inline constexpr size_t kUserChoicesOffset = offsetof(TSaverSettings, FitToScreen);
inline constexpr size_t kUserChoicesSize = offsetof(TSaverSettings, HasSound) - kUserChoicesOffset;

// Puts the user's choices of the installed settings file into the new one when both are
// whole records; true when it did. Anything else (no installed file, one of another
// size) leaves the new file as it is. ec tells why the new file could not be written.
bool KeepUserChoices(const std::filesystem::path& installed, const std::filesystem::path& fresh, std::error_code& ec);
