/*
 * Checks how the settings record is laid out, read from disk and written back. The record is a
 * fixed block of 77965 bytes, so the tests mostly compare raw bytes, which also catches changes in
 * fields they do not name. Writing is expected to replace the file as a whole, through a temporary
 * file that is gone afterwards, which is why several tests count the folder's entries. The POSIX
 * part adds FIFOs, symbolic links, owners and permission bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TempDir.h"
#include "data/SaverSettings.h"
#include "rtl/Exceptions.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "Fifo.h"
#endif

namespace {

std::vector<uint8_t> Bytes(const TSaverSettings& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(&s);
  return {p, p + sizeof s};
}

}  // namespace

// Stored files depend on these offsets, so moving a field breaks reading them. Numbers lie low
// byte first: 0x01020304 puts 0x04 at 75115 and 0x01 at 75118. The odd offset also means the
// record has no alignment padding there.
TEST(Settings, FieldsLieAtTheirRecordOffsets) {
  TSaverSettings s = ZeroSettings();
  s.IntervalSeconds = 0x01020304;
  s.BackColor = 0x00A0B0C0;
  s.Captions[1].Position = -1;
  s.Captions[1].X = 65535;
  const std::vector<uint8_t> b = Bytes(s);
  EXPECT_EQ(b[75115], 0x04);
  EXPECT_EQ(b[75118], 0x01);
  EXPECT_EQ(b[75110], 0xC0);
  // Captions start at 102 and take 293 bytes each. Using the second one checks that stride along
  // with the offsets inside a caption, 285 for Position and 289 for X.
  EXPECT_EQ(b[102 + 293 + 285], 0xFF);
  EXPECT_EQ(b[102 + 293 + 289], 0xFF);
  EXPECT_EQ(b[102 + 293 + 290], 0xFF);
}

TEST(Settings, ReadsTheFirstBytesOverAZeroRecord) {
  TempDir dir;
  TSaverSettings full = ZeroSettings();
  std::memset(&full, 0x5A, sizeof full);
  std::vector<uint8_t> bytes = Bytes(full);

  struct Case {
    size_t size;
    size_t nonZeroBytes;
  };
  // A short file fills the front of the record and the rest stays zero: 100 bytes of 0x5A leave
  // 77865 zeros. An empty file is no error, and bytes past 77965 are ignored.
  for (const Case c : {Case{0, 0}, Case{100, 100}, Case{77964, 77964}, Case{77965, 77965}, Case{80000, 77965}}) {
    std::vector<uint8_t> file(c.size, 0x5A);
    const TSaverSettings s = ReadSettingsFile(dir.Write("s.epc", file));
    const std::vector<uint8_t> got = Bytes(s);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0x5A), static_cast<long>(c.nonZeroBytes)) << c.size;
    EXPECT_EQ(std::count(got.begin() + c.nonZeroBytes, got.end(), 0), static_cast<long>(77965 - c.nonZeroBytes));
  }
}

TEST(Settings, TextArraysEndAtTheirFirstNulOrTheirEnd) {
  TSaverSettings s = ZeroSettings();
  // Fills all 100 characters, leaving no room for a NUL, so reading has to stop at the array's
  // end.
  std::memset(s.SaverName, 'N', sizeof s.SaverName);
  std::memcpy(s.SoundExt, ".mp3x", 5);
  std::memcpy(s.AuthorUrl, "abc\0def", 7);
  EXPECT_EQ(FixedText(s.SaverName), std::string(100, 'N'));
  EXPECT_EQ(FixedText(s.SoundExt), ".mp3x");
  EXPECT_EQ(FixedText(s.AuthorUrl), "abc");
  // Text that is too long is cut to the 5 bytes of the array, without keeping one for a NUL.
  SetFixedText(s.SoundExt, ".jpeg-too-long");
  EXPECT_EQ(FixedText(s.SoundExt), ".jpeg");
}

TEST(Settings, WriteReplacesTheFileWithExactlyTheRecord) {
  TempDir dir;
  // The old file is longer than the record, so overwriting it in place without shortening it would
  // leave 12035 stale bytes at the end.
  const std::string path = dir.Write("s.epc", std::vector<uint8_t>(90000, 7));
  TSaverSettings s = ReadSettingsFile(path);
  s.IntervalSeconds = 30;
  WriteSettingsFile(path, s);
  const std::vector<uint8_t> written = TempDir::Read(path);
  ASSERT_EQ(written.size(), 77965u);
  EXPECT_EQ(written, Bytes(s));
  const TSaverSettings again = ReadSettingsFile(path);
  EXPECT_EQ(std::memcmp(&again, &s, sizeof s), 0);
  // Nothing but the settings file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1);
}

TEST(Settings, FailuresCarryThePlatformTexts) {
  TempDir dir;
  const std::string missing = dir.File("missing.epc");
  try {
    ReadSettingsFile(missing);
    // FAIL returns from the test, so the write half below runs only when the read has thrown.
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
  }
  const std::string unwritable = dir.File("no-such-folder/s.epc");
  try {
    WriteSettingsFile(unwritable, ZeroSettings());
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + unwritable);
  }
}

TEST(Settings, AFailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const std::vector<uint8_t> old(77965, 3);
  const std::string path = dir.Write("s.epc", old);
  // A folder in the way of the rename makes the replacement fail after the temporary file was written.
  const std::string blocked = dir.File("blocked.epc");
  // The inner folder keeps blocked.epc from being empty, so it cannot simply be removed to make
  // room for the file.
  std::filesystem::create_directories(blocked + "/inner");
  EXPECT_THROW(WriteSettingsFile(blocked, ZeroSettings()), EFCreateError);
  EXPECT_EQ(TempDir::Read(path), old);
  // The two entries are s.epc and blocked.epc; a third would be the temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 2);
}

// FIFOs, links, owners and permission bits of POSIX file systems.
#ifndef _WIN32
TEST(Settings, AFifoInPlaceOfTheFileCannotBeOpenedAndDoesNotBlock) {
  TempDir dir;
  const std::string fifo = MakeFifo(dir.File("s.epc"));
  // Finishing is not enough: this stays false if the read returns normally or reports another
  // text. Opening a FIFO for reading normally waits for a writer, and none comes here.
  bool refused = false;
  EXPECT_TRUE(FinishesAlone(fifo, [&] {
    try {
      ReadSettingsFile(fifo);
    } catch (const EFOpenError& e) {
      refused = std::string(e.what()) == "Cannot open file " + fifo;
    }
  }));
  EXPECT_TRUE(refused);
}

TEST(Settings, SavingThroughALinkReplacesTheLinksTargetAndKeepsItsModeAndOwner) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directories(dir.File("real"));
  const std::string target = dir.Write("real/Ocean.epc", std::vector<uint8_t>(77965, 3));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Only a privileged process may give a file away; the owner is then kept too.
  const bool mayChown = ::geteuid() == 0 && ::chown(target.c_str(), 4321, 4322) == 0;
  // A relative link counts from the folder the link is in, not from the working directory, so
  // resolving it has to start there. The other two links cover an absolute target and a link that
  // leads to another link.
  fs::create_symlink("real/Ocean.epc", dir.File("Ocean.epc"));
  fs::create_symlink(target, dir.File("Absolute.epc"));
  fs::create_symlink("Ocean.epc", dir.File("Chain.epc"));

  int32_t interval = 0;
  for (const char* link : {"Ocean.epc", "Absolute.epc", "Chain.epc"}) {
    SCOPED_TRACE(link);
    TSaverSettings s = ZeroSettings();
    // A new interval per link makes each record different, so a save that misses the target is not
    // hidden by the one before.
    s.IntervalSeconds = ++interval;
    WriteSettingsFile(dir.File(link), s);
    // Renaming the new file over the given path would put a regular file where the link was and
    // leave the target old.
    EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    EXPECT_EQ(TempDir::Read(target), Bytes(s));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (mayChown) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
  }
  // read_symlink gives the stored text, so this shows that the links themselves were not
  // rewritten, and that the chain still goes through Ocean.epc.
  EXPECT_EQ(fs::read_symlink(dir.File("Ocean.epc")), "real/Ocean.epc");
  EXPECT_EQ(fs::read_symlink(dir.File("Chain.epc")), "Ocean.epc");
  // No temporary file is left beside the links or beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), {}), 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("real")), {}), 1);
}

// The owner's write bit decides, not whether this process could write: root can write
// anything, and the tests run as root too.
TEST(Settings, AFileWithoutTheOwnersWriteBitIsNotReplaced) {
  namespace fs = std::filesystem;
  struct Case {
    mode_t mode;
    bool replaced;
  };
  // 0464 lets the group write but not the owner, and is refused. 0200 lets the owner write but not
  // read, and is accepted, so saving must not depend on reading the old file.
  for (const Case c : {Case{0444, false}, Case{0464, false}, Case{0400, false}, Case{0644, true}, Case{0200, true}}) {
    for (const bool throughLink : {false, true}) {
      // The mode appears in decimal in the trace: 0444 shows as 292.
      SCOPED_TRACE(std::to_string(c.mode) + (throughLink ? " through a link" : ""));
      TempDir dir;
      const std::vector<uint8_t> old(77965, 3);
      const std::string file = dir.Write("Ocean.epc", old);
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
      const std::string saved = throughLink ? dir.File("Link.epc") : file;
      if (throughLink) fs::create_symlink("Ocean.epc", saved);
      TSaverSettings s = ZeroSettings();
      s.IntervalSeconds = 9;
      std::string error;
      try {
        WriteSettingsFile(saved, s);
      } catch (const EFCreateError& e) {
        error = e.what();
      }
      // The message names the path the caller passed, so through a link it is the link's path and
      // not the target's. An empty error means the write went through.
      EXPECT_EQ(error, c.replaced ? "" : "Cannot create file " + saved);
      EXPECT_EQ(TempDir::Read(file), c.replaced ? Bytes(s) : old);
      struct stat st {};
      ASSERT_EQ(::lstat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), {}), throughLink ? 2 : 1) << "a temporary file is left";
    }
  }
}
#endif
