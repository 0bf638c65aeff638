// Any bytes as an image pack: open it and ask for every picture its index names.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/CaUnpack.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-pack-" + std::to_string(::getpid()) + ".epi";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TCaUnpackImages reader;
  reader.Open(path);
  for (int i = 0; i < 256; ++i) {
    try {
      TGraphic* g = reader.GetImage(i);
      // Decoding at 1/8 keeps huge claimed sizes cheap; the full path is the JPEG fuzzer's.
      if (auto* jpeg = dynamic_cast<TJPEGImage*>(g)) jpeg->Decoded(8);
    } catch (const Exception&) {
    }
  }
  return 0;
}
