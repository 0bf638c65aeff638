// Font and brush of a canvas.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"

class TBitmap;

// Font style bits, as stored in a saver's font records.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

struct TFont {
  std::string Name = "MS Sans Serif";  // the default face of a new canvas
  int32_t Size = 8;                    // points at 96 pixels per inch
  TFontStyles Style = 0;               // only the four low bits count
  TColor Color = clBlack;

  // An empty name leaves the face as it was.
  void SetName(const std::string& name) {
    if (!name.empty()) Name = name;
  }
};

// A solid colour, or a pattern made from a bitmap that the caller keeps alive.
class TBrush {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TBitmap* Bitmap() const { return bitmap_; }
  // Setting a bitmap makes the brush a pattern; setting none restores the default
  // solid white brush.
  void SetBitmap(TBitmap* bitmap) {
    bitmap_ = bitmap;
    color_ = clWhite;
  }

 private:
  TColor color_ = clWhite;
  TBitmap* bitmap_ = nullptr;
};
