/*
 * Checks the runtime helpers for command lines, text, file names, rounding, random numbers and
 * in-memory files against exact expected values. The command line and RandSeed are program-wide
 * state, so the tests that depend on them set them first and do not rely on what ran before. The
 * random tests go through RandomShow, which replays the draws in a fixed order. The stream tests
 * write real files into a temporary folder and load them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TempDir.h"
#include "interfaces/PageMemory.h"
#include "rtl/Classes.h"
#include "rtl/CommandLine.h"
#include "rtl/Math.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

using Strings = std::vector<std::string>;

TEST(CommandLine, SplitsOnControlCharactersAndQuotes) {
  EXPECT_EQ(SplitCommandLine("saver.scr /p 4711"), (Strings{"saver.scr", "/p", "4711"}));
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and c
  // is one. Runs of blanks and control characters count as one separator, so no empty arguments
  // appear.
  EXPECT_EQ(SplitCommandLine("  a\tb\x01" "c\r\n"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(SplitCommandLine("remove \"My Saver\" x"), (Strings{"remove", "My Saver", "x"}));
  // Quotes do not end an argument: they are dropped, and the blank between them is kept, so a, b c
  // and d join into one.
  EXPECT_EQ(SplitCommandLine("a\"b c\"d"), (Strings{"ab cd"}));
  EXPECT_EQ(SplitCommandLine("My Saver"), (Strings{"My", "Saver"}));
  EXPECT_EQ(SplitCommandLine(""), Strings{});
}

// ParamCount leaves out entry 0, the program itself, so three entries give 2. The second
// SetCommandLine replaces the whole list: "/s" must no longer be found at index 1.
TEST(CommandLine, ParamStrCountsFromOneAndIsEmptyBeyond) {
  SetCommandLine({"prog", "/s", "x"});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), "prog");
  EXPECT_EQ(ParamStr(2), "x");
  EXPECT_EQ(ParamStr(3), "");
  SetCommandLine({"prog"});
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_EQ(ParamStr(1), "");
}

TEST(Strings, CaseChangesAsciiLettersOnly) {
  EXPECT_EQ(UpperCase("/save \xe4z"), "/SAVE \xe4Z");
  EXPECT_EQ(LowerCase("C:\\OCEAN.MP3 \xc4"), "c:\\ocean.mp3 \xc4");
}

// Blanks are accepted before a number but not after it, and $ or 0x starts a hexadecimal one.
// 2147483648 is one above the largest int32_t and 0x100000000 needs 33 bits, so both give the
// default instead of a cut-off value.
TEST(Strings, StrToIntDef) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"4711", 4711},         {"  -12", -12},         {"+7", 7},          {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"2147483648", -1}, {"", -1},            {"   ", -1},
      {"12a", -1},            {"abc", -1},            {"1 2", -1},         {"4711 ", -1},
      {"$1F", 31},            {"0x1f", 31},           {"0X00400010", 0x400010}, {"$FFFFFFFF", -1},
      {"0x100000000", -1},    {"$", -1},              {"-", -1},           {"0x", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, -1), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(StrToIntDef("abc", 0), 0);
}

TEST(FileNames, ExtensionAndFolderUseThePlatformDelimiters) {
#ifdef _WIN32
  EXPECT_EQ(ChangeFileExt("C:\\Savers\\Ocean.scr", ".epc"), "C:\\Savers\\Ocean.epc");
  // The dot in the folder name must not be taken for the start of an extension; only a dot after
  // the last delimiter counts.
  EXPECT_EQ(ChangeFileExt("C:\\My.Dir\\Ocean", ".epc"), "C:\\My.Dir\\Ocean.epc");
  EXPECT_EQ(ExtractFilePath("C:\\Savers\\Ocean.scr"), "C:\\Savers\\");
  // A drive colon ends the folder part just as a backslash does.
  EXPECT_EQ(ExtractFilePath("C:Ocean.scr"), "C:");
  EXPECT_EQ(ExtractFileExt("C:\\Savers\\OCEAN.MP3"), ".MP3");
#else
  EXPECT_EQ(ChangeFileExt("/savers/Ocean.scr", ".epc"), "/savers/Ocean.epc");
  EXPECT_EQ(ChangeFileExt("/my.dir/Ocean", ".epc"), "/my.dir/Ocean.epc");
  EXPECT_EQ(ExtractFilePath("/savers/Ocean.scr"), "/savers/");
  EXPECT_EQ(ExtractFileExt("/savers/OCEAN.MP3"), ".MP3");
#endif
  EXPECT_EQ(ChangeFileExt("Sea.Life", ".mp3"), "Sea.mp3");
  EXPECT_EQ(ChangeFileExt("Ocean.scr", ""), "Ocean");
  EXPECT_EQ(ExtractFilePath("Ocean.scr"), "");
  EXPECT_EQ(ExtractFileExt("Ocean"), "");
  EXPECT_EQ(ExtractFileExt("a.tar.gz"), ".gz");
}

TEST(Round, HalvesGoToTheEvenNeighbour) {
  struct Case {
    long double x;
    int64_t expected;
  };
  // Ties show the rule: 1.5 and 2.5 both give 2, and 19.5 goes up to 20 while 6.5 goes down to 6.
  // Values off the half, such as 130.56, go to the nearest integer.
  const Case cases[] = {{0.5L, 0},       {1.5L, 2},     {2.5L, 2},     {512.5L, 512}, {1004.5L, 1004},
                        {-0.5L, 0},      {-1.5L, -2},   {0.49L, 0},    {130.56L, 131}, {10.25L, 10},
                        {7.6875L, 8},    {19.5L, 20},   {6.5L, 6}};
  for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.expected) << static_cast<double>(c.x);
}

// Needs a long double with at least 55 significant bits, which 2^53 + 1.5 takes up.
TEST(Round, KeepsTheExtendedPrecisionOfItsArgument) {
  // 2^53 + 1 is exact in long double but not in double; + 0.5 is then a true half.
  const long double big = 9007199254740993.0L;
  EXPECT_EQ(Round(big + 0.5L), 9007199254740994LL);
  // Doubles are 2 apart here, so a detour through double would turn this value into
  // 9007199254740992.
  EXPECT_EQ(Round(big), 9007199254740993LL);
}

// Plays the slide and effect choices of the slideshow's random order: per tick a slide
// different from the current one, then an enabled effect.
struct Draws {
  std::vector<int> slides, effects;
};
// Rejected draws advance the generator too, so changing the order or number of Random calls
// changes the whole show. Slides run from 0 to imageCount and effects from 1 to enabledEffects.
// Both arguments must be at least 1: with no images Random(1) can only repeat slide 0, and with no
// effects nothing is accepted, so the loops would not end.
Draws RandomShow(int imageCount, int enabledEffects, int ticks) {
  RandSeed = 0;
  Draws d;
  int current = 0;
  for (int t = 0; t < ticks; ++t) {
    int a;
    do a = Random(imageCount + 1);
    while (a == current);
    current = a;
    int e;
    do e = Random(20);
    while (e >= enabledEffects);
    d.slides.push_back(current);
    d.effects.push_back(e + 1);
  }
  return d;
}

TEST(Random, GivesTheSameShowOnEveryRun) {
  const Draws five = RandomShow(5, 1, 10);
  EXPECT_EQ(five.slides, (std::vector<int>{5, 0, 3, 4, 5, 1, 0, 1, 0, 4}));
  EXPECT_EQ(five.effects, std::vector<int>(10, 1));
  const Draws three = RandomShow(3, 4, 10);
  EXPECT_EQ(three.slides, (std::vector<int>{3, 1, 0, 1, 0, 3, 0, 2, 0, 3}));
  EXPECT_EQ(three.effects, (std::vector<int>{4, 2, 2, 4, 3, 1, 3, 1, 2, 1}));
}

TEST(Random, StartsAtZeroAndStaysInRange) {
  RandSeed = 0;
  EXPECT_EQ(Random(1000), 0);  // state 1: the upper half of 1000 * 1 is 0
  // The state moves on before the result is taken from it, so one call leaves 1 behind, not 0.
  EXPECT_EQ(RandSeed, 1u);
  for (int i = 0; i < 1000; ++i) {
    const int32_t r = Random(800);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 800);
  }
}

// Whole files in memory, small ones and ones that get a block of pages of their own, byte
// for byte; a view taken out of the stream outlives the content it came from.
TEST(MemoryStream, HoldsTheWholeFileAndViewsOutliveIt) {
  TempDir dir;
  for (const size_t size : {size_t{0}, size_t{3}, kPageBlockMinimum - 1, kPageBlockMinimum + 4097}) {
    std::vector<uint8_t> bytes(size);
    // Adding the size gives each file its own pattern, and the step of 7 makes neighbouring bytes
    // differ, so shifted content shows.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + size);
    TMemoryStream stream;
    stream.LoadFromFile(dir.Write("picture", bytes));
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(size));
    stream.SetPosition(static_cast<int64_t>(size / 2));
    const SharedBytes view = stream.RemainingShared();
    // Loading the next file replaces the content while the view is still held. It must also put
    // the position back to 0: after the 3-byte file it stood at 1, from where Read could deliver
    // only one of the two new bytes.
    stream.LoadFromFile(dir.Write("next", {1, 2}));
    EXPECT_TRUE(std::equal(view.bytes.begin(), view.bytes.end(), bytes.begin() + size / 2, bytes.end())) << size;
    uint8_t read[3] = {};
    EXPECT_EQ(stream.Read(read, sizeof read), 2u);
    EXPECT_EQ(read[1], 2);
  }
}

TEST(MemoryStream, AFileThatCannotBeOpenedLeavesTheContentAsItWas) {
  TempDir dir;
  TMemoryStream stream;
  stream.LoadFromFile(dir.Write("picture", {1, 2, 3}));
  EXPECT_THROW(stream.LoadFromFile(dir.File("missing")), EFOpenError);
  EXPECT_THROW(stream.LoadFromFile(dir.File("")), EFOpenError);  // the folder
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.Remaining()[2], 3);
}
