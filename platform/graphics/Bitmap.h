// A 32-bit bitmap with its own canvas.
#pragma once

#include <memory>

#include "Canvas.h"
#include "Graphic.h"
#include "Types.h"

class TMemoryStream;

// Pixel memory of one bitmap. Backends may supply their own (a DIB section on Windows,
// so that the system's text drawing writes into the same memory). Its content is
// undefined when it is made: the bitmap paints it white when it is first used.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  virtual PixelSurface Surface() const = 0;
};

using PixelMemoryFactory = std::unique_ptr<PixelMemory> (*)(int32_t width, int32_t height);
// nullptr restores the default heap memory.
void SetPixelMemoryFactory(PixelMemoryFactory factory);

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  int32_t Width() const override { return surface_.Width; }
  int32_t Height() const override { return surface_.Height; }
  // A resized bitmap is white all over. The white is painted when the pixels are first
  // read or drawn on, and not at all when the first drawing covers every one of them.
  void SetWidth(int32_t width) { SetSize(width, Height()); }
  void SetHeight(int32_t height) { SetSize(Width(), height); }
  void SetSize(int32_t width, int32_t height);

  TCanvas& Canvas() { return canvas_; }
  const PixelSurface& Surface() const {
    canvas_.Surface();  // pays the white that a new size owes
    return surface_;
  }
  // Sizes the bitmap for a decoder that sets every pixel: write() gets the pixels without
  // the white. Should it fail, the bitmap is white again and the failure goes on.
  template <typename Write>
  void Overwrite(int32_t width, int32_t height, Write write);

  // Loads a BMP file from the stream's position on; the position moves past the bytes
  // that were read. Throws EInvalidGraphic when the bytes are no valid BMP file.
  void LoadFromStream(TMemoryStream& stream);

 protected:
  void DrawInto(TCanvas& canvas, const TRect& dest) override;

 private:
  std::unique_ptr<PixelMemory> memory_;
  PixelSurface surface_;
  TCanvas canvas_;
};

template <typename Write>
void TBitmap::Overwrite(int32_t width, int32_t height, Write write) {
  SetSize(width, height);
  try {
    write(canvas_.SurfaceToOverwrite());
  } catch (...) {
    canvas_.OweFill(clWhite);
    throw;
  }
}
