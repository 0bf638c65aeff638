// saverpack extract SAVER N OUT.png
#include <stdexcept>

#include "Commands.h"
#include "PngWriter.h"
#include "data/CaUnpack.h"
#include "rtl/SysUtils.h"

namespace {

struct ExtractOptions {
  std::string saver;
  int number = 0;
  std::string output;
};

void RunExtract(const ExtractOptions& o) {
  // Both dir/Ocean and dir/Ocean.scr lead to dir/Ocean.epi.
  const std::string packFile = ChangeFileExt(o.saver, ".epi");
  TCaUnpackImages reader;
  if (!reader.Open(packFile)) throw std::runtime_error(packFile + ": not an image pack (wrong signature)");
  // N counts from 1 and the index from 0, so picture 1 is Entries[0]. The extension is checked
  // before decoding, so an entry of another kind gets a message that names its extension.
  const std::string ext = FixedText(reader.Index().Entries[o.number - 1].Ext);
  if (ext != ".bmp" && ext != ".jpg" && ext != ".jpeg")
    throw std::runtime_error("entry " + std::to_string(o.number) + " holds no picture (extension \"" + ext + "\")");
  TGraphic* graphic = reader.GetImage(o.number - 1);
  // Points into the decoded graphic instead of copying it, so the graphic must stay alive until
  // WritePng returns. It stays null when GetImage gives null or a graphic of another class, and
  // the check below reports both as an empty picture.
  const PixelSurface* pixels = nullptr;
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) pixels = &jpeg->Decoded(1).Surface();
  else if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) pixels = &bitmap->Surface();
  if (!pixels || pixels->Width <= 0 || pixels->Height <= 0)
    throw std::runtime_error("picture " + std::to_string(o.number) + " is empty");
  WritePng(o.output, *pixels);
}

}  // namespace

void AddExtractCommand(CLI::App& app) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* cmd = app.add_subcommand("extract", "Decode picture N of a saver's image pack and write it as PNG");
  cmd->add_option("SAVER", options->saver, "The saver program's path as it is started (dir/Ocean or dir/Ocean.scr)")->required();
  // The range check runs during parsing, so RunExtract never sees a number below 1 and its index
  // cannot be negative.
  cmd->add_option("N", options->number, "Picture number, from 1")->required()->check(CLI::Range(1, 256));
  cmd->add_option("OUT", options->output, "PNG file to write")->required();
  cmd->callback([options] { RunExtract(*options); });
}
