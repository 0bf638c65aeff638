#include "Bitmap.h"

#include <vector>

#include "BmpDecoder.h"
#include "Stretch.h"
#include "rtl/Classes.h"

namespace {

class HeapPixelMemory : public PixelMemory {
 public:
  HeapPixelMemory(int32_t width, int32_t height)
      : pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), ColorToPixel(clWhite)),
        width_(width),
        height_(height) {}
  PixelSurface Surface() const override {
    return {const_cast<Pixel*>(pixels_.data()), width_, height_, width_};
  }

 private:
  std::vector<Pixel> pixels_;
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
}

void TBitmap::LoadFromStream(TMemoryStream& stream) {
  const std::span<const uint8_t> bytes = stream.Remaining();
  const BmpHeader header = ReadBmpHeader(bytes);
  SetSize(header.Width, header.Height);
  DecodeBmpPixels(bytes, header, surface_);
  stream.SetPosition(stream.Position() + static_cast<int64_t>(header.FileBytes));
}

void TBitmap::DrawInto(TCanvas& canvas, const TRect& dest) {
  if (!memory_) return;
  StretchPixels(surface_, canvas.Surface(), dest, canvas.ClipRect());
}
