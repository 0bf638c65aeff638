/*
 * Keeps a JPEG's undecoded bytes beside its parsed header and decodes pixels only on demand,
 * caching one scale at a time.
 */
#include "JpegImage.h"

#include "JpegDecoder.h"
#include "Stretch.h"

struct TJPEGImage::State {
  SharedBytes data;
  JpegHeader header;
  // Kept between loads so that pictures of one size reuse its memory.
  TBitmap decoded;
  int decodedScale = 0;  // 0 while decoded holds nothing of the current picture
};

TJPEGImage::TJPEGImage() : state_(std::make_unique<State>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromStream(TMemoryStream& stream) {
  LoadFromBytes(stream.RemainingShared());
  stream.SetPosition(stream.Size());
}

void TJPEGImage::LoadFromBytes(SharedBytes bytes) {
  // Cleared before parsing, so that a throw from ReadJpegHeader leaves zero sizes and Empty()
  // true.
  state_->decodedScale = 0;
  state_->data = {};
  state_->header = {};
  state_->header = ReadJpegHeader(bytes.bytes);
  state_->data = std::move(bytes);
}

int32_t TJPEGImage::Width() const { return state_->header.Width; }
int32_t TJPEGImage::Height() const { return state_->header.Height; }

TBitmap& TJPEGImage::Decoded(int scale) {
  State& s = *state_;
  if (s.decodedScale == scale) return s.decoded;
  // Stays 0 if DecodeJpeg throws, so the next call decodes again instead of returning a failed
  // result.
  s.decodedScale = 0;
  if (Empty()) {
    s.decoded.SetSize(0, 0);
    return s.decoded;
  }
  DecodeJpeg(s.data.bytes, scale, s.decoded);
  s.decodedScale = scale;
  return s.decoded;
}

void TJPEGImage::DrawInto(TCanvas& canvas, const TRect& dest) {
  if (Empty() || dest.IsEmpty()) return;
  // A 1000 x 800 picture drawn at 300 x 200 decodes at scale 2 (500 x 400), as scale 4 gives only
  // 250 columns.
  const TBitmap& pixels = Decoded(JpegScaleFor(state_->header, dest.Width(), dest.Height()));
  StretchPixels(pixels.Surface(), canvas.Surface(), dest, canvas.ClipRect());
}
