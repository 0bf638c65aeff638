// The picture the JPEG benchmarks decode: a 24-megapixel photograph-like JPEG, alone and
// in a one-picture pack, and djpeg run on it as the peer.
#pragma once

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kWidth = 6000, kHeight = 4000, kQuality = 90;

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
