// Reader of a saver's image pack: a signature, the stored BMP and JPEG files, an index
// of up to 256 entries and a trailer that gives the index's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/SaverSettings.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegImage.h"
#include "rtl/Classes.h"

inline constexpr char PackSignature[] = "varnholt bundle";
inline constexpr int32_t kPackSignatureLength = 15;

#pragma pack(push, 1)
struct TPackEntry {
  int32_t Offset;  // of the stored file's first byte, from the start of the pack
  int32_t Size;    // not read
  char Ext[5];     // ".bmp", ".jpg" or ".jpeg"
};
struct TPackIndex {
  uint8_t Reserved;
  TPackEntry Entries[256];
};
#pragma pack(pop)
static_assert(sizeof(TPackEntry) == 13 && sizeof(TPackIndex) == 3329);

// Loads a whole pack file into memory and checks its signature.
class TCaUnpack {
 public:
  TCaUnpack();
  virtual ~TCaUnpack();

  // Throws EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::string& fileName);
  bool CheckSignature();

 protected:
  std::unique_ptr<TMemoryStream> FStream;
  int32_t FFileSize = 0;
};

// Hands out the pictures of a pack by number. A returned picture belongs to the reader
// and is reused by its next request.
class TCaUnpackImages : public TCaUnpack {
 public:
  TCaUnpackImages();
  ~TCaUnpackImages() override;

  // Loads the file and, when the signature matches, reads the index.
  bool Open(const std::string& fileName);
  void ReadIndex();
  // Picture I + 1. An entry that names no known kind returns the bitmap as it is
  // (empty, or the last BMP picture loaded). Throws when the stored bytes are no picture.
  TGraphic* GetImage(int32_t I);

  const TPackIndex& Index() const { return FIndex; }

 private:
  TPackIndex FIndex{};
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TJPEGImage> FJpeg;
};
