// saverpack effect N FROM TO -o DIR: plays one transition from one picture to another.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "Commands.h"
#include "PngWriter.h"
#include "SaverSource.h"
#include "graphics/JpegImage.h"
#include "rtl/Classes.h"
#include "rtl/Math.h"
#include "transitions/CcTransition.h"

namespace fs = std::filesystem;

namespace {

struct EffectOptions {
  int number = 0;
  std::string from, to, outDir;
  bool everyStep = false;
};

// A BMP or JPEG file drawn into a bitmap of its own size.
std::unique_ptr<TBitmap> LoadPicture(const std::string& file) {
  TMemoryStream stream;
  stream.LoadFromFile(file);
  const std::span<const uint8_t> bytes = stream.Remaining();
  // The first bytes decide the format, not the file name, so a JPEG named .bmp still loads. The
  // min keeps a file shorter than three bytes from being read past its end.
  const std::string kind = PictureExtension({bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 3)});
  auto bitmap = std::make_unique<TBitmap>();
  if (kind == ".bmp") {
    bitmap->LoadFromStream(stream);
  } else if (kind == ".jpg") {
    // A JPEG is decoded and drawn into a bitmap so that RunEffect deals with one type. The size
    // comes first, because the drawing needs pixels to land on.
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    bitmap->SetSize(jpeg.Width(), jpeg.Height());
    bitmap->Canvas().Draw(0, 0, jpeg);
  } else {
    throw std::runtime_error(file + " is neither a BMP nor a JPEG file");
  }
  return bitmap;
}

// Counts the drawing operations and, when asked, writes the canvas after each.
class StepWriter : public CanvasObserver {
 public:
  // Holds a reference to the bitmap, not a copy: the bitmap must outlive the writer, and each PNG
  // shows the canvas as it stands at that moment.
  StepWriter(const TBitmap& canvas, fs::path dir, bool write) : canvas_(canvas), dir_(std::move(dir)), write_(write) {}
  void CanvasChanged(const TRect&) override {
    ++step_;
    if (!write_) return;
    // Numbers start at 1 and have at least four digits: step-0001.png comes first, and
    // step-10000.png follows step-9999.png. Even the longest int fits in 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "step-%04d.png", step_);
    WritePng((dir_ / name).string(), canvas_.Surface());
  }
  int Steps() const { return step_; }

 private:
  const TBitmap& canvas_;
  fs::path dir_;
  bool write_;
  int step_ = 0;
};

void RunEffect(const EffectOptions& o) {
  std::unique_ptr<TBitmap> from = LoadPicture(o.from);
  std::unique_ptr<TBitmap> to = LoadPicture(o.to);
  fs::create_directories(o.outDir);
  TBitmap canvas;
  // TO sets the canvas size. With a FROM of 640x480 and a TO of 800x600, the right 160 columns and
  // the bottom 120 rows start black; a larger FROM is cut off.
  canvas.SetSize(to->Width(), to->Height());
  canvas.Canvas().Brush.SetColor(clBlack);
  canvas.Canvas().FillRect(canvas.Canvas().ClipRect());
  canvas.Canvas().Draw(0, 0, *from);
  canvas.Canvas().Brush.SetColor(clWhite);

  StepWriter steps(canvas, o.outDir, o.everyStep);
  // Attached only after the background is painted, so the fill and the drawing of FROM are not
  // counted as steps. It is detached below because steps is destroyed before canvas, which would
  // otherwise keep a dangling pointer.
  canvas.Canvas().SetObserver(&steps);
  // A fixed seed lets an effect that uses the random generator play the same way on every run.
  RandSeed = 0;
  TCcTransition transition;
  transition.Execute(to.get(), &canvas.Canvas(), o.number);
  canvas.Canvas().SetObserver(nullptr);
  WritePng((fs::path(o.outDir) / "final.png").string(), canvas.Surface());
  std::printf("effect %d: %d drawing steps\n", o.number, steps.Steps());
}

}  // namespace

void AddEffectCommand(CLI::App& app) {
  // The options are filled while the command line is parsed, after this function has returned; the
  // callback's copy of the shared pointer keeps them alive until then.
  auto o = std::make_shared<EffectOptions>();
  CLI::App* cmd = app.add_subcommand("effect", "Play transition effect N from picture FROM to picture TO and write PNG files");
  cmd->add_option("N", o->number, "Effect number, 1 to 20")->required();
  cmd->add_option("FROM", o->from, "The picture on screen before (BMP or JPEG), drawn at the top left over black")->required()->check(CLI::ExistingFile);
  cmd->add_option("TO", o->to, "The new picture (BMP or JPEG); the canvas has its size")->required()->check(CLI::ExistingFile);
  cmd->add_option("-o,--output", o->outDir, "Folder for final.png (and the steps)")->required();
  cmd->add_flag("--every-step", o->everyStep, "Write step-NNNN.png after each drawing operation");
  cmd->callback([o] { RunEffect(*o); });
}
