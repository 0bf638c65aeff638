// Saver manifests: a TOML file that sets every field of the settings record and lists
// the pictures and the sound.
#pragma once

#include <functional>
#include <string>

#include "SaverSource.h"

// Called after each picture file is read and made ready to store: (number, count, picture).
using PictureProgress = std::function<void(size_t, size_t, const StoredPicture&)>;

// Reads the manifest and the files it names (relative to the manifest's folder); pictures
// of other formats than BMP and JPEG, turned or larger than MaxSize are converted.
// Throws std::runtime_error with a one-line reason on any error.
SaverSource LoadManifest(const std::string& manifestFile, const PictureProgress& progress);
