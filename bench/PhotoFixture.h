// The picture the JPEG benchmarks decode: a 24-megapixel photograph-like JPEG, alone and
// in a one-picture pack, and djpeg run on it as the peer.
#pragma once

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PictureEncoders.h"

inline constexpr int kWidth = 6000, kHeight = 4000, kQuality = 90;

// Photograph-like kWidth x kHeight pictures: the smooth colour fields are computed once,
// and each picture lays its own fine grain over them.
class PhotoSynthesizer {
 public:
  PhotoSynthesizer();
  RgbImage Photo(uint32_t grainSeed = 12345) const;

 private:
  std::vector<int16_t> fields_;  // red, green, blue per pixel, before the grain
};

struct Files {
  std::filesystem::path dir;
  std::string jpeg, pack;
  size_t jpegBytes = 0;

  Files();
  ~Files();
};

// Made once per run, removed at exit.
Files& TheFiles();

// Runs djpeg with args once per iteration and records its own processor time, which
// the benchmark's CPU column cannot see, in the counter kChildCpuCounter.
void RunDjpeg(benchmark::State& state, std::vector<std::string> args);
