// Everything a saver's files are made from: the settings record, the pictures and the sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/SaverSettings.h"

struct StoredPicture {
  std::string source;  // where the bytes came from, for messages
  std::vector<uint8_t> bytes;
  std::string ext;  // ".bmp", ".jpg" or ".jpeg"
  std::string change;  // what was done to the file to store it; empty when stored as it was
};

struct SaverSource {
  TSaverSettings settings = ZeroSettings();
  std::vector<StoredPicture> pictures;
  std::optional<std::string> soundFile;  // copied beside the saver under its own name
};

// The kind of a picture file from its first bytes: ".bmp", ".jpg", or empty when it is neither.
std::string PictureExtension(const std::vector<uint8_t>& bytes);

// The image pack: signature, the pictures byte for byte, the index block and its length.
std::vector<uint8_t> BuildPackBytes(const std::vector<StoredPicture>& pictures);

// Writes OUTBASE.epc, OUTBASE.epi and, with a sound, OUTBASE plus the sound's extension.
void WriteSaverFiles(const SaverSource& source, const std::string& outBase);
