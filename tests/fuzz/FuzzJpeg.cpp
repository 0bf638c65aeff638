// Any bytes as a JPEG picture in a pack: the header at load, then the pixels at 1/8, at
// full size when that stays small, and through a draw that picks its own scale.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/JpegImage.h"
#include "rtl/Exceptions.h"

namespace {

// Keeps each run quick: pictures that claim to be huge fail the same way at any size, and
// taking their pixel memory would only slow the search down.
constexpr int64_t kMaxFullDecodePixels = 1'000'000;
constexpr int64_t kMaxReducedDecodePixels = 64'000'000;

void DecodeAll(TJPEGImage& jpeg) {
  const int64_t pixels = int64_t{jpeg.Width()} * jpeg.Height();
  if (pixels > kMaxReducedDecodePixels) return;
  const TBitmap& eighth = jpeg.Decoded(8);
  volatile Pixel sink = eighth.Surface().Row(eighth.Height() - 1)[eighth.Width() - 1];
  (void)sink;
  if (pixels <= kMaxFullDecodePixels) jpeg.Decoded(1);
  TBitmap target;
  target.SetSize(40, 30);
  target.Canvas().StretchDraw(Rect(0, 0, 40, 30), jpeg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromBytes({bytes, std::span<const uint8_t>(*bytes)});
    DecodeAll(jpeg);
  } catch (const EInvalidGraphic&) {
  } catch (const EOutOfResources&) {
  }
  return 0;
}
