// saverpack demo DIR: a small saver made by the tool itself, with pictures in both
// formats and several sizes, captions in several places, a title page and a sound.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

#include "Commands.h"
#include "Manifest.h"
#include "PictureEncoders.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  double r, g, b;
};

// t = 0 gives a, t = 1 gives b. It does not limit t; Paint clamps the finished colour.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Calls shade once a pixel, row by row from the top, and stores red, green and blue in that order.
// The cast to size_t comes first, so the product of the sizes is not reckoned in int.
RgbImage Paint(int width, int height, const std::function<Rgb(double x, double y)>& shade) {
  RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  uint8_t* out = image.rgb.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Samples the middle of the pixel, so x and y stay strictly between 0 and 1: at width 320, x
      // runs from 0.0016 to 0.9984. Tiles thus gets no column 16 and no row 12.
      const Rgb c = shade((x + 0.5) / width, (y + 0.5) / height);
      // Adding 0.5 rounds: 0.5 gives 128, and 1.0 gives 255.5, cut to 255. The clamp comes first
      // because a value beyond the byte's range must not reach the cast.
      for (double v : {c.r, c.g, c.b}) *out++ = static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
    }
  return image;
}

// A sun over a rippled sea at dawn.
Rgb Dawn(double x, double y) {
  const double horizon = 0.62;
  if (y < horizon) {
    Rgb sky = Mix({0.25, 0.12, 0.45}, {1.0, 0.55, 0.25}, y / horizon);
    // The factor 1.33 is the 4:3 shape of the picture, which makes the sun round. Distances are in
    // picture heights: the radius 0.09 is about 69 of 768 pixels, and the glow fades out at 0.35.
    const double d = std::hypot((x - 0.5) * 1.33, y - 0.5);
    if (d < 0.09) return {1.0, 0.92, 0.6};
    return Mix(sky, {1.0, 0.8, 0.45}, std::max(0.0, 0.35 - d) * 1.5);
  }
  const double depth = (y - horizon) / (1 - horizon);
  // The phase changes fastest at small depth, so the ripples crowd together near the horizon. The
  // 0.05 keeps the divisor from nearing zero there.
  const double ripple = 0.5 + 0.5 * std::sin(x * 60 + 40 / (depth + 0.05));
  return Mix(Mix({0.9, 0.5, 0.3}, {0.05, 0.1, 0.3}, depth), {1.0, 0.75, 0.5}, ripple * (1 - depth) * 0.3);
}

// Layers of hills fading into the distance.
Rgb Hills(double x, double y) {
  Rgb c = Mix({0.55, 0.75, 0.95}, {0.9, 0.95, 1.0}, y);
  const Rgb layers[] = {{0.55, 0.65, 0.75}, {0.35, 0.55, 0.45}, {0.2, 0.4, 0.25}, {0.1, 0.25, 0.12}};
  // The layers run from far to near, with ridges around 0.40, 0.53, 0.66 and 0.79 of the height; a
  // nearer hill paints over those behind it, so the order matters.
  for (int i = 0; i < 4; ++i) {
    const double ridge = 0.4 + 0.13 * i + 0.06 * std::sin(x * (5 + 3 * i) + i * 1.7) + 0.03 * std::sin(x * (17 + i * 5));
    if (y > ridge) c = layers[i];
  }
  return c;
}

// A mosaic of coloured tiles with grout lines.
Rgb Tiles(double x, double y) {
  const int tx = static_cast<int>(x * 16), ty = static_cast<int>(y * 12);
  const double fx = x * 16 - tx, fy = y * 12 - ty;
  // At 800 by 600 a tile is 50 pixels square, and 0.06 of it gives 3 pixels of grout at its left
  // and top edges.
  if (fx < 0.06 || fy < 0.06) return {0.92, 0.9, 0.85};
  const double hue = std::fmod((tx * 7 + ty * 13) % 17 / 17.0 + 0.1 * std::sin(tx + ty), 1.0);
  // The hue can fall slightly below 0, which does no harm: the cosine repeats with each whole
  // turn.
  return {0.5 + 0.45 * std::cos(2 * std::numbers::pi * hue), 0.5 + 0.45 * std::cos(2 * std::numbers::pi * (hue - 0.33)),
          0.5 + 0.45 * std::cos(2 * std::numbers::pi * (hue - 0.67))};
}

// A striped tower against an evening sky: a portrait picture.
Rgb Tower(double x, double y) {
  // The half width shrinks from 0.12 at the foot to about 0.078 at the top, y = 0.15.
  if (std::abs(x - 0.5) < 0.12 - 0.05 * (1 - y) && y > 0.15) {
    const bool stripe = static_cast<int>(y * 14) % 2 == 0;
    return stripe ? Rgb{0.85, 0.15, 0.15} : Rgb{0.95, 0.95, 0.95};
  }
  return Mix({0.1, 0.15, 0.4}, {0.95, 0.6, 0.4}, y);
}

// Concentric rings: a picture smaller than any screen.
Rgb Rings(double x, double y) {
  // The factor 0.75 is height over width at 320 by 240, so the rings are circles, about 33 pixels
  // apart.
  const double d = std::hypot(x - 0.5, (y - 0.5) * 0.75);
  const double t = 0.5 + 0.5 * std::cos(d * 60);
  return Mix({0.1, 0.3, 0.6}, {0.95, 0.85, 0.3}, t);
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Writing to a stream that did not open leaves it failed, so this test catches that case too.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A soft arpeggio that loops without a click: 16-bit mono PCM in a WAV file.
std::vector<uint8_t> MakeWave() {
  const int rate = 22050, seconds = 4;
  const double notes[] = {261.63, 329.63, 392.0, 523.25, 392.0, 329.63, 293.66, 349.23};
  // 88200 samples make eight notes of 11025, half a second each. The division must leave no
  // remainder, or n below would reach 8, past the last note.
  const int samples = rate * seconds, perNote = samples / 8;
  std::vector<uint8_t> wav;
  // Writes the low byte first, as WAV wants it, whatever the byte order of the machine.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes of the 44-byte header: 36 + 176400 = 176436.
  put(36 + samples * 2, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  put(samples * 2, 4);
  for (int i = 0; i < samples; ++i) {
    const int n = i / perNote;
    const double t = static_cast<double>(i % perNote) / rate;
    // Each note rises from silence in 0.02 seconds, then dies away.
    const double envelope = std::min(1.0, t * 50) * std::exp(-3 * t);
    const double v = envelope * 0.3 * std::sin(2 * std::numbers::pi * notes[n] * t);
    // The peak is 0.3 * 32767, about 9830, well inside 16 bits. Going through int16_t turns a
    // negative sample into its two's complement, -1 into 0xFFFF.
    put(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
  }
  return wav;
}

const char* const kManifest = R"toml(# A demo saver made by "saverpack demo". Rebuild it with:
#   saverpack build Demo.toml -o Demo
SaverName = "Demo"
BackColor = "#101828"
FitToScreen = true
IntervalSeconds = 2
Sequential = true
Transitions = [1, 4, 6, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20]
ShowTitle = true
IntroText = """
Five pictures made by saverpack itself,
with captions in several places,
twenty transitions and a looping sound.
"""
AuthorUrl = "https://example.org/savers"
AuthorCompany = "Demo Pictures Ltd."
AuthorCopyright = "Copyright © 2026 Demo Pictures Ltd."
Sound = "sounds/arpeggio.wav"

[[Pictures]]
File = "pictures/dawn.jpg"
Text = "Dawn over the sea\nfirst light"
Font = { Name = "Arial", Size = 28, Style = ["bold"], Color = "#FFE080" }
Position = "bottom-center"

[[Pictures]]
File = "pictures/hills.jpg"
Text = "Hills, layer on layer"
Font = { Name = "Arial", Size = 20, Style = ["italic"], Color = "#FFFFFF" }
Position = "top-left"

[[Pictures]]
File = "pictures/tiles.bmp"
Text = "A mosaic (BMP)"
Font = { Name = "Arial", Size = 18, Style = ["bold", "underline"], Color = "#FFFFFF" }
Position = "top-right"

[[Pictures]]
File = "pictures/tower.jpg"
Text = "The tower\nportrait format\nthree lines"
Font = { Name = "Arial", Size = 16, Color = "#FFFFFF" }
Position = "bottom-right"

[[Pictures]]
File = "pictures/rings.bmp"
Text = "Rings, placed freely"
Font = { Name = "Arial", Size = 14, Style = ["strikeout"], Color = "#80FF80" }
Position = "free"
X = 40
Y = 300
)toml";

void RunDemo(const std::string& dir) {
  const fs::path root(dir);
  fs::create_directories(root / "pictures");
  fs::create_directories(root / "sounds");
  // The file names must match those in kManifest, which LoadManifest reads below.
  WriteBytes(root / "pictures/dawn.jpg", EncodeJpeg(Paint(1024, 768, Dawn), 90));
  WriteBytes(root / "pictures/hills.jpg", EncodeJpeg(Paint(1600, 900, Hills), 90));
  WriteBytes(root / "pictures/tiles.bmp", EncodeBmp(Paint(800, 600, Tiles)));
  WriteBytes(root / "pictures/tower.jpg", EncodeJpeg(Paint(600, 900, Tower), 90));
  WriteBytes(root / "pictures/rings.bmp", EncodeBmp(Paint(320, 240, Rings)));
  WriteBytes(root / "sounds/arpeggio.wav", MakeWave());
  // The unnamed stream closes at the end of this statement, so the manifest is complete on disk
  // before LoadManifest opens it.
  std::ofstream(root / "Demo.toml") << kManifest;
  const SaverSource source = LoadManifest((root / "Demo.toml").string(), nullptr);
  WriteSaverFiles(source, (root / "Demo").string());
  std::printf("demo saver written to %s (Demo.epc, Demo.epi, Demo.wav; manifest Demo.toml)\n", root.string().c_str());
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  // The parser fills this string after the function has returned; the callback's copy of the
  // pointer keeps it alive.
  auto dir = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("demo", "Create a small demo saver (pictures, captions, title page, sound) in DIR");
  cmd->add_option("DIR", *dir, "Folder to create the demo saver in")->required();
  cmd->callback([dir] { RunDemo(*dir); });
}
