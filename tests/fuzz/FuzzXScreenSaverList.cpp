// Any bytes as ~/.xscreensaver: a saver's entry is added once, found again, and taken out
// completely.
#include <cstdlib>
#include <optional>
#include <string>

#include "XScreenSaverList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* saver : {"/home/me/.local/share/slidesaver/savers/Demo", "/home/me/My Savers/It's"}) {
    const std::optional<std::string> added = AddToProgramsList(text, saver);
    if (!added || *added == text) continue;  // no list, or listed already
    if (AddToProgramsList(*added, saver) != *added) std::abort();  // the entry is found again
    const std::string removed = RemoveFromProgramsList(*added, saver);
    if (AddToProgramsList(removed, saver) == removed) std::abort();  // no entry of it is left
  }
  return 0;
}
