/*
 * Loads a pack into memory, checks the signature at its start, finds the index from the length in
 * its last four bytes, and decodes pictures from the offsets listed there. Open must succeed
 * before GetImage, which relies on the stream and index it filled.
 */
#include "CaUnpack.h"

#include <algorithm>
#include <cstring>

#include "rtl/Exceptions.h"

TCaUnpack::TCaUnpack() : FStream(std::make_unique<TMemoryStream>()) {}
TCaUnpack::~TCaUnpack() = default;

void TCaUnpack::LoadFromFile(const std::string& fileName) {
  FStream->LoadFromFile(fileName, ShareMode::Exclusive);
  FFileSize = static_cast<int32_t>(std::min<int64_t>(FStream->Size(), INT32_MAX));
}

bool TCaUnpack::CheckSignature() {
  if (FFileSize < kPackSignatureLength) return false;
  char head[kPackSignatureLength];
  FStream->SetPosition(0);
  FStream->Read(head, sizeof head);
  return std::memcmp(head, PackSignature, kPackSignatureLength) == 0;
}

TCaUnpackImages::TCaUnpackImages() : FBitmap(std::make_unique<TBitmap>()), FJpeg(std::make_unique<TJPEGImage>()) {}

// The pictures go first, then the stream with the inherited destructor.
TCaUnpackImages::~TCaUnpackImages() {
  FBitmap.reset();
  FJpeg.reset();
}

bool TCaUnpackImages::Open(const std::string& fileName) {
  LoadFromFile(fileName);
  const bool ok = CheckSignature();
  if (ok) ReadIndex();
  return ok;
}

void TCaUnpackImages::ReadIndex() {
  int32_t length = 0;
  // The signature check guarantees at least 15 bytes, so this position cannot be negative when
  // called from Open.
  FStream->SetPosition(int64_t{FFileSize} - 4);
  if (FStream->Read(&length, sizeof length) != sizeof length) return;
  // An index that would begin before the file holds nothing; one longer than the index
  // area gives only the first bytes of its block.
  if (length < 0 || length > FFileSize - 4) return;
  // In a 10000-byte pack with length 3329, the index begins at 6667. The read is capped at the
  // size of FIndex so that a larger length cannot overrun it.
  FStream->SetPosition(int64_t{FFileSize} - 4 - length);
  FStream->Read(&FIndex, std::min<size_t>(static_cast<size_t>(length), sizeof FIndex));
}

TGraphic* TCaUnpackImages::GetImage(int32_t I) {
  if (I < 0 || I >= 256) throw EInvalidGraphic("Picture number out of range");
  const TPackEntry& entry = FIndex.Entries[I];
  FStream->SetPosition(entry.Offset);
  // ".jpeg" fills all five bytes of Ext and leaves no room for a terminating zero, so the field
  // cannot be read as a C string.
  const std::string ext = FixedText(entry.Ext);
  if (ext == ".bmp") {
    FBitmap->LoadFromStream(*FStream);
    return FBitmap.get();
  }
  if (ext == ".jpg" || ext == ".jpeg") {
    FJpeg->LoadFromStream(*FStream);
    return FJpeg.get();
  }
  return FBitmap.get();
}
