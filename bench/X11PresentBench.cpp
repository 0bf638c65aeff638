// Presenting on X11, on the display that DISPLAY names (bench/run-x11-bench starts an
// Xvfb of 1920x1080 for it). Two measurements:
//  - one drawing step sent to the window as the saver window sends it, beside the bare
//    XShmPutImage + XSync of the same rectangle, and beside pushing the whole frame;
//  - how long each of the twenty effects lasts on the screen at 1920x1080, unpaced.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "RatioReporter.h"
#include "X11Backing.h"
#include "X11Connection.h"
#include "graphics/Bitmap.h"
#include "transitions/CcTransition.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
// A step of Wipe Left: one hundredth of the width, the whole height.
const TRect kStep = Bounds(kWidth - 20, 0, 20, kHeight);
const TRect kFrame = Bounds(0, 0, kWidth, kHeight);

const char* const kEffectNames[] = {
    "SlideLeft", "SlideRight", "SlideUp",  "SlideDown",  "BiasLeftUp",  "BiasLeftDown", "BiasRightUp",
    "BiasRightDown", "WipeLeft", "WipeRight", "WipeUp",  "WipeDown",    "ZoomIn",       "ZoomOut",
    "WindowOpen", "WindowClose", "RandomHoriz", "RandomVerti", "BlindHoriz", "BlindVerti"};

// A mapped window of the benchmark's size and our backing store for it.
struct Screen1080 {
  X11Connection connection;
  Window window;
  GC gc;
  X11Backing backing{connection, kWidth, kHeight};

  Screen1080()
      : window(XCreateSimpleWindow(connection.display(), connection.root(), 0, 0, kWidth, kHeight, 0, 0, 0)),
        gc(XCreateGC(connection.display(), window, 0, nullptr)) {
    XMapWindow(connection.display(), window);
    XSync(connection.display(), False);
  }
};

Screen1080& TheScreen() {
  static Screen1080 screen;
  return screen;
}

// The bare peer: a shared-memory image of the frame, put and synchronised.
struct BareShm {
  XShmSegmentInfo info{};
  XImage* image;

  explicit BareShm(X11Connection& c) {
    image = XShmCreateImage(c.display(), c.visual(), c.depth(), ZPixmap, nullptr, &info, kWidth, kHeight);
    info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = True;
    XShmAttach(c.display(), &info);
    XSync(c.display(), False);
    shmctl(info.shmid, IPC_RMID, nullptr);
  }
};

void OursStep(benchmark::State& state, TRect rect) {
  Screen1080& s = TheScreen();
  for (auto _ : state) s.backing.Push(s.window, s.gc, rect);
}

void BareStep(benchmark::State& state, TRect rect) {
  Screen1080& s = TheScreen();
  static BareShm bare(s.connection);
  Display* d = s.connection.display();
  for (auto _ : state) {
    XShmPutImage(d, s.window, s.gc, bare.image, rect.Left, rect.Top, rect.Left, rect.Top, rect.Width(), rect.Height(),
                 False);
    XSync(d, False);
  }
}

// Every drawing step of the effect reaches the window before the next one is drawn.
class Presenter : public CanvasObserver {
 public:
  explicit Presenter(Screen1080& s) : s_(s) {}
  void CanvasChanged(const TRect& changed) override { s_.backing.Push(s_.window, s_.gc, changed); }

 private:
  Screen1080& s_;
};

void EffectOnScreen(benchmark::State& state, int32_t number) {
  Screen1080& s = TheScreen();
  static std::unique_ptr<TBitmap> picture;
  if (!picture) {
    picture = std::make_unique<TBitmap>();
    picture->SetSize(kWidth + 1, kHeight + 1);
    const PixelSurface& p = picture->Surface();
    for (int32_t y = 0; y < p.Height; ++y)
      for (int32_t x = 0; x < p.Width; ++x) p.Row(y)[x] = MakePixel(uint8_t(x), uint8_t(y), uint8_t(x ^ y));
  }
  TCanvas canvas(s.backing.surface());
  Presenter presenter(s);
  canvas.SetObserver(&presenter);
  TCcTransition transition;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) transition.Execute(picture.get(), &canvas, number);
  const std::chrono::duration<double, std::milli> each = (std::chrono::steady_clock::now() - start) / state.iterations();
  // How many refreshes of a 60 Hz display the effect lasts.
  state.counters["refreshes_60Hz"] = each.count() / (1000.0 / 60);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("presenting through %s\n", TheScreen().backing.sharedMemory() ? "MIT-SHM" : "XPutImage");
  const std::string step = "step 20x1080";
  benchmark::RegisterBenchmark((step + " vs bare put+sync/ours").c_str(), OursStep, kStep)->UseRealTime()->Repetitions(5);
  benchmark::RegisterBenchmark((step + " vs bare put+sync/peer").c_str(), BareStep, kStep)->UseRealTime()->Repetitions(5);
  benchmark::RegisterBenchmark((step + " vs full frame/ours").c_str(), OursStep, kStep)->UseRealTime()->Repetitions(5);
  benchmark::RegisterBenchmark((step + " vs full frame/peer").c_str(), OursStep, kFrame)->UseRealTime()->Repetitions(5);
  for (int32_t n = 1; n <= 20; ++n)
    benchmark::RegisterBenchmark((std::to_string(n) + "." + kEffectNames[n - 1] + " on screen").c_str(), EffectOnScreen, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  RatioReporter reporter("ours", "peer", RatioReporter::Time::WallClock);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int missed = reporter.PrintRatios([](const std::string& key) { return key.find("bare") != std::string::npos ? 1.3 : 0; });
  std::printf("%d case(s) above their goal\n", missed);
  benchmark::Shutdown();
  return 0;
}
