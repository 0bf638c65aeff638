// Scaling a full-screen frame into the stage (one pixel larger) and into a preview,
// beside a plain memcpy of the destination's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "graphics/Stretch.h"

namespace {

constexpr int kRepetitions = 5;

// Owns the pixels that its surface points to. The memory must be declared before the surface,
// which takes its address during construction; a copied Pixels would still have a surface leading
// into the original's memory.
struct Pixels {
  std::vector<Pixel> memory;
  PixelSurface surface;

  Pixels(int32_t width, int32_t height)
      : memory(static_cast<size_t>(width) * static_cast<size_t>(height)), surface{memory.data(), width, height, width} {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) surface.Row(y)[x] = MakePixel(uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y));
  }
};

const Pixels& Frame() {
  static const Pixels frame(1920, 1080);
  return frame;
}

void Stretch(benchmark::State& state, int32_t width, int32_t height) {
  Pixels target(width, height);
  for (auto _ : state) {
    StretchPixels(Frame().surface, target.surface, target.surface.Bounds(), target.surface.Bounds());
    // Makes the compiler treat the written pixels as read, so that no pass is dropped as having no
    // effect.
    benchmark::ClobberMemory();
  }
}

// The size is the target's, not the frame's: for 160x120 it copies 19,200 pixels, while the
// stretch beside it starts from a frame of 2,073,600.
void CopyDestinationBytes(benchmark::State& state, int32_t width, int32_t height) {
  const Pixels source(width, height);
  Pixels target(width, height);
  for (auto _ : state) {
    std::memcpy(target.memory.data(), source.memory.data(), target.memory.size() * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
}

const char* const kStageCase = "1920x1080->1921x1081";

void RegisterStretches() {
  struct Case {
    const char* name;
    int32_t width, height;
  };
  for (const Case& c : {Case{kStageCase, 1921, 1081}, Case{"1920x1080->160x120", 160, 120},
                        Case{"1920x1080->1920x1080", 1920, 1080}, Case{"1920x1080->2560x1440", 2560, 1440}}) {
    // The reporter splits at the last slash, so both names must share the part before it to meet
    // in one row.
    benchmark::RegisterBenchmark((std::string(c.name) + "/stretch").c_str(), Stretch, c.width, c.height)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark((std::string(c.name) + "/memcpy").c_str(), CopyDestinationBytes, c.width, c.height)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterStretches();
  RatioReporter reporter("stretch", "memcpy");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The key is compared by content, and only the stage case has a goal; 0.0 keeps the others out
  // of the missed count.
  const int missed = reporter.PrintRatios([](const std::string& key) { return key == kStageCase ? 2.0 : 0.0; });
  std::printf("%d case(s) above their goal\n", missed);
  benchmark::Shutdown();
  return 0;
}
