// Saver manifests: a TOML file that sets every field of the settings record and lists the
// pictures and the sound. Read into a model that the tools edit, written back from it
// (what is written reads back as the same saver), and built into a saver's files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PictureImport.h"
#include "SaverSource.h"

struct ManifestPicture {
  std::string File;       // as written: relative to the manifest's folder, or absolute
  std::string Ext;        // stands in for the kind of the stored file when not empty
  TCaptionEntry Caption;  // travels with its picture when pictures are moved
};

struct SaverManifest {
  TSaverSettings Settings;  // every field but the captions, which are the pictures'
  std::optional<PictureSize> MaxSize;
  std::string Sound;  // as written; empty for none
  std::vector<ManifestPicture> Pictures;
};

// What a new saver starts with: five seconds a slide, in order, fitted to the screen,
// every effect on, no pictures.
SaverManifest NewSaverManifest();

// A picture's caption before anything is set: no text, 12-point white Arial, top left.
TCaptionEntry NewCaption();

// Throws std::runtime_error with a one-line reason (the key, and what it takes) on any
// error; a key that is not read is an error. source names the text in messages.
SaverManifest ParseManifest(std::string_view text, const std::string& source);
std::string ManifestText(const SaverManifest& manifest);

SaverManifest ReadManifestFile(const std::string& manifestFile);
// Replaces the file at once: a failed write leaves the old one whole.
void WriteManifestFile(const std::string& manifestFile, const SaverManifest& manifest);

// Called after each picture file is read and made ready to store: (number, count, picture).
using PictureProgress = std::function<void(size_t, size_t, const StoredPicture&)>;

// Reads the files the manifest names (relative to folder) and makes them ready to store;
// pictures of other formats than BMP and JPEG, turned or larger than MaxSize are converted.
SaverSource BuildSaverSource(const SaverManifest& manifest, const std::filesystem::path& folder,
                             const PictureProgress& progress);

// ReadManifestFile, then BuildSaverSource from the manifest's folder.
SaverSource LoadManifest(const std::string& manifestFile, const PictureProgress& progress);
