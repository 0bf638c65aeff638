// A JPEG picture: the header is read when it is loaded, the pixels when it is first drawn.
#pragma once

#include <memory>

#include "Bitmap.h"
#include "Graphic.h"
#include "rtl/Classes.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // Takes every byte from the stream's position to the end as its data, without a copy,
  // and reads the header (size, colour space). Decoding stops at the end-of-image marker,
  // so bytes behind the picture do no harm; the stream's position moves to its end.
  // Throws EInvalidGraphic on a bad header and is then empty.
  void LoadFromStream(TMemoryStream& stream);
  void LoadFromBytes(SharedBytes bytes);

  int32_t Width() const override;
  int32_t Height() const override;

  // The pixels decoded at 1/scale of the full size (scale 1, 2, 4 or 8, by the DCT
  // scaling of the decoder). Kept until the next load or a decode at another scale.
  // Empty while no picture is loaded. Throws EInvalidGraphic on bad data,
  // EOutOfResources beyond the size limit.
  TBitmap& Decoded(int scale);

 protected:
  // A picture drawn at half its size or less is decoded at the reduced scale first.
  void DrawInto(TCanvas& canvas, const TRect& dest) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
