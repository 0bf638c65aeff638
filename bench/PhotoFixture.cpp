/*
 * Synthesizes a photograph-like picture, encodes it as a JPEG and writes it to a temporary folder,
 * both alone and inside a pack, so that two decoders can be timed on the same bytes. The files
 * come into being at the first call of TheFiles and go when the process exits normally. RunDjpeg
 * starts the peer as a child process once per iteration and hands its processor time to the ratio
 * table through a counter.
 */
#include "PhotoFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "SaverSource.h"

extern char** environ;

// Smooth colour fields of several wavelengths with fine grain on top, so that the
// encoder meets both flat areas and detail, as in a photograph.
PhotoSynthesizer::PhotoSynthesizer() : fields_(size_t(kWidth) * kHeight * 3) {
  int16_t* f = fields_.data();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = x / double(kWidth), v = y / double(kHeight);
      const double base[3] = {
          120 + 90 * std::sin(3.1 * u + 1.7 * v) + 25 * std::sin(40 * u * v),
          110 + 80 * std::cos(2.3 * v - 1.1 * u) + 20 * std::sin(55 * v + 9 * u),
          100 + 70 * std::sin(4.2 * (u - v)) + 30 * std::cos(70 * u)};
      for (const double b : base) *f++ = int16_t(b);
    }
  }
}

RgbImage PhotoSynthesizer::Photo(uint32_t grainSeed) const {
  RgbImage image{kWidth, kHeight, std::vector<uint8_t>(fields_.size())};
  uint32_t noise = grainSeed;
  for (size_t i = 0; i < fields_.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    // The top four bits give 0..15, so the grain is -8..7; a field of 3 with grain -8 comes to -5
    // and is stored as 0.
    const int value = fields_[i] + int(noise >> 28) - 8;
    image.rgb[i] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return image;
}

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

Files::Files() {
  dir = std::filesystem::temp_directory_path() / ("jpeg-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> bytes = EncodeJpeg(PhotoSynthesizer().Photo(), kQuality);
  jpegBytes = bytes.size();
  jpeg = (dir / "photo.jpg").string();
  pack = (dir / "photo.epi").string();
  WriteBytes(jpeg, bytes);
  // The bytes are given away here, so their size and the plain file have to be taken before.
  WriteBytes(pack, BuildPackBytes({{jpeg, std::move(bytes), ".jpg", {}}}));
}

Files::~Files() { std::filesystem::remove_all(dir); }

Files& TheFiles() {
  static Files files;
  return files;
}

namespace {

double CpuMs(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

}  // namespace

void RunDjpeg(benchmark::State& state, std::vector<std::string> args) {
  args.insert(args.begin(), "djpeg");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the last spawn.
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
    // Reaps this very child and returns its usage alone, with the cost of starting djpeg included.
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
    childCpuMs += CpuMs(usage.ru_utime) + CpuMs(usage.ru_stime);
  }
  posix_spawn_file_actions_destroy(&quiet);
  // The library divides the sum by the iterations: 2500 ms over 10 of them shows as 250.
  state.counters[kChildCpuCounter] = benchmark::Counter(childCpuMs, benchmark::Counter::kAvgIterations);
}

