// saverpack build MANIFEST -o OUTBASE
#include <cstdio>

#include "Commands.h"
#include "Manifest.h"

namespace {

struct BuildOptions {
  std::string manifest;
  std::string outBase;
  bool quiet = false;
};

void RunBuild(const BuildOptions& o) {
  // Progress goes to stderr, one line a picture, with what was changed in it in brackets when
  // there is such a note.
  const SaverSource source = LoadManifest(o.manifest, [&](size_t n, size_t count, const StoredPicture& picture) {
    if (o.quiet) return;
    const std::string change = picture.change.empty() ? "" : " (" + picture.change + ")";
    std::fprintf(stderr, "[%zu/%zu] %s%s\n", n, count, picture.source.c_str(), change.c_str());
  });
  // Comes after the whole manifest has loaded: when LoadManifest throws, this step is not reached.
  WriteSaverFiles(source, o.outBase);
  if (!o.quiet)
    std::fprintf(stderr, "wrote %s.epc and %s.epi (%zu pictures)\n", o.outBase.c_str(), o.outBase.c_str(),
                 source.pictures.size());
}

}  // namespace

void AddBuildCommand(CLI::App& app) {
  // Shared, because CLI11 parses after this function has returned: the options write into these
  // fields then, and the callback's copy of the pointer keeps them alive until RunBuild reads
  // them.
  auto options = std::make_shared<BuildOptions>();
  CLI::App* cmd = app.add_subcommand("build", "Build a saver's settings file (.epc) and image pack (.epi) from a TOML manifest");
  cmd->add_option("MANIFEST", options->manifest, "The saver's manifest (see README)")->required()->check(CLI::ExistingFile);
  cmd->add_option("-o,--output", options->outBase, "Base path of the files to write, e.g. out/Ocean")->required();
  cmd->add_flag("-q,--quiet", options->quiet, "Print no progress");
  cmd->callback([options] { RunBuild(*options); });
}
