// Composing one slide from a 24-megapixel JPEG for a 1920x1080 screen with fitting on:
// decode at the scale the engine chooses, fit, caption, scale into the stage, copy to the
// window (no effect enabled). Beside it, in the same run: djpeg decoding the same picture
// at the same scale. Goal: within 1.2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "PhotoFixture.h"
#include "RatioReporter.h"
#include "data/CaUnpack.h"
#include "engine/CbScreenSaver.h"
#include "graphics/JpegDecoder.h"
#include "headless/Headless.h"
#include "interfaces/TextEngine.h"

namespace {

constexpr int32_t kScreenW = 1920, kScreenH = 1080;

// The engine over the benchmark's pack, with one captioned picture shown again and again.
class PackSaver : public TCbScreenSaver {
 public:
  PackSaver(TCanvas* canvas, const TSaverSettings& s, TCaUnpackImages& pack)
      : TCbScreenSaver(canvas, Rect(0, 0, kScreenW, kScreenH), s, false), pack_(pack) {}

 protected:
  TGraphic* GetGraphic(int32_t n) override { return pack_.GetImage(n); }
  std::string GetSoundFileName() override { return {}; }

 private:
  TCaUnpackImages& pack_;
};

TSaverSettings OnePictureFitted() {
  TSaverSettings s = ZeroSettings();
  s.ImageCount = 1;
  s.Sequential = 1;
  s.FitToScreen = 1;
  s.IntervalSeconds = 1;
  SetFixedText(s.Captions[0].Text, "A caption over the picture\r\nin two lines");
  SetFixedText(s.Captions[0].Font.Name, "Arial");
  s.Captions[0].Font.Size = 24;
  s.Captions[0].Font.Color = 0xFFFFFF;
  s.Captions[0].Position = 4;
  return s;
}

// The DCT scale the engine's fit leads to: the picture is fitted by height or by width.
int EngineScale() {
  std::ifstream in(TheFiles().jpeg, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const JpegHeader header = ReadJpegHeader(bytes);
  const bool byHeight = int64_t{kScreenW} * header.Height >= int64_t{kScreenH} * header.Width;
  const int32_t w = byHeight ? kScreenH * header.Width / header.Height : kScreenW;
  const int32_t h = byHeight ? kScreenH : kScreenW * header.Height / header.Width;
  return JpegScaleFor(header, w, h);
}

void Compose(benchmark::State& state) {
  HeadlessSession session(kScreenW, kScreenH, &PlatformTextEngine());
  TCaUnpackImages pack;
  pack.Open(TheFiles().pack);
  TBitmap window;
  window.SetSize(kScreenW, kScreenH);
  auto saver = std::make_unique<PackSaver>(&window.Canvas(), OnePictureFitted(), pack);
  saver->Start();
  session.timers.FireEnabled();  // the first slide takes the memory that later ones reuse
  for (auto _ : state) {
    session.timers.FireEnabled();
    if (saver->Halted()) state.SkipWithError(saver->HaltReason().c_str());
  }
  TCbScreenSaver::Stop(std::move(saver));
}

void Djpeg(benchmark::State& state) {
  RunDjpeg(state, {"-scale", "1/" + std::to_string(EngineScale()), "-outfile", "/dev/null", TheFiles().jpeg});
}

}  // namespace

BENCHMARK(Compose)->Name("slide/compose")->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5);
BENCHMARK(Djpeg)->Name("slide/djpeg")->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("JPEG %dx%d into a %dx%d screen, decoded at 1/%d\n", kWidth, kHeight, kScreenW, kScreenH, EngineScale());
  RatioReporter reporter("compose", "djpeg");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = reporter.PrintRatios([](const std::string&) { return 1.2; });
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
