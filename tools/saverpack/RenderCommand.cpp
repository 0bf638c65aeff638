// saverpack render SAVER: runs a saver's real slideshow on the headless backend and
// reports, and optionally draws, every tick.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Commands.h"
#include "PngWriter.h"
#include "engine/CaScreenSaverMain.h"
#include "headless/Headless.h"
#include "rtl/CommandLine.h"

namespace fs = std::filesystem;

namespace {

struct Size {
  int32_t width = 0, height = 0;
};

// The sizes stay text until RunRender parses them. An empty window means the size of the screen,
// and an empty outDir means that no PNG is written.
struct RenderOptions {
  std::string saver;
  std::string screen = "1024x768";
  std::string window;
  bool preview = false;
  int ticks = 10;
  std::string outDir;
  bool everyStep = false;
};

// Returns sides from 1 to 16384 and throws for anything else, naming the option through what.
Size ParseSize(const std::string& text, const char* what) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to catch trailing text: "800x600" converts three items and
  // passes, "800x600p" converts four and "800x" two, and both are refused.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0 ||
      w > 16384 || h > 16384)
    throw std::runtime_error(std::string(what) + ": expected WIDTHxHEIGHT, e.g. 1024x768, got \"" + text + "\"");
  return {w, h};
}

// A pattern with one number ignores b. The numbers are padded, not cut: 7 gives tick-007.png and
// 1000 gives tick-1000.png. A result over 63 characters would be truncated.
std::string Numbered(const char* pattern, int a, int b = 0) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, a, b);
  return name;
}

// Writes the window after each drawing operation of the tick that runs.
class StepRecorder : public CanvasObserver {
 public:
  // Keeps a reference to the bitmap, which must outlive the recorder; the folder is the recorder's
  // own copy.
  StepRecorder(const TBitmap& window, fs::path dir) : window_(window), dir_(std::move(dir)) {}
  // Must be called before the tick draws, or its files would carry the previous tick's number and
  // continue its step count.
  void BeginTick(int tick) {
    tick_ = tick;
    step_ = 0;
  }
  // The changed rectangle is ignored and the whole window written. The count rises first, so steps
  // start at 1: the third change of tick 2 goes to tick-002-step-0003.png.
  void CanvasChanged(const TRect&) override {
    WritePng((dir_ / Numbered("tick-%03d-step-%04d.png", tick_, ++step_)).string(), window_.Surface());
  }

 private:
  const TBitmap& window_;
  fs::path dir_;
  int tick_ = 0, step_ = 0;
};

// Both sizes are parsed before the output folder is made, so a bad size leaves nothing behind. The
// session and the command line are set up before the saver is created.
void RunRender(const RenderOptions& o) {
  const Size screen = ParseSize(o.screen, "--screen");
  const Size window = o.window.empty() ? screen : ParseSize(o.window, "--window");
  if (!o.outDir.empty()) fs::create_directories(o.outDir);

  // The text engine stays the one the program installed.
  HeadlessSession session(screen.width, screen.height, nullptr,
                          [](const std::string& line) { std::printf("sound: %s\n", line.c_str()); });
  // The show runs as the saver program started under this name would.
  SetCommandLine({fs::absolute(o.saver).string(), o.preview ? "/p" : "/s"});

  // Declared before the saver, which draws through a pointer to this canvas, so that the bitmap is
  // destroyed after it even when an exception ends the run.
  TBitmap windowBitmap;  // the saver window, black until the show paints it
  windowBitmap.SetWidth(window.width);
  windowBitmap.SetHeight(window.height);
  windowBitmap.Canvas().Brush.SetColor(clBlack);
  windowBitmap.Canvas().FillRect(windowBitmap.Canvas().ClipRect());
  StepRecorder steps(windowBitmap, o.outDir);

  std::unique_ptr<TCbScreenSaver> saver =
      std::make_unique<TCaScreenSaverMain>(&windowBitmap.Canvas(), Rect(0, 0, window.width, window.height), o.preview);
  saver->Start();
  // With 0 ticks the show is still started and stopped, but nothing is reported.
  for (int tick = 1; tick <= o.ticks; ++tick) {
    // The recorder is attached before the timers fire, because the drawing to be recorded happens
    // inside FireEnabled.
    if (o.everyStep && !o.outDir.empty()) {
      steps.BeginTick(tick);
      windowBitmap.Canvas().SetObserver(&steps);
    }
    // When no timer fired there was no tick: the run ends early, without a report line or picture
    // for this number.
    if (session.timers.FireEnabled() == 0) break;
    // Detached before the report, so that the next tick's number is set before recording resumes.
    windowBitmap.Canvas().SetObserver(nullptr);
    if (saver->Halted())
      std::printf("tick %d halted: %s\n", tick, saver->HaltReason().c_str());
    else
      std::printf("tick %d slide %d effect %d\n", tick, saver->CurrentIndex(), saver->LastEffect());
    // Shows each line at once even when the output goes to a pipe or file, where it would
    // otherwise wait in a buffer.
    std::fflush(stdout);
    if (!o.outDir.empty()) WritePng((fs::path(o.outDir) / Numbered("tick-%03d.png", tick)).string(), windowBitmap.Surface());
    // Tested last, so the tick that halted is still reported and drawn.
    if (saver->Halted()) break;
  }
  // Hands over ownership, leaving saver empty, while the session and the bitmap still exist.
  TCbScreenSaver::Stop(std::move(saver));
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  // Shared with the callback for the same reason as in the other commands: parsing fills the
  // fields after this function has returned.
  auto o = std::make_shared<RenderOptions>();
  CLI::App* cmd = app.add_subcommand("render", "Run a saver's slideshow without a display and report or draw each tick");
  cmd->add_option("SAVER", o->saver, "The saver program's path as it is started (dir/Ocean or dir/Ocean.scr)")->required();
  cmd->add_option("--screen", o->screen, "Size of the primary display, WxH")->capture_default_str();
  cmd->add_option("--window", o->window, "Size of the saver window from (0, 0), WxH (default: the screen)");
  cmd->add_flag("--preview", o->preview, "Run as the preview: no sound, pictures always fitted");
  cmd->add_option("--ticks", o->ticks, "Number of ticks to run, back to back")->capture_default_str()->check(CLI::NonNegativeNumber);
  cmd->add_option("-o,--output", o->outDir, "Folder for tick-NNN.png, the window after each tick");
  cmd->add_flag("--every-step", o->everyStep, "Also write tick-NNN-step-NNNN.png after each drawing step of the effect");
  cmd->callback([o] { RunRender(*o); });
}
