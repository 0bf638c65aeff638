/*
 * Checks that the display name loses its folder when the file exists and stays as given otherwise,
 * and that ApplyFontSpec copies a fixed-size record into a TFont.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "util/CaUtils.h"

TEST(DisplayName, IsTheFileNameWhenTheFileExistsAndTheGivenNameOtherwise) {
  TempDir dir;
  const std::string saver = dir.Write("My.Saver.scr", {1});
  EXPECT_EQ(GetDisplayName(saver), "My.Saver.scr");
  EXPECT_EQ(GetDisplayPath(saver), saver);
  const std::string missing = dir.File("Gone.scr");
  EXPECT_EQ(GetDisplayName(missing), missing);
  EXPECT_EQ(GetDisplayPath(missing), missing);
  EXPECT_EQ(GetDisplayPath("Gone.scr"), "Gone.scr");
}

TEST(FontSpec, AppliesNameSizeLowStyleBitsAndColour) {
  TFontSpec spec{};
  // Filled to the last byte with no terminator, so the field's size must end the name.
  std::memset(spec.Name, 'A', sizeof spec.Name);
  spec.Size = 14;
  // The low four bits are 0101, bold and underline; the upper four are dropped.
  spec.Style = 0xF5;
  spec.Color = 0x123456;
  TFont font;
  ApplyFontSpec(spec, font);
  EXPECT_EQ(font.Name, std::string(20, 'A'));
  EXPECT_EQ(font.Size, 14);
  EXPECT_EQ(font.Style, fsBold | fsUnderline);
  EXPECT_EQ(font.Color, 0x123456);

  // An empty name keeps the font's earlier one; size and style are still replaced.
  TFontSpec unnamed{};
  unnamed.Size = 9;
  ApplyFontSpec(unnamed, font);
  EXPECT_EQ(font.Name, std::string(20, 'A'));
  EXPECT_EQ(font.Size, 9);
  EXPECT_EQ(font.Style, 0);
}
