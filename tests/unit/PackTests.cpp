/*
 * Builds picture packs in memory, damages chosen offsets, sizes, signature bytes or trailers, and
 * checks what the reader hands out or throws. A test passes its bytes to Open, which writes them
 * to a file and opens that with the fixture's one reader, so several variants can be opened in
 * turn. GetImage returns objects that the reader keeps and refills, so a picture has to be
 * examined before the next one of its kind is fetched. On systems other than Windows, named pipes
 * also take the place of packs, source files and output files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Manifest.h"
#include "PictureEncoders.h"
#include "SaverSource.h"
#include "TempDir.h"
#include "data/CaUnpack.h"
#include "rtl/Exceptions.h"

#ifndef _WIN32
#include "Fifo.h"
#endif

namespace {

RgbImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  RgbImage image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
  return image;
}

StoredPicture Bmp(int w, int h, uint8_t r) { return {"bmp", EncodeBmp(Solid(w, h, r, 0, 0)), ".bmp", {}}; }
StoredPicture Jpeg(int w, int h, const char* ext = ".jpg") { return {"jpg", EncodeJpeg(Solid(w, h, 0, 0, 255), 95), ext, {}}; }

// Anything that is not a JPEG is taken for a bitmap without a check, and the picture must have at
// least one row.
Pixel FirstPixel(TGraphic* g) {
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(g)) return jpeg->Decoded(1).Surface().Row(0)[0];
  return static_cast<TBitmap*>(g)->Surface().Row(0)[0];
}

// memcpy is used because the fields in a pack need not lie on a four-byte boundary.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class Pack : public ::testing::Test {
 protected:
  // Opens the bytes as a pack file.
  bool Open(const std::vector<uint8_t>& bytes) { return reader_.Open(dir_.Write("p.epi", bytes)); }
  TempDir dir_;
  TCaUnpackImages reader_;
};

}  // namespace

TEST_F(Pack, HandsOutPicturesByNumberInTheirOwnKind) {
  ASSERT_TRUE(Open(BuildPackBytes({Bmp(3, 2, 200), Jpeg(16, 8), Jpeg(8, 8, ".jpeg")})));
  TGraphic* first = reader_.GetImage(0);
  EXPECT_EQ(first->Width(), 3);
  EXPECT_EQ(PixelRed(FirstPixel(first)), 200);
  TGraphic* second = reader_.GetImage(1);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(second), nullptr);
  EXPECT_EQ(second->Width(), 16);
  // JPEG is lossy, so blue is tested against a bound, while the bitmap's red must be exact.
  EXPECT_GT(PixelBlue(FirstPixel(second)), 240);
  EXPECT_EQ(reader_.GetImage(2)->Width(), 8);  // ".jpeg" fills Ext with no terminator
}

TEST_F(Pack, ReusesItsPictureObjectsAndIgnoresUnknownKinds) {
  std::vector<StoredPicture> pictures = {Bmp(3, 2, 10), Bmp(5, 4, 20), Jpeg(8, 8, ".JPG"), Bmp(1, 1, 30)};
  // The extension is cleared here because Bmp fills in ".bmp".
  pictures[3].ext = "";
  ASSERT_TRUE(Open(BuildPackBytes(pictures)));
  TGraphic* a = reader_.GetImage(0);
  TGraphic* b = reader_.GetImage(1);
  // Loading the second bitmap refilled the first one's object, so a and b are one picture, now 5
  // wide.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->Width(), 5);
  // Capital letters and an empty extension name no picture: the last bitmap comes back unchanged.
  EXPECT_EQ(reader_.GetImage(2), b);
  EXPECT_EQ(reader_.GetImage(3), b);
  EXPECT_EQ(reader_.GetImage(4), b);  // beyond the index
  EXPECT_EQ(b->Width(), 5);
  EXPECT_EQ(PixelRed(FirstPixel(b)), 20);
}

TEST_F(Pack, ASignatureMismatchOpensEmpty) {
  std::vector<uint8_t> bytes = BuildPackBytes({Bmp(2, 2, 1)});
  // Bytes 0 and 14 are the two ends of the 15-byte signature, so a comparison that stops short at
  // either end fails here.
  for (auto [at, value] : {std::pair{14, 'D'}, std::pair{0, 'V'}}) {
    std::vector<uint8_t> bad = bytes;
    bad[at] = static_cast<uint8_t>(value);
    EXPECT_FALSE(Open(bad));
    EXPECT_TRUE(reader_.GetImage(0)->Empty());
  }
  EXPECT_FALSE(Open({'v', 'a', 'r'}));
}

TEST_F(Pack, TheSignatureAloneOpensWithAnEmptyIndex) {
  ASSERT_TRUE(Open(std::vector<uint8_t>(PackSignature, PackSignature + 15)));
  EXPECT_TRUE(reader_.GetImage(0)->Empty());
  // The braces make a copy, since the assertion takes its arguments by reference and a reference
  // cannot bind to a field of the packed entry.
  EXPECT_EQ(int32_t{reader_.Index().Entries[0].Offset}, 0);
}

TEST_F(Pack, TrailersOutsideTheFileReadNothing) {
  std::vector<uint8_t> bytes = BuildPackBytes({Bmp(2, 2, 1)});
  // The block has to fit between the start of the file and the trailer, which is size - 4 bytes,
  // so size - 3 is one too many. The pack still opens, because that depends on the signature
  // alone.
  for (int32_t trailer : {-1, static_cast<int32_t>(bytes.size()) - 3, INT32_MAX}) {
    PutInt32(bytes, bytes.size() - 4, trailer);
    EXPECT_TRUE(Open(bytes));
    EXPECT_EQ(int32_t{reader_.Index().Entries[0].Offset}, 0) << trailer;
  }
}

TEST_F(Pack, ALongTrailerReadsOnlyTheIndexArea) {
  // A block of 4000 bytes: the first 3329 are the index; the rest must not be read.
  std::vector<uint8_t> bytes = BuildPackBytes({Bmp(2, 2, 1)});
  // Steps back over the four trailer bytes and an index of one entry, 1 + 13 = 14 bytes.
  const size_t blockStart = bytes.size() - 4 - 14;
  bytes.resize(bytes.size() - 4);
  bytes.resize(blockStart + 4000, 0xEE);
  bytes.resize(bytes.size() + 4);
  PutInt32(bytes, bytes.size() - 4, 4000);
  ASSERT_TRUE(Open(bytes));
  EXPECT_EQ(int32_t{reader_.Index().Entries[0].Offset}, 15);
  // The last entry starts at 1 + 255 * 13 = 3316 and ends at 3329, so it still comes from the 0xEE
  // filler.
  EXPECT_EQ(int32_t{reader_.Index().Entries[255].Offset}, static_cast<int32_t>(0xEEEEEEEE));
  EXPECT_EQ(reader_.GetImage(0)->Width(), 2);
}

TEST_F(Pack, SizeIsNeverReadAndAJpegBeforeTheIndexDecodes) {
  std::vector<uint8_t> bytes = BuildPackBytes({Bmp(2, 2, 1), Jpeg(24, 16)});
  const size_t index = bytes.size() - 4 - (1 + 2 * 13);
  // Adding 1 skips the index's leading byte, and 4 more skip the entry's Offset to reach its Size.
  // The next entry lies 13 bytes further on.
  PutInt32(bytes, index + 1 + 4, 0);
  PutInt32(bytes, index + 1 + 13 + 4, -5);
  ASSERT_TRUE(Open(bytes));
  EXPECT_EQ(reader_.GetImage(0)->Width(), 2);
  TGraphic* jpeg = reader_.GetImage(1);
  EXPECT_EQ(jpeg->Width(), 24);
  EXPECT_GT(PixelBlue(FirstPixel(jpeg)), 240);
}

TEST_F(Pack, BadEntriesFailWithTheLoadersError) {
  std::vector<uint8_t> bytes = BuildPackBytes({Bmp(2, 2, 1), Jpeg(8, 8)});
  const size_t index = bytes.size() - 4 - (1 + 2 * 13);
  PutInt32(bytes, index + 1, static_cast<int32_t>(bytes.size()) + 100);  // beyond the file
  PutInt32(bytes, index + 1 + 13, 0);                                     // the signature is no JPEG
  ASSERT_TRUE(Open(bytes));
  EXPECT_THROW(reader_.GetImage(0), EInvalidGraphic);
  EXPECT_THROW(reader_.GetImage(1), EInvalidGraphic);
}

TEST_F(Pack, AMissingFileRaisesTheOpenError) {
  const std::string missing = dir_.File("missing.epi");
  try {
    reader_.Open(missing);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
  }
}

#ifndef _WIN32
TEST_F(Pack, FifosInPlaceOfSaverFilesNeitherBlockNorPassForFiles) {
  // The pack itself.
  const std::string pack = MakeFifo(dir_.File("fifo.epi"));
  bool refused = false;
  // Opening a FIFO for reading normally waits for a writer. The error is turned into a flag inside
  // the callable, so finishing and refusing are checked separately.
  EXPECT_TRUE(FinishesAlone(pack, [&] {
    try {
      reader_.Open(pack);
    } catch (const EFOpenError&) {
      refused = true;
    }
  }));
  EXPECT_TRUE(refused);

  // A picture or the sound that saverpack reads for a saver.
  struct Case {
    const char* manifest;
    const char* fifo;
  };
  for (const Case c : {Case{"[[Pictures]]\nFile = \"picture.jpg\"\n", "picture.jpg"}, Case{"Sound = \"tune.mp3\"\n", "tune.mp3"}}) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    const std::string fifo = MakeFifo(dir.File(c.fifo));
    // The temporary stream closes at the end of this statement, so the manifest is on disk before
    // LoadManifest reads it.
    std::ofstream(dir.File("m.toml")) << c.manifest;
    std::string reason;
    EXPECT_TRUE(FinishesAlone(fifo, [&] {
      try {
        LoadManifest(dir.File("m.toml"), {});
      } catch (const std::runtime_error& e) {
        reason = e.what();
      }
    }));
    EXPECT_NE(reason.find("cannot open " + fifo), std::string::npos) << reason;
  }

  // The sound that saverpack writes beside a saver: a FIFO there is replaced, not opened.
  SaverSource source;
  source.soundFile = dir_.Write("tune.wav", {1, 2, 3});
  SetFixedText(source.settings.SoundExt, ".wav");
  const std::string target = MakeFifo(dir_.File("Ocean.wav"));
  // The saver's path has no extension; with SoundExt set to .wav the sound goes to Ocean.wav,
  // exactly where the FIFO lies.
  EXPECT_TRUE(FinishesAlone(target, [&] { WriteSaverFiles(source, dir_.File("Ocean")); }));
  EXPECT_EQ(TempDir::Read(target), (std::vector<uint8_t>{1, 2, 3}));
}
#endif
