// Decoding a 24-megapixel photograph-like JPEG out of a pack, against djpeg on the same
// file in the same run. Prints the ratio ours/djpeg at full size and at 1/4.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "data/CaUnpack.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kQuality = 90;

// Smooth colour fields of several wavelengths with fine grain on top, so that the
// encoder meets both flat areas and detail, as in a photograph.
std::vector<uint8_t> SynthesizePhoto() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t noise = 12345;
  uint8_t* p = rgb.data();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = x / double(kWidth), v = y / double(kHeight);
      const double base[3] = {
          120 + 90 * std::sin(3.1 * u + 1.7 * v) + 25 * std::sin(40 * u * v),
          110 + 80 * std::cos(2.3 * v - 1.1 * u) + 20 * std::sin(55 * v + 9 * u),
          100 + 70 * std::sin(4.2 * (u - v)) + 30 * std::cos(70 * u)};
      for (const double b : base) {
        noise = noise * 1664525u + 1013904223u;
        const int value = int(b) + int(noise >> 28) - 8;
        *p++ = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& rgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> jpeg(out, out + outSize);
  jpeg_destroy_compress(&info);
  std::free(out);
  return jpeg;
}

template <typename T>
void WriteRaw(std::ofstream& out, const T& value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void WriteJpeg(const std::string& path, const std::vector<uint8_t>& jpeg) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
}

// The signature, the picture at offset 15, a one-entry index and its length.
void WritePack(const std::string& path, const std::vector<uint8_t>& jpeg) {
  std::ofstream out(path, std::ios::binary);
  out.write(PackSignature, kPackSignatureLength);
  out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  WriteRaw(out, uint8_t{0});  // Reserved
  WriteRaw(out, TPackEntry{kPackSignatureLength, int32_t(jpeg.size()), {'.', 'j', 'p', 'g', 0}});
  WriteRaw(out, int32_t{1 + sizeof(TPackEntry)});
}

struct Files {
  std::filesystem::path dir;
  std::string jpeg, pack;
  size_t jpegBytes = 0;

  Files() {
    dir = std::filesystem::temp_directory_path() / ("jpeg-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> bytes = Compress(SynthesizePhoto());
    jpegBytes = bytes.size();
    jpeg = (dir / "photo.jpg").string();
    pack = (dir / "photo.epi").string();
    WriteJpeg(jpeg, bytes);
    WritePack(pack, bytes);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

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

double CpuMs(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// djpeg's own processor time per run, which the benchmark's CPU column cannot see.
constexpr char kChildCpu[] = "djpeg_cpu_ms";

void RunDjpeg(benchmark::State& state, std::vector<std::string> args) {
  args.insert(args.begin(), "djpeg");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  double childCpuMs = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", &quiet, nullptr, argv.data(), environ) != 0) throw std::runtime_error("djpeg not found");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
    childCpuMs += CpuMs(usage.ru_utime) + CpuMs(usage.ru_stime);
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.counters[kChildCpu] = benchmark::Counter(childCpuMs, benchmark::Counter::kAvgIterations);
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
SAVER_JPEG_BENCH(OursFull);
SAVER_JPEG_BENCH(DjpegFull);
SAVER_JPEG_BENCH(OursQuarter);
SAVER_JPEG_BENCH(DjpegQuarter);
SAVER_JPEG_BENCH(DecodeFromPackFreshMemory);
SAVER_JPEG_BENCH(DjpegStartOnly);

// Shows the usual table and keeps every run's wall and processor time per iteration.
// The processor times tell the two decoders apart even when other work slows the wall clock.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto child = run.counters.find(kChildCpu);
      Times& t = times_[run.run_name.function_name];
      t.wall.push_back(run.GetAdjustedRealTime());
      t.cpu.push_back(child != run.counters.end() ? child->second.value : run.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* label, const std::string& ours, const std::string& peer) {
    const Times &a = times_[ours], &b = times_[peer];
    if (a.wall.empty() || b.wall.empty()) return;
    std::printf("ours/djpeg %s: wall %.2fx fastest (%.1f vs %.1f ms), %.2fx median (%.1f vs %.1f ms); "
                "processor %.2fx median (%.1f vs %.1f ms); goal <= 1.10x\n",
                label, Fastest(a.wall) / Fastest(b.wall), Fastest(a.wall), Fastest(b.wall),
                Median(a.wall) / Median(b.wall), Median(a.wall), Median(b.wall), Median(a.cpu) / Median(b.cpu),
                Median(a.cpu), Median(b.cpu));
  }

 private:
  struct Times {
    std::vector<double> wall, cpu;
  };
  static double Fastest(const std::vector<double>& t) { return *std::min_element(t.begin(), t.end()); }
  static double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("JPEG %dx%d, quality %d, %.1f MB\n", kWidth, kHeight, kQuality, double(TheFiles().jpegBytes) / 1e6);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("full size", "OursFull", "DjpegFull");
  reporter.PrintRatio("1/4", "OursQuarter", "DjpegQuarter");
  benchmark::Shutdown();
  return 0;
}
