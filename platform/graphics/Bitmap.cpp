#include "Bitmap.h"

#include "BmpDecoder.h"
#include "Stretch.h"
#include "interfaces/PageMemory.h"
#include "rtl/Classes.h"

namespace {

// Small bitmaps come from the heap; screen-sized ones get a block of pages of their own.
// Either way nothing is written here: the bitmap owes its white until it is used.
class HeapPixelMemory : public PixelMemory {
 public:
  HeapPixelMemory(int32_t width, int32_t height)
      : memory_(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(Pixel)),
        width_(width),
        height_(height) {}
  PixelSurface Surface() const override { return {static_cast<Pixel*>(memory_.data()), width_, height_, width_}; }

 private:
  UnfilledMemory memory_;
  int32_t width_, height_;
};

std::unique_ptr<PixelMemory> HeapFactory(int32_t width, int32_t height) {
  return std::make_unique<HeapPixelMemory>(width, height);
}

PixelMemoryFactory g_factory = &HeapFactory;

}  // namespace

void SetPixelMemoryFactory(PixelMemoryFactory factory) { g_factory = factory ? factory : &HeapFactory; }

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  memory_ = (width > 0 && height > 0) ? g_factory(width, height) : nullptr;
  surface_ = memory_ ? memory_->Surface() : PixelSurface{nullptr, width, height, 0};
  canvas_.SetSurface(memory_ ? surface_ : PixelSurface{});
  canvas_.OweFill(clWhite);
}

// Every pixel of a BMP file is decoded, also those that run-length data skips.
void TBitmap::LoadFromStream(TMemoryStream& stream) {
  const std::span<const uint8_t> bytes = stream.Remaining();
  const BmpHeader header = ReadBmpHeader(bytes);
  Overwrite(header.Width, header.Height, [&](const PixelSurface& pixels) { DecodeBmpPixels(bytes, header, pixels); });
  stream.SetPosition(stream.Position() + static_cast<int64_t>(header.FileBytes));
}

void TBitmap::DrawInto(TCanvas& canvas, const TRect& dest) {
  if (!memory_) return;
  StretchPixels(Surface(), canvas.Surface(), dest, canvas.ClipRect());
}
