// Colours, rectangles and pixel memory shared by every drawing piece.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A colour in the settings record's form: red in the low byte, then green, then blue.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;

// A pixel in memory: 0x00RRGGBB, so the bytes are blue, green, red, unused (the layout
// of 32-bit device-independent bitmaps and of 24-bit-depth X11 images).
using Pixel = uint32_t;

constexpr Pixel ColorToPixel(TColor c) {
  const auto u = static_cast<uint32_t>(c);
  return ((u & 0xFF) << 16) | (u & 0xFF00) | ((u >> 16) & 0xFF);
}
constexpr TColor PixelToColor(Pixel p) { return static_cast<TColor>(ColorToPixel(static_cast<TColor>(p))); }
constexpr uint8_t PixelRed(Pixel p) { return static_cast<uint8_t>(p >> 16); }
constexpr uint8_t PixelGreen(Pixel p) { return static_cast<uint8_t>(p >> 8); }
constexpr uint8_t PixelBlue(Pixel p) { return static_cast<uint8_t>(p); }
constexpr Pixel MakePixel(uint8_t r, uint8_t g, uint8_t b) { return (Pixel{r} << 16) | (Pixel{g} << 8) | b; }

// Right column and bottom row excluded.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}

// The overlap of two rectangles; empty ones come out with Right <= Left or Bottom <= Top.
constexpr TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// A view of pixel memory: rows of Width pixels, Stride pixels apart.
struct PixelSurface {
  Pixel* Pixels = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  ptrdiff_t Stride = 0;
  void* Native = nullptr;  // the backend's handle for the memory, if it has one

  Pixel* Row(int32_t y) const { return Pixels + y * Stride; }
  TRect Bounds() const { return {0, 0, Width, Height}; }
};
