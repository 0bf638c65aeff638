// The authoring library's readers of what photos carry: the EXIF orientation and date
// taken, and the order in which a folder's pictures are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "JpegExif.h"
#include "Manifest.h"
#include "NaturalOrder.h"
#include "NewSaver.h"
#include "ParallelInOrder.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A JPEG's markers up to its first scan, with an EXIF block written here in either byte
// order: IFD0 with the orientation (when given) and a pointer to an EXIF directory that
// holds the date taken (when given).
class ExifJpeg {
 public:
  explicit ExifJpeg(bool bigEndian) : big_(bigEndian) {}

  // Offsets inside the TIFF block count from its byte-order mark, not from the start of the JPEG.
  // With both values given, IFD0 is at 8, the EXIF directory at 8 + 2 + 24 + 4 = 38 and the date's
  // text at 38 + 18 = 56. Without an orientation the last two move to 26 and 44.
  Bytes Make(std::optional<uint16_t> orientation, std::optional<std::string> date) const {
    Bytes tiff = {uint8_t(big_ ? 'M' : 'I'), uint8_t(big_ ? 'M' : 'I')};
    Put16(tiff, 42);
    Put32(tiff, 8);
    const uint16_t entries = uint16_t(orientation.has_value()) + uint16_t(date.has_value());
    const uint32_t exifIfd = 8 + 2 + 12 * entries + 4;
    Put16(tiff, entries);
    // A 16-bit value sits in the first two bytes of the four-byte field. Big-endian therefore
    // needs the shift: 6 becomes 0x00060000 and is written 00 06 00 00, while little-endian writes
    // 06 00 00 00 without one.
    if (orientation) Entry(tiff, 0x0112, 3, 1, uint32_t{*orientation} << (big_ ? 16 : 0));
    if (date) Entry(tiff, 0x8769, 4, 1, exifIfd);
    Put32(tiff, 0);
    if (date) {
      Put16(tiff, 1);
      // The count includes the closing zero, so a 19-character date counts 20. Even "2023" counts
      // 5, too long for the four-byte value field, so an offset is right for every date used here.
      Entry(tiff, 0x9003, 2, uint32_t(date->size() + 1), exifIfd + 2 + 12 + 4);
      Put32(tiff, 0);
      tiff.insert(tiff.end(), date->begin(), date->end());
      tiff.push_back(0);
    }
    Bytes jpeg = {0xFF, 0xD8};
    Segment(jpeg, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    Segment(jpeg, 0xE1, block);
    // An empty scan header and the end marker: six bytes after the EXIF block, which the
    // truncation test subtracts again.
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return jpeg;
  }

 private:
  void Put16(Bytes& b, uint16_t v) const {
    b.push_back(uint8_t(big_ ? v >> 8 : v));
    b.push_back(uint8_t(big_ ? v : v >> 8));
  }
  // The halves are ordered here and the bytes within each half by Put16, so both must follow the
  // same flag.
  void Put32(Bytes& b, uint32_t v) const {
    Put16(b, uint16_t(big_ ? v >> 16 : v));
    Put16(b, uint16_t(big_ ? v : v >> 16));
  }
  void Entry(Bytes& b, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) const {
    Put16(b, tag);
    Put16(b, type);
    Put32(b, count);
    Put32(b, value);
  }
  static void Segment(Bytes& jpeg, uint8_t marker, const Bytes& body) {
    // A segment's length counts its own two bytes but not the marker: the 14-byte JFIF body gives
    // length 16 and takes 18 bytes in the file.
    jpeg.insert(jpeg.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    jpeg.insert(jpeg.end(), body.begin(), body.end());
  }

  bool big_;
};

TEST(JpegExif, ReadsEveryOrientationInBothByteOrdersAndMarksItUpright) {
  for (const bool big : {false, true}) {
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(big ? "MM " : "II ") + std::to_string(orientation));
      Bytes jpeg = ExifJpeg(big).Make(orientation, "2023:12:31 23:59:59");
      const JpegExif exif = ReadJpegExif(jpeg);
      EXPECT_EQ(exif.Orientation, orientation);
      // The time is dropped, and a second before midnight on New Year's Eve must not move the date
      // to the next day.
      EXPECT_EQ(exif.DateTaken, "2023-12-31");
      const Bytes before = jpeg;
      MarkUpright(jpeg, exif);
      EXPECT_EQ(ReadJpegExif(jpeg).Orientation, 1);
      for (size_t i = 0; i < jpeg.size(); ++i) {
        // Below the offset the unsigned subtraction wraps to a huge number, so one comparison
        // checks both ends of the two-byte value. It also reads the optional, which must be set by
        // now.
        const bool inValue = i - *exif.OrientationOffset < 2;
        EXPECT_TRUE(jpeg[i] == before[i] || inValue) << "byte " << i << " changed: only the orientation's may";
      }
    }
  }
}

TEST(JpegExif, APictureWrittenByAnotherProgram) {
  const Bytes jpeg = TempDir::Read(std::string(SAVER_FIXTURES) + "/jpeg/exif-orientation-6.jpg");
  const JpegExif exif = ReadJpegExif(jpeg);
  EXPECT_EQ(exif.Orientation, 6);
  EXPECT_EQ(exif.DateTaken, "2024-07-15");
  // A picture without the tag gives an empty optional, which is distinct from orientation 1.
  EXPECT_FALSE(ReadJpegExif(TempDir::Read(std::string(SAVER_FIXTURES) + "/jpeg/baseline.jpg")).Orientation);
}

TEST(JpegExif, WhatCannotBeTrustedGivesNothing) {
  const ExifJpeg little(false);
  const Bytes whole = little.Make(6, "2023:01:02 03:04:05");
  const auto read = [](const Bytes& b) { return ReadJpegExif(b); };

  // The last cut, at size - 7 bytes kept, lacks just the date's closing zero. A cut may still
  // leave one of the two values readable, but never both.
  for (size_t size = 0; size < whole.size() - 6; ++size) {  // cut anywhere before the scan
    const JpegExif exif = read(Bytes(whole.begin(), whole.begin() + size));
    EXPECT_FALSE(exif.Orientation && exif.DateTaken) << "cut at " << size;
  }
  // Blank fields, all zeros, a one-digit month and a text that stops after the year: each has the
  // shape of a tag that is present but holds no usable date.
  for (const char* date : {"    :  :     :  :  ", "0000:00:00 00:00:00", "2023:1:02 03:04:05", "2023"}) {
    EXPECT_FALSE(read(little.Make(std::nullopt, date)).DateTaken) << date;
  }
  EXPECT_EQ(read(little.Make(3, std::nullopt)).Orientation, 3);

  Bytes hugeCount = whole;  // IFD0 claims 65535 entries: only those that fit are read
  // Start marker 2, JFIF segment 18, EXIF marker and length 4, "Exif" with two zeros 6, TIFF
  // header 8: IFD0's entry count is at byte 38.
  const size_t ifd0 = 2 + 18 + 4 + 6 + 8;
  hugeCount[ifd0] = hugeCount[ifd0 + 1] = 0xFF;
  EXPECT_EQ(read(hugeCount).Orientation, 6);

  Bytes farDate = whole;  // the date's offset points past the block
  // Past IFD0 (2 + 24 + 4) and the EXIF directory's count (2), the value field is 8 bytes into the
  // entry. Its low byte changes from 56 to 240, while the TIFF block is only 76 bytes long.
  farDate[ifd0 + 2 + 24 + 4 + 2 + 8] = 0xF0;
  EXPECT_FALSE(read(farDate).DateTaken);
  EXPECT_EQ(read(farDate).Orientation, 6);

  Bytes noJpeg = whole;
  // The second byte of the start marker is changed, so an intact EXIF block must be ignored when
  // the file does not open as a JPEG.
  noJpeg[1] = 0xD9;
  EXPECT_FALSE(read(noJpeg).Orientation);
}

TEST(NaturalOrder, NumbersCompareAsNumbersAndLettersWithoutCase) {
  // The twenty nines exceed 64 bits, so a comparison that parsed them into an integer would
  // overflow. IMG2 and img02 are equal in number and letters, yet their order is fixed too.
  std::vector<std::string> names = {"img10.jpg", "IMG2.jpg", "img1.jpg", "img02.jpg", "b.jpg",
                                    "A.jpg",     "img.jpg",  "img2a.jpg", "img99999999999999999999.jpg"};
  std::ranges::sort(names, NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"A.jpg", "b.jpg", "img.jpg", "img1.jpg", "IMG2.jpg", "img02.jpg",
                                             "img2a.jpg", "img10.jpg", "img99999999999999999999.jpg"}));
  // Sorting needs a strict order: a name is never less than itself, and of two names that differ
  // only in case exactly one comes first.
  EXPECT_FALSE(NaturalLess("a", "a"));
  EXPECT_NE(NaturalLess("a", "A"), NaturalLess("A", "a"));
}

// What a manifest makes of a saver: the record's bytes, the pictures' entries with their
// captions, the largest size and the sound.
void ExpectSameSaver(const SaverManifest& a, const SaverManifest& b) {
  // Bytes are compared, not texts, so anything left behind a short text's end counts as a
  // difference as well.
  EXPECT_EQ(std::memcmp(&a.Settings, &b.Settings, sizeof a.Settings), 0) << "the settings record";
  EXPECT_EQ(a.MaxSize, b.MaxSize);
  EXPECT_EQ(a.Sound, b.Sound);
  // ASSERT leaves the function on a mismatch, which keeps the loop from indexing past the shorter
  // list.
  ASSERT_EQ(a.Pictures.size(), b.Pictures.size());
  for (size_t i = 0; i < a.Pictures.size(); ++i) {
    EXPECT_EQ(a.Pictures[i].File, b.Pictures[i].File);
    EXPECT_EQ(a.Pictures[i].Ext, b.Pictures[i].Ext);
    EXPECT_EQ(std::memcmp(&a.Pictures[i].Caption, &b.Pictures[i].Caption, sizeof(TCaptionEntry)), 0) << "caption " << i;
  }
}

TEST(Manifest, WhatIsWrittenReadsBackAsTheSameSaver) {
  const char* manifests[] = {
      "",
      R"(SaverName = "Caf\u00e9 \u20ac"
Reserved = 3
BackColor = "#102030"
FitToScreen = 2
IntervalSeconds = -7
Sequential = false
Transitions = [20, 1, 7]
Sound = "sounds/sea.MP3"
SoundOn = false
ShowTitle = true
IntroText = """Two
lines"""
AuthorUrl = "https://example.org"
AuthorCompany = "Example"
AuthorCopyright = "\u00a9 2026"
MaxSize = "1920x1080"
ImageCount = 9

[[Pictures]]
File = "a b/one.jpg"
Text = "One\nTwo"
Font = { Name = "Times New Roman", Size = -3, Style = ["bold", "strikeout"], Color = "#FFEE00" }
Position = "bottom-right"

[[Pictures]]
File = "/abs/two.png"
Ext = ".jpeg"
Font = { Name = "", Size = 40, Style = 200, Color = -2147483640 }
Position = 7
X = 65535
Y = 3

[[Pictures]]
File = "three.bmp"
Position = "free"
X = 10
)",
      "BackColor = -16777201\nTransitions = []\nHasSound = 7\nSoundExt = \".midi\"\n",
  };
  // The written text may differ from the original, since names and numbers can stand for the same
  // value; only the parsed savers are compared. Both texts are traced, so a failure shows which
  // side went wrong.
  for (const char* text : manifests) {
    SCOPED_TRACE(text);
    const SaverManifest first = ParseManifest(text, "m.toml");
    const std::string written = ManifestText(first);
    SCOPED_TRACE(written);
    ExpectSameSaver(first, ParseManifest(written, "written.toml"));
  }
}

// The defaults exist in two places, the functions for a new saver and caption and the parser's
// handling of absent keys; changing one alone fails here.
TEST(Manifest, ANewSaverIsWhatAnEmptyManifestReads) {
  ExpectSameSaver(NewSaverManifest(), ParseManifest("", "m.toml"));
  const TCaptionEntry caption = ParseManifest("[[Pictures]]\nFile = \"a.jpg\"\n", "m.toml").Pictures.at(0).Caption;
  const TCaptionEntry fresh = NewCaption();
  EXPECT_EQ(std::memcmp(&caption, &fresh, sizeof caption), 0);
}

TEST(ParallelInOrder, ResultsAreTakenInOrderAndTheFirstFailureInOrderIsThrown) {
  std::vector<size_t> taken;
  // The vector has no lock: results may be computed in parallel, but the taking callback must run
  // one call at a time.
  ForEachInOrder<size_t>(100, [](size_t i) { return i * i; }, [&](size_t i, size_t square) {
    EXPECT_EQ(square, i * i);
    taken.push_back(i);
  });
  EXPECT_EQ(taken.size(), 100u);
  EXPECT_TRUE(std::ranges::is_sorted(taken));

  taken.clear();
  // Item 7 may fail earlier in time than item 3, yet 3 must be the one reported, after 0, 1 and 2
  // were taken and nothing later.
  const auto failAtThreeAndSeven = [](size_t i) -> size_t {
    if (i == 3 || i == 7) throw std::runtime_error("picture " + std::to_string(i));
    return i;
  };
  try {
    ForEachInOrder<size_t>(10, failAtThreeAndSeven, [&](size_t i, size_t) { taken.push_back(i); });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "picture 3");
  }
  EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2}));

  // An exception from the taking callback must reach the caller as well, with its own type.
  EXPECT_THROW(ForEachInOrder<size_t>(5, [](size_t i) { return i; },
                                      [](size_t i, size_t) {
                                        if (i == 1) throw std::logic_error("taking failed");
                                      }),
               std::logic_error);
}

TEST(NewSaver, AFoldersNameBecomesASaverNameThatInstallingAccepts) {
  // Outer dots are dropped while inner ones become dashes, and the two characters outside
  // Windows-1252 share a single dash. A name with nothing left, or the program's own, falls back
  // to "Photos"; 150 letters are cut to 100.
  const std::pair<std::string, std::string> cases[] = {
      {"Holidays", "Holidays"},
      {"Holiday.2024", "Holiday-2024"},          // a saver finds its files by its name's extension
      {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"..hidden..", "hidden"},
      {"Caf\u00e9 \u4e16\u754c trip", "Caf\u00e9 - trip"},  // kept in Windows-1252, the rest a dash
      {"...", "Photos"},
      {"SlideSaver", "Photos"},
      {"tab\there", "tab-here"},
      {std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const auto& [folder, name] : cases) EXPECT_EQ(SaverNameFromFolder(folder), name) << folder;
}

}  // namespace
