// What installing a saver needs wherever it goes: the rules for its name, its sound file
// and where saverpack itself lies.
#pragma once

#include <filesystem>
#include <optional>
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
