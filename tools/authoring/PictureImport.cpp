/*
 * Turns a photo file into the bytes that a pack stores. The detected format picks the path: BMP
 * and JPEG get a trial decode and may be handed back as they came, while the other known formats
 * go straight to DecodePhoto. Pixels that have to be encoded again pass through StoreAsJpeg, which
 * turns, then scales, then encodes, and adds each step to the change text.
 */
#include "PictureImport.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "JpegExif.h"
#include "PhotoCodecs.h"
#include "PictureEncoders.h"
#include "graphics/Bitmap.h"
#include "graphics/BmpDecoder.h"
#include "graphics/JpegDecoder.h"
#include "graphics/Stretch.h"
#include "rtl/Exceptions.h"

namespace {

// Orientations 5 to 8 turn the picture by a quarter: its width becomes its height.
bool SwapsSides(uint16_t orientation) { return orientation >= 5 && orientation <= 8; }

// Swapping is its own inverse, so this also maps an upright size back to the stored sides, as
// ImportJpeg needs for its decoder.
PictureSize Upright(PictureSize stored, uint16_t orientation) {
  return SwapsSides(orientation) ? PictureSize{stored.Height, stored.Width} : stored;
}

// The size that fits within the largest one, keeping the picture's proportions.
std::optional<PictureSize> ScaledToFit(PictureSize size, const std::optional<PictureSize>& max) {
  // An empty result means that the picture already fits, so callers take it as "no scaling"; a
  // small picture is never enlarged.
  if (!max || (size.Width <= max->Width && size.Height <= max->Height)) return std::nullopt;
  // The smaller ratio wins: 4000x3000 within 1920x1080 gives min(0.48, 0.36), so 1440x1080. The
  // floor of 1 keeps a very thin picture from losing a side: 10000x2 within 100x100 becomes 100x1,
  // not 100x0.
  const double scale = std::min(double(max->Width) / size.Width, double(max->Height) / size.Height);
  return PictureSize{std::max(1, int32_t(std::lround(size.Width * scale))),
                     std::max(1, int32_t(std::lround(size.Height * scale)))};
}

// Where the upright picture's pixel (x, y) comes from in the stored one, as cameras
// record the orientation: 2 mirrors, 3 turns half round, 6 a quarter clockwise, ...
void TurnUpright(const TBitmap& stored, uint16_t orientation, TBitmap& upright) {
  const PixelSurface& in = stored.Surface();
  const int32_t w = in.Width, h = in.Height;
  const PictureSize size = Upright({w, h}, orientation);
  upright.Overwrite(size.Width, size.Height, [&](const PixelSurface& out) {
    for (int32_t y = 0; y < out.Height; ++y) {
      Pixel* row = out.Row(y);
      for (int32_t x = 0; x < out.Width; ++x) {
        int32_t sx = x, sy = y;
        // The loops run over the upright picture and look up the source, so each target pixel is
        // written exactly once. With orientation 6 and a stored 3x2 picture, upright (0, 0) comes
        // from stored (0, 1), the bottom left corner, and upright (1, 2) from (2, 0), the top
        // right one.
        switch (orientation) {
          case 2: sx = w - 1 - x; break;
          case 3: sx = w - 1 - x, sy = h - 1 - y; break;
          case 4: sy = h - 1 - y; break;
          case 5: sx = y, sy = x; break;
          case 6: sx = y, sy = h - 1 - x; break;
          case 7: sx = w - 1 - y, sy = h - 1 - x; break;
          case 8: sx = w - 1 - y, sy = x; break;
          default: break;
        }
        row[x] = in.Row(sy)[sx];
      }
    }
  });
}

void ScaleDown(const TBitmap& source, PictureSize size, TBitmap& target) {
  target.Overwrite(size.Width, size.Height, [&](const PixelSurface& out) {
    StretchPixels(source.Surface(), out, out.Bounds(), out.Bounds());
  });
}

std::vector<uint8_t> EncodeImportedJpeg(const TBitmap& picture) {
  const PixelSurface& s = picture.Surface();
  // Widening the first factor makes the whole product size_t; in 32 bits a large picture would
  // overflow it.
  RgbImage rgb{s.Width, s.Height, std::vector<uint8_t>(size_t(s.Width) * s.Height * 3)};
  uint8_t* out = rgb.rgb.data();
  for (int32_t y = 0; y < s.Height; ++y) {
    for (const Pixel p : std::span(s.Row(y), size_t(s.Width))) {
      *out++ = PixelRed(p);
      *out++ = PixelGreen(p);
      *out++ = PixelBlue(p);
    }
  }
  return EncodeJpeg(rgb, kImportJpegQuality);
}

std::string SizeText(PictureSize size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

// Turns and scales decoded pixels as asked, then stores them as JPEG.
ImportedPicture StoreAsJpeg(TBitmap& picture, uint16_t orientation, const ImportOptions& options, std::string change) {
  TBitmap turned;
  if (orientation != 1) {
    TurnUpright(picture, orientation, turned);
    change += change.empty() ? "turned upright" : ", turned upright";
  }
  // Refers to whichever bitmap holds the upright pixels without copying them; turned stays empty
  // for orientation 1.
  TBitmap& upright = orientation != 1 ? turned : picture;
  TBitmap scaled;
  // Measured on the upright pixels, so the limit applies to the sides as they will be seen. It is
  // worked out anew because a JPEG may arrive here already reduced by its decoder.
  const std::optional<PictureSize> fit = ScaledToFit({upright.Width(), upright.Height()}, options.MaxSize);
  if (fit) {
    ScaleDown(upright, *fit, scaled);
    change += (change.empty() ? "scaled to " : ", scaled to ") + SizeText(*fit);
  }
  return {EncodeImportedJpeg(fit ? scaled : upright), ".jpg", change};
}

// The BMP as the saver reads it, or the reason it cannot.
void DecodeBmp(std::span<const uint8_t> file, TBitmap& target) {
  const BmpHeader header = ReadBmpHeader(file);
  target.Overwrite(header.Width, header.Height,
                   [&](const PixelSurface& surface) { DecodeBmpPixels(file, header, surface); });
}

ImportedPicture ImportBmp(std::vector<uint8_t> file, const ImportOptions& options) {
  TBitmap picture;
  try {
    DecodeBmp(file, picture);
  } catch (const Exception& e) {
    throw std::runtime_error(std::string("the BMP file cannot be read: ") + e.what());
  }
  // The decoded pixels served only as proof that the file can be read; when it fits, they are
  // dropped and the original bytes move on.
  if (!ScaledToFit({picture.Width(), picture.Height()}, options.MaxSize)) return {std::move(file), ".bmp", {}};
  return StoreAsJpeg(picture, 1, options, "");
}

// Decodes a JPEG for turning or scaling, reduced by the DCT as far as the size it is
// scaled to allows; what the saver's own decoder refuses goes to the photo library.
void DecodeJpegFor(std::span<const uint8_t> file, const JpegHeader& header, std::optional<PictureSize> storedFit,
                   TBitmap& target) {
  const int scale = storedFit ? JpegScaleFor(header, storedFit->Width, storedFit->Height) : 1;
  DecodeJpeg(file, scale, target);
}

ImportedPicture ImportJpeg(std::vector<uint8_t> file, const ImportOptions& options) {
  const JpegExif exif = ReadJpegExif(file);
  // A missing value or one outside 1 to 8, such as 0 or 9, counts as upright, so that StoreAsJpeg
  // neither turns the picture nor reports a turn.
  const uint16_t orientation = exif.Orientation && *exif.Orientation <= 8 && *exif.Orientation >= 1 ? *exif.Orientation : 1;
  TBitmap picture;
  // An Exception from the header, the trial decode or the decode for scaling leads to the same
  // fallback, DecodePhoto.
  try {
    const JpegHeader header = ReadJpegHeader(file);
    const PictureSize stored{header.Width, header.Height};
    // The limit is compared with the upright sides. Stored 4000x3000 with orientation 6 stands
    // 3000x4000; within 1920x1080 it becomes 810x1080, which is swapped back to 1080x810 for the
    // decoder below.
    const std::optional<PictureSize> fit = ScaledToFit(Upright(stored, orientation), options.MaxSize);
    if (!fit) {
      DecodeJpeg(file, 8, picture);  // the whole entropy-coded data, as the saver will read it
      if (orientation == 1) return {std::move(file), ".jpg", {}};
      // When no lossless turn comes back, control falls through with fit still empty: the JPEG is
      // decoded again at scale 1, turned as pixels and recompressed.
      if (std::optional<std::vector<uint8_t>> turned = TurnJpegLosslessly(file, orientation)) {
        // The Exif data is read again from the turned bytes, since exif describes the file as it
        // came in.
        MarkUpright(*turned, ReadJpegExif(*turned));
        return {std::move(*turned), ".jpg", "turned upright without loss"};
      }
    }
    DecodeJpegFor(file, header, fit ? std::optional(Upright(*fit, orientation)) : std::nullopt, picture);
  } catch (const Exception&) {
    try {
      // StoreAsJpeg still applies the orientation afterwards, so DecodePhoto has to deliver a
      // JPEG's pixels unturned.
      DecodePhoto(PhotoFormat::Jpeg, file, ColorToPixel(options.BackColor), picture);
    } catch (const std::runtime_error& other) {
      throw std::runtime_error(std::string("the JPEG file cannot be read: ") + other.what());
    }
    return StoreAsJpeg(picture, orientation, options, "converted, as the saver cannot read it as it is");
  }
  return StoreAsJpeg(picture, orientation, options, "");
}

}  // namespace

std::optional<PictureSize> ParsePictureSize(std::string_view text) {
  // Splits at the first x, lower case only; in "640x480x2" the height text is "480x2", which the
  // end check refuses.
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<int32_t> {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" fails the end check; a
    // leading blank or plus sign and a number too large for int32_t set the error.
    if (digits.empty() || digits.front() == '-' || error != std::errc() || end != digits.data() + digits.size() ||
        value < 1 || value > 65535)
      return std::nullopt;
    return value;
  };
  const std::optional<int32_t> width = number(text.substr(0, x)), height = number(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

ImportedPicture ImportPicture(std::vector<uint8_t> file, const ImportOptions& options) {
  const PhotoFormat format = DetectPhotoFormat(file);
  switch (format) {
    case PhotoFormat::Bmp: return ImportBmp(std::move(file), options);
    case PhotoFormat::Jpeg: return ImportJpeg(std::move(file), options);
    case PhotoFormat::Unknown:
      throw std::runtime_error("the file is no picture of a known format (BMP, JPEG, PNG, GIF, TIFF, WebP, HEIC)");
    default: break;
  }
  TBitmap picture;
  DecodePhoto(format, file, ColorToPixel(options.BackColor), picture);
  // Orientation 1 means that nothing is turned here: for these formats the pixels are taken to
  // stand as DecodePhoto delivers them.
  return StoreAsJpeg(picture, 1, options, std::string("converted from ") + PhotoFormatName(format));
}
