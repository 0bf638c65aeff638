#include "SaverSource.h"

#include <cstring>
#include <stdexcept>

#include "data/CaUnpack.h"
#include "interfaces/FileSystem.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace {

void AppendInt32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::string PictureExtension(const std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ".bmp";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ".jpg";
  return {};
}

std::vector<uint8_t> BuildPackBytes(const std::vector<StoredPicture>& pictures) {
  if (pictures.size() > 255) throw std::runtime_error("a saver holds at most 255 pictures");
  std::vector<uint8_t> pack(PackSignature, PackSignature + kPackSignatureLength);
  std::vector<uint8_t> index{0};  // the index block's unused first byte
  for (const StoredPicture& p : pictures) {
    if (pack.size() + p.bytes.size() > INT32_MAX - 4096) throw std::runtime_error("the pictures exceed 2 GiB");
    AppendInt32(index, static_cast<int32_t>(pack.size()));
    AppendInt32(index, static_cast<int32_t>(p.bytes.size()));
    char ext[5] = {};
    std::memcpy(ext, p.ext.data(), std::min<size_t>(p.ext.size(), 5));
    index.insert(index.end(), ext, ext + 5);
    pack.insert(pack.end(), p.bytes.begin(), p.bytes.end());
  }
  pack.insert(pack.end(), index.begin(), index.end());
  AppendInt32(pack, static_cast<int32_t>(index.size()));
  return pack;
}

// Everything is read and made before the first file is written, so that a picture or
// sound that fails leaves the files of an earlier build whole.
void WriteSaverFiles(const SaverSource& source, const std::string& outBase) {
  const std::vector<uint8_t> pack = BuildPackBytes(source.pictures);
  std::vector<uint8_t> sound;
  if (source.soundFile) {
    // Read and written as the other files are: a FIFO in the way blocks neither.
    try {
      sound = ReadWholeFile(*source.soundFile, ShareMode::DenyWrite);
    } catch (const EFOpenError&) {
      throw std::runtime_error("cannot open the sound " + *source.soundFile);
    }
  }
  WriteSettingsFile(outBase + ".epc", source.settings);
  WriteFileReplacing(outBase + ".epi", pack);
  if (source.soundFile) WriteFileReplacing(outBase + FixedText(source.settings.SoundExt), sound);
}
