// A long show on the headless backend: ten thousand ticks at the shortest interval, every
// effect, pictures of both kinds, captions and the title page. Resident memory must stay
// flat; the sanitizer build checks for leaks at exit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "FakeText.h"
#include "PictureEncoders.h"
#include "SaverSource.h"
#include "TempDir.h"
#include "engine/CaScreenSaverMain.h"
#include "headless/Headless.h"
#include "rtl/CommandLine.h"
#include "rtl/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check sits in an #if of its own because a compiler without __has_feature could not parse the
// call in a combined condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace {

// Returns -1 where the status file or its VmRSS line is absent.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  // Skipping the six characters of the label leaves blanks, a number and a unit; stol passes over
  // the blanks and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

RgbImage Gradient(int w, int h) {
  RgbImage image{w, h, {}};
  // Dividing by the full width keeps red below 255: at x = 399 of 400 it is 254. Blue wraps at 256
  // instead, giving diagonal bands.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.rgb.insert(image.rgb.end(), {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) % 256)});
  return image;
}

}  // namespace

TEST(Soak, TenThousandTicksKeepMemoryFlat) {
  TempDir dir;
  SaverSource source;
  TSaverSettings& s = source.settings;
  s.ImageCount = 3;
  s.ShowTitle = 1;
  s.IntervalSeconds = 0;  // 1 ms
  std::memset(s.Transitions, 1, sizeof s.Transitions);
  SetFixedText(s.SaverName, "Soak");
  SetFixedText(s.IntroText, "a\r\nb");
  for (int i = 0; i < 3; ++i) {
    SetFixedText(s.Captions[i].Text, "caption\r\nline two");
    s.Captions[i].Position = i * 2;
  }
  source.pictures = {{"a", EncodeJpeg(Gradient(400, 300), 85), ".jpg", {}},
                     {"b", EncodeBmp(Gradient(200, 260)), ".bmp", {}},
                     {"c", EncodeJpeg(Gradient(900, 500), 85), ".jpeg", {}}};
  const std::string exe = dir.Write("Soak.scr", {0});
  WriteSaverFiles(source, ChangeFileExt(exe, ""));
  SetCommandLine({exe, "/s"});

  FakeText text;
  HeadlessSession session(320, 240, &text);
  TBitmap window;
  window.SetSize(320, 240);
  std::unique_ptr<TCbScreenSaver> saver = std::make_unique<TCaScreenSaverMain>(&window.Canvas(), Rect(0, 0, 320, 240), false);
  saver->Start();
  EXPECT_EQ(saver->IntervalMs(), 1);

  long first = 0;
  for (int tick = 1; tick <= 10000; ++tick) {
    // The fake keeps a record of calls, which would otherwise grow with each tick and pass for a
    // leak.
    text.Calls.clear();
    ASSERT_EQ(session.timers.FireEnabled(), 1) << "tick " << tick << ": " << saver->HaltReason();
    // The baseline waits until start-up allocations have settled. Over the 9000 ticks left, the
    // 1024 KiB limit allows about 116 bytes a tick.
    if (tick == 1000) first = ResidentKiB();
  }
  const long last = ResidentKiB();
  std::printf("resident memory at tick 1000: %ld KiB, at tick 10000: %ld KiB\n", first, last);
  // AddressSanitizer holds freed blocks back in quarantine, so resident memory can grow there
  // without a leak.
  if (!kSanitized) {
    EXPECT_LT(last - first, 1024) << "resident memory grew";
  }

  // The saver is handed over while the canvas and session it uses still exist.
  TCbScreenSaver::Stop(std::move(saver));
  SetCommandLine({});
}
