// A first manifest for a folder of photos: its pictures in natural order, a caption for
// each if asked, and a name that installing accepts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Manifest.h"

// The most pictures that a saver holds: the settings record counts them in one byte.
inline constexpr size_t kMaxSaverPictures = 255;

// The largest picture size that a new manifest asks for: a 4K screen.
inline constexpr std::string_view kNewManifestMaxSize = "3840x2160";

enum class CaptionSource { None, FileName, DateTaken };

struct NewSaverPicture {
  std::filesystem::path File;
  std::string Caption;  // UTF-8; empty for none
};

// The folder's picture files (by their first bytes, whatever their names), in natural
// order of their paths below it; with recursive, those of its subfolders too.
std::vector<std::filesystem::path> FindPictureFiles(const std::filesystem::path& folder, bool recursive);

// The caption a picture gets: its file name without extension, or the date it was taken
// (YYYY-MM-DD, from a JPEG's EXIF; none when it has no date).
std::string CaptionFor(const std::filesystem::path& file, CaptionSource source);

// A saver name made from a folder's name: what a name may not hold (a dot, slashes,
// colons, wildcards, quotes, control characters, characters outside Windows-1252)
// becomes a dash, and it is cut to what the record holds. Never empty, never the name of
// one of the programs.
std::string SaverNameFromFolder(std::string_view folderName);

// The manifest of a new saver of these pictures, with files relative to manifestFolder. A
// caption that the record cannot hold is made to fit: a character outside Windows-1252
// becomes a question mark, and it is cut to the record's 256 bytes.
SaverManifest NewManifestFor(const std::string& saverName, const std::vector<NewSaverPicture>& pictures,
                             const std::filesystem::path& manifestFolder);
