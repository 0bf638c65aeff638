// Writes the inputs of the whole-process benchmarks (bench/run-startup-bench) into a folder:
// photo-01.jpg .. photo-NN.jpg, 24-megapixel photograph-like JPEGs, and two savers made
// of them, One (the first picture) and Show (all of them). Both show their pictures in
// order, fitted to the screen, without captions, title page or effects.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PhotoFixture.h"
#include "SaverSource.h"

namespace {

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

SaverSource FittedInOrder(const std::vector<StoredPicture>& pictures) {
  SaverSource source;
  TSaverSettings& s = source.settings;
  SetFixedText(s.SaverName, "Startup");
  s.ImageCount = static_cast<uint8_t>(pictures.size());
  s.Sequential = 1;
  s.FitToScreen = 1;
  s.IntervalSeconds = 1;
  source.pictures = pictures;
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR PICTURES\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int count = std::atoi(argv[2]);
  if (count < 1 || count > 255) {
    std::fprintf(stderr, "PICTURES must be 1..255\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(dir);
    const PhotoSynthesizer synthesizer;
    std::vector<StoredPicture> pictures;
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo-%02d.jpg", i);
      std::vector<uint8_t> bytes = EncodeJpeg(synthesizer.Photo(12345u + static_cast<uint32_t>(i) - 1), kQuality);
      WriteBytes(dir / name, bytes);
      pictures.push_back({(dir / name).string(), std::move(bytes), ".jpg", {}});
    }
    WriteSaverFiles(FittedInOrder({pictures.front()}), (dir / "One").string());
    WriteSaverFiles(FittedInOrder(pictures), (dir / "Show").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
