// Any bytes as a settings file: the record is read and every text field is taken apart.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/SaverSettings.h"
#include "util/CaUtils.h"

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file; the path is built once, so each run reuses the same file.
std::string TempFile() {
  static const std::string path = "/tmp/fuzz-settings-" + std::to_string(::getpid()) + ".epc";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(TempFile().c_str(), "wb");
  // A file that can't be opened skips the input and does not count as a finding.
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const TSaverSettings s = ReadSettingsFile(TempFile());
  size_t total = FixedText(s.SaverName).size() + FixedText(s.SoundExt).size() + FixedText(s.IntroText).size() +
                 FixedText(s.AuthorUrl).size() + FixedText(s.AuthorCompany).size() + FixedText(s.AuthorCopyright).size();
  TFont font;
  for (const TCaptionEntry& c : s.Captions) {
    total += FixedText(c.Text).size();
    ApplyFontSpec(c.Font, font);
  }
  // The volatile store makes the summed lengths observable, so the compiler can't drop the
  // FixedText calls as unused work.
  volatile size_t sink = total;
  (void)sink;
  return 0;
}
