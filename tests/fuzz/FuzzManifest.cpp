// Any text as a manifest: what reads must be written so that it reads back as the same
// saver, whatever the text held.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "Manifest.h"

namespace {

bool SameSaver(const SaverManifest& a, const SaverManifest& b) {
  if (std::memcmp(&a.Settings, &b.Settings, sizeof a.Settings) != 0 || a.MaxSize != b.MaxSize || a.Sound != b.Sound ||
      a.Pictures.size() != b.Pictures.size())
    return false;
  for (size_t i = 0; i < a.Pictures.size(); ++i) {
    const ManifestPicture &x = a.Pictures[i], &y = b.Pictures[i];
    if (x.File != y.File || x.Ext != y.Ext || std::memcmp(&x.Caption, &y.Caption, sizeof x.Caption) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaverManifest manifest;
  try {
    manifest = ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml");
  } catch (const std::runtime_error&) {
    return 0;
  }
  // A manifest that read must be written readably: a failure here is a finding.
  if (!SameSaver(manifest, ParseManifest(ManifestText(manifest), "written.toml"))) std::abort();
  return 0;
}
