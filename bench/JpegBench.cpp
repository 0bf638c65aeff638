// Decoding a 24-megapixel photograph-like JPEG out of a pack, against djpeg on the same
// file in the same run. Prints the ratio ours/djpeg at full size and at 1/4.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "PhotoFixture.h"
#include "data/CaUnpack.h"

namespace {

// The picture object keeps its pixel memory from one load to the next; one untimed decode
// takes it, so that the loop measures decoding (DecodeFromPackFreshMemory measures both).
void DecodeFromPack(benchmark::State& state, int scale) {
  TCaUnpackImages reader;
  reader.Open(TheFiles().pack);
  dynamic_cast<TJPEGImage&>(*reader.GetImage(0)).Decoded(scale);
  for (auto _ : state) {
    auto& jpeg = dynamic_cast<TJPEGImage&>(*reader.GetImage(0));
    benchmark::DoNotOptimize(jpeg.Decoded(scale).Surface().Row(0)[0]);
  }
  state.counters["MB"] = double(TheFiles().jpegBytes) / 1e6;
}

// A fresh picture object each time, so that the pixel memory is taken anew.
void DecodeFromPackFreshMemory(benchmark::State& state) {
  TCaUnpackImages reader;
  reader.Open(TheFiles().pack);
  TMemoryStream stream;
  stream.LoadFromFile(TheFiles().pack);
  for (auto _ : state) {
    stream.SetPosition(kPackSignatureLength);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    benchmark::DoNotOptimize(jpeg.Decoded(1).Surface().Row(0)[0]);
  }
}

void OursFull(benchmark::State& state) { DecodeFromPack(state, 1); }
void OursQuarter(benchmark::State& state) { DecodeFromPack(state, 4); }
void DjpegFull(benchmark::State& state) { RunDjpeg(state, {"-outfile", "/dev/null", TheFiles().jpeg}); }
void DjpegQuarter(benchmark::State& state) { RunDjpeg(state, {"-scale", "1/4", "-outfile", "/dev/null", TheFiles().jpeg}); }
// What starting djpeg costs without decoding anything: part of every djpeg figure.
void DjpegStartOnly(benchmark::State& state) { RunDjpeg(state, {"-outfile", "/dev/null", "-version"}); }

// Other work on the machine slows single runs, so each benchmark runs several times and
// the ratios use the fastest and the median run of each side.
#define SAVER_JPEG_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(5)
SAVER_JPEG_BENCH(OursFull)->Name("full/ours");
SAVER_JPEG_BENCH(DjpegFull)->Name("full/djpeg");
SAVER_JPEG_BENCH(OursQuarter)->Name("quarter/ours");
SAVER_JPEG_BENCH(DjpegQuarter)->Name("quarter/djpeg");
SAVER_JPEG_BENCH(DecodeFromPackFreshMemory);
SAVER_JPEG_BENCH(DjpegStartOnly);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("JPEG %dx%d, quality %d, %.1f MB\n", kWidth, kHeight, kQuality, double(TheFiles().jpegBytes) / 1e6);
  RatioReporter reporter("ours", "djpeg");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = reporter.PrintRatios([](const std::string&) { return 1.1; });
  benchmark::Shutdown();
  return missed == 0 ? 0 : 1;
}
