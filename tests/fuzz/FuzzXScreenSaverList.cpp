// Any bytes as ~/.xscreensaver: a saver's entry is added once, found again, and taken out
// completely; taking a saver out (and `selected:` with it) is done in one go.
#include <cstdlib>
#include <optional>
#include <string>

#include "XScreenSaverList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The last is the saver listed (and selected) in the seed that XScreenSaver rewrote.
  for (const char* saver : {"/home/me/.local/share/slidesaver/savers/Demo", "/home/me/My Savers/It's",
                            "/tmp/xssgen/home2/.local/share/slidesaver/savers/Demo"}) {
    const std::string taken = RemoveFromProgramsList(text, saver);
    if (RemoveFromProgramsList(taken, saver) != taken) std::abort();  // nothing left to take, nothing to move
    const std::optional<std::string> added = AddToProgramsList(text, saver);
    if (!added || *added == text) continue;  // no list, or listed already
    if (AddToProgramsList(*added, saver) != *added) std::abort();  // the entry is found again
    const std::string removed = RemoveFromProgramsList(*added, saver);
    if (AddToProgramsList(removed, saver) == removed) std::abort();  // no entry of it is left
  }
  return 0;
}
