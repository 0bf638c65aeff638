// Each of the twenty effects from a full-screen picture onto a bitmap's canvas, beside
// the memory floor: the same rectangles copied row by row with memcpy, nothing else.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "graphics/Bitmap.h"
#include "transitions/CcTransition.h"

namespace {

constexpr int kRepetitions = 5;

// Indexed by effect number minus one, so the order must follow the numbers given to Execute: 9 is
// WipeLeft, at index 8.
const char* const kEffectNames[] = {
    "SlideLeft",   "SlideRight",   "SlideUp",     "SlideDown",   "BiasLeftUp", "BiasLeftDown", "BiasRightUp",
    "BiasRightDown", "WipeLeft",   "WipeRight",   "WipeUp",      "WipeDown",   "ZoomIn",       "ZoomOut",
    "WindowOpen",  "WindowClose",  "RandomHoriz", "RandomVerti", "BlindHoriz", "BlindVerti"};

// The new picture and the screen it goes onto.
struct Scene {
  TBitmap picture, screen;

  Scene(int32_t width, int32_t height) {
    picture.SetSize(width, height);
    const PixelSurface& s = picture.Surface();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) s.Row(y)[x] = MakePixel(uint8_t(x), uint8_t(y), uint8_t(x ^ y));
    screen.SetSize(width, height);
  }
};

// Keeps one scene for widths up to 1920 and one for larger ones, each built at its first use. The
// size counts only then: a later call with another size in the same range gets the scene already
// there, so each range must serve a single size.
Scene& SceneOf(int32_t width, int32_t height) {
  static std::unique_ptr<Scene> full, ultra;
  std::unique_ptr<Scene>& scene = width > 1920 ? ultra : full;
  if (!scene) scene = std::make_unique<Scene>(width, height);
  return *scene;
}

class Recorder : public CanvasObserver {
 public:
  std::vector<TRect> changes;
  void CanvasChanged(const TRect& changed) override { changes.push_back(changed); }
};

void PlayEffect(benchmark::State& state, int32_t number, int32_t width, int32_t height) {
  Scene& scene = SceneOf(width, height);
  TCcTransition transition;
  for (auto _ : state) {
    transition.Execute(&scene.picture, &scene.screen.Canvas(), number);
    benchmark::ClobberMemory();
  }
}

// Plays the effect once, untimed, to record the rectangles it reports, then times the copying of
// just those in the same order. Areas reported more than once are copied more than once, so the
// floor bears the same overdraw as the effect.
void CopyFloor(benchmark::State& state, int32_t number, int32_t width, int32_t height) {
  Scene& scene = SceneOf(width, height);
  Recorder recorder;
  scene.screen.Canvas().SetObserver(&recorder);
  TCcTransition().Execute(&scene.picture, &scene.screen.Canvas(), number);
  // The recorder is a local object while the canvas belongs to a scene that outlives this call;
  // left attached, it would be called after its end by later drawing.
  scene.screen.Canvas().SetObserver(nullptr);
  const PixelSurface& from = scene.picture.Surface();
  const PixelSurface& to = scene.screen.Surface();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const TRect& r : recorder.changes) {
      if (r.IsEmpty()) continue;
      const size_t rowBytes = static_cast<size_t>(r.Width()) * sizeof(Pixel);
      for (int32_t y = r.Top; y < r.Bottom; ++y) std::memcpy(to.Row(y) + r.Left, from.Row(y) + r.Left, rowBytes);
    }
    benchmark::ClobberMemory();
  }
  // Counted once after the timed loop, so the figure is for one pass whatever the number of
  // iterations.
  for (const TRect& r : recorder.changes)
    if (!r.IsEmpty()) bytes += int64_t{r.Width()} * r.Height() * int64_t{sizeof(Pixel)};
  state.counters["MB_painted"] = static_cast<double>(bytes) / 1e6;
}

void RegisterEffects() {
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (int32_t number = 1; number <= 20; ++number) {
      // The key has a slash of its own, as in 9.WipeLeft/1920x1080; the reporter cuts at the last
      // one, which leaves the two sizes as separate cases.
      const std::string key = std::to_string(number) + "." + kEffectNames[number - 1] + "/" + std::to_string(width) +
                              "x" + std::to_string(height);
      benchmark::RegisterBenchmark((key + "/effect").c_str(), PlayEffect, number, width, height)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      benchmark::RegisterBenchmark((key + "/floor").c_str(), CopyFloor, number, width, height)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterEffects();
  RatioReporter reporter("effect", "floor");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = reporter.PrintRatios([](const std::string&) { return 1.3; });
  std::printf("%d effect(s) above the 1.3x goal\n", missed);
  benchmark::Shutdown();
  return 0;
}
