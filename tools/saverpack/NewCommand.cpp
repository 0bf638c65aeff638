// saverpack new FOLDER -o MANIFEST: a manifest from a folder of photos, ready to build.
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "Commands.h"
#include "NewSaver.h"
#include "interfaces/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// The parser fills these fields and RunNew reads them afterwards, so each default is what an
// omitted option means. The two required texts need none.
struct NewOptions {
  std::string folder;
  std::string manifest;
  bool recursive = false;
  CaptionSource captions = CaptionSource::None;
  bool force = false;
};

// Works in the order check, find, caption, write: a refusal to replace a file comes before the
// folder is searched, and the manifest is written last, once every caption is known.
void RunNew(const NewOptions& o) {
  const fs::path manifest = fs::absolute(o.manifest);
  if (fs::exists(manifest) && !o.force)
    throw std::runtime_error(manifest.string() + " exists; choose another name or add --force to replace it");
  std::vector<fs::path> files = FindPictureFiles(o.folder, o.recursive);
  if (files.empty()) throw std::runtime_error("no picture found in " + o.folder);
  // The cut keeps the front of the list, so the order from FindPictureFiles decides which pictures
  // stay.
  if (files.size() > kMaxSaverPictures) {
    std::fprintf(stderr, "%zu pictures found; a saver holds %zu: taking the first %zu in order\n", files.size(),
                 kMaxSaverPictures, kMaxSaverPictures);
    files.resize(kMaxSaverPictures);
  }
  std::vector<NewSaverPicture> pictures;
  for (const fs::path& file : files) {
    // Added before the progress line is printed, so size() is already this picture's number: the
    // first of 12 shows as [1/12].
    pictures.push_back({file, CaptionFor(file, o.captions)});
    std::fprintf(stderr, "[%zu/%zu] %s\n", pictures.size(), files.size(), file.string().c_str());
  }
  // A folder given as "." also ends in a slash once normalized: /home/photos/. becomes
  // /home/photos/, whose filename is empty, and the parent path then yields "photos" for the
  // saver's name.
  fs::path folder = fs::absolute(o.folder).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();  // it was given with a trailing slash
  const std::string name = SaverNameFromFolder(folder.filename().string());
  WriteManifestFile(manifest.string(), NewManifestFor(name, pictures, manifest.parent_path()));
  std::fprintf(stderr, "wrote %s: the saver \"%s\" of %zu pictures; build it with saverpack build %s -o OUTBASE\n",
               manifest.string().c_str(), name.c_str(), pictures.size(), o.manifest.c_str());
}

}  // namespace

// The callback's copy of the shared pointer keeps the options alive after this function returns;
// the parser holds references to their fields and writes them later, during parse.
void AddNewCommand(CLI::App& app) {
  auto options = std::make_shared<NewOptions>();
  CLI::App* cmd = app.add_subcommand("new", "Write a manifest for a folder of photos, ready for saverpack build");
  cmd->add_option("FOLDER", options->folder, "The folder of photos (BMP, JPEG, PNG, GIF, TIFF, WebP, HEIC)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("-o,--output", options->manifest, "The manifest to write, e.g. Holidays.toml")->required();
  cmd->add_flag("-r,--recursive", options->recursive, "Take the photos of its subfolders too");
  const std::map<std::string, CaptionSource> captions = {
      {"none", CaptionSource::None}, {"filename", CaptionSource::FileName}, {"date", CaptionSource::DateTaken}};
  // Letter case is ignored, so "Date" works like "date"; an unknown word is a parse error and
  // RunNew does not start.
  cmd->add_option("--captions", options->captions, "Each picture's caption: none, filename or date (taken, from EXIF)")
      ->transform(CLI::CheckedTransformer(captions, CLI::ignore_case));
  cmd->add_flag("-f,--force", options->force, "Replace the manifest if it exists");
  cmd->callback([options] { RunNew(*options); });
}
