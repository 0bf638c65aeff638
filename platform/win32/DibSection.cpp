#include "DibSection.h"

#include "rtl/Exceptions.h"
#include "Win32Headers.h"

namespace {

class DibSectionMemory : public PixelMemory {
 public:
  DibSectionMemory(int32_t width, int32_t height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc_) {
      if (bitmap_) DeleteObject(bitmap_);
      throw EOutOfResources("Out of system resources");
    }
    previous_ = SelectObject(dc_, bitmap_);
    // Nothing is written here: a bitmap paints its white when it is first used, and GDI's
    // text reaches this memory only through a canvas, which pays that white first.
    pixels_ = static_cast<Pixel*>(bits);
  }
  DibSectionMemory(const DibSectionMemory&) = delete;
  DibSectionMemory& operator=(const DibSectionMemory&) = delete;
  ~DibSectionMemory() override {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }

  PixelSurface Surface() const override { return {pixels_, width_, height_, width_, dc_}; }

 private:
  int32_t width_, height_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  Pixel* pixels_ = nullptr;
};

}  // namespace

std::unique_ptr<PixelMemory> NewDibSection(int32_t width, int32_t height) {
  return std::make_unique<DibSectionMemory>(width, height);
}
