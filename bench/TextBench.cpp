// Text drawing with warm caches against the same work by a freshly started engine,
// which has to look the face up, open it and render every glyph first.
#include <benchmark/benchmark.h>

#include <vector>

#include "freetype/FreeTypeTextEngine.h"

namespace {

constexpr const char* kCaption = "Sunset over the harbour, summer 2003 \x96 caf\xE9 terrace";

TFont CaptionFont() {
  TFont f;
  f.Name = "Arial";
  f.Size = 12;
  f.Style = fsBold;
  f.Color = clWhite;
  return f;
}

struct Stage {
  std::vector<Pixel> pixels = std::vector<Pixel>(1024 * 64);
  PixelSurface surface{pixels.data(), 1024, 64, 1024};
};

void BM_TextOutWarm(benchmark::State& state) {
  Stage stage;
  TextEngine& engine = PlatformTextEngine();
  for (auto _ : state) engine.TextOut(stage.surface, stage.surface.Bounds(), 16, 8, kCaption, CaptionFont(), clBlack);
  benchmark::DoNotOptimize(stage.pixels.data());
}
BENCHMARK(BM_TextOutWarm);

void BM_TextWidthWarm(benchmark::State& state) {
  TextEngine& engine = PlatformTextEngine();
  for (auto _ : state) benchmark::DoNotOptimize(engine.TextWidth(CaptionFont(), kCaption));
}
BENCHMARK(BM_TextWidthWarm);

void BM_TextOutFreshEngine(benchmark::State& state) {
  Stage stage;
  for (auto _ : state) {
    FreeTypeTextEngine engine;
    engine.TextOut(stage.surface, stage.surface.Bounds(), 16, 8, kCaption, CaptionFont(), clBlack);
  }
  benchmark::DoNotOptimize(stage.pixels.data());
}
BENCHMARK(BM_TextOutFreshEngine)->Unit(benchmark::kMillisecond);

}  // namespace
