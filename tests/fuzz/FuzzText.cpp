// Any bytes as a caption: font, origin and Windows-1252 text are taken from the input and
// drawn on a small sheet; a write outside the clipped band aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "interfaces/TextEngine.h"

namespace {

constexpr Pixel kUntouched = 0x123456;
constexpr int32_t kW = 48, kH = 24;

// A few real, substituted and unknown names; free-form names would make every run a new
// font lookup and starve the fuzzer.
constexpr const char* kNames[] = {"MS Sans Serif", "Arial", "Times New Roman", "Courier New", "No Such Face", ""};

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  int16_t Short() { return static_cast<int16_t>(Byte() | Byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TextEngine& engine = PlatformTextEngine();
  Input in{data, size};
  TFont font;
  font.SetName(kNames[in.Byte() % std::size(kNames)]);
  font.Size = static_cast<int8_t>(in.Byte());
  font.Style = in.Byte();
  font.Color = static_cast<TColor>(in.Byte() * 0x010101);
  const int32_t x = in.Short() % 200, y = in.Short() % 100;
  const TRect clip = Rect(in.Byte() % kW - 8, in.Byte() % kH - 8, in.Byte() % kW + 8, in.Byte() % kH + 8);
  const std::string text(reinterpret_cast<const char*>(in.data), in.size);

  std::vector<Pixel> pixels(kW * kH, kUntouched);
  const PixelSurface surface{pixels.data(), kW, kH, kW};
  engine.TextOut(surface, clip, x, y, text, font, clBlack);
  const TRect band = Intersect(Intersect(Bounds(x, y, engine.TextWidth(font, text), engine.TextHeight(font)), clip),
                               surface.Bounds());
  for (int32_t py = 0; py < kH; ++py)
    for (int32_t px = 0; px < kW; ++px) {
      const bool inside = px >= band.Left && px < band.Right && py >= band.Top && py < band.Bottom;
      if (!inside && pixels[py * kW + px] != kUntouched) std::abort();
    }
  return 0;
}
