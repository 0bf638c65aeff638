// The photo formats through Debian's libraries: libpng, giflib, libtiff, libwebp,
// libheif (HEIC through libde265) and TurboJPEG.
#include <gif_lib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "PhotoCodecs.h"

namespace {

[[noreturn]] void Fail(const std::string& reason) { throw std::runtime_error(reason); }

// The 64-bit parameters matter: 50000 x 50000 would overflow an int, but here gives 2,500,000,000
// and is refused. 12000 x 8000 is 96,000,000 and passes.
void RequireSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) Fail("the picture has no pixels");
  if (width * height > kMaxPhotoPixels)
    Fail("the picture has " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
         std::to_string(kMaxPhotoPixels));
}

// Adding 127 before the division rounds to the nearest value. Alpha 255 gives the colour exactly
// and alpha 0 the background; 255 at alpha 128 over 0 is (32640 + 127) / 255 = 128.
uint8_t Blend(uint8_t color, uint8_t alpha, uint8_t back) {
  return static_cast<uint8_t>((color * alpha + back * (255 - alpha) + 127) / 255);
}

// Straight (not premultiplied) RGBA rows onto the background.
void PutRgba(const uint8_t* rgba, ptrdiff_t stride, int32_t width, int32_t height, Pixel background,
             TBitmap& target) {
  const uint8_t backR = PixelRed(background), backG = PixelGreen(background), backB = PixelBlue(background);
  target.Overwrite(width, height, [&](const PixelSurface& surface) {
    for (int32_t y = 0; y < height; ++y) {
      // stride is in bytes and may be more than width * 4, since a decoder can pad its rows.
      const uint8_t* in = rgba + y * stride;
      Pixel* out = surface.Row(y);
      for (int32_t x = 0; x < width; ++x, in += 4) {
        const uint8_t a = in[3];
        // Each channel is widened to a Pixel before it is shifted. The top byte stays zero, so
        // opaque red becomes 0x00FF0000.
        out[x] = Pixel{Blend(in[0], a, backR)} << 16 | Pixel{Blend(in[1], a, backG)} << 8 | Blend(in[2], a, backB);
      }
    }
  });
}

// Uses libpng's simplified interface: the first call reads the header, so the size can be checked
// before any pixel buffer exists, and the second decodes the pixels.
void DecodePng(std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) Fail(image.message);
  std::unique_ptr<png_image, void (*)(png_image*)> done(&image, png_image_free);
  RequireSize(image.width, image.height);
  // Set before the buffer is sized, because PNG_IMAGE_SIZE works from the format. libpng then
  // converts palette, grey and 16-bit pictures to four bytes a pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // No background is given here, so the alpha survives for PutRgba to blend; a row stride of 0
  // means rows without padding.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) Fail(image.message);
  PutRgba(rgba.data(), ptrdiff_t{image.width} * 4, image.width, image.height, background, target);
}

// A read position in bytes that belong to the caller. ReadGif moves it and keeps it from passing
// the end.
struct GifSource {
  std::span<const uint8_t> file;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // At the end of the data fewer bytes than wanted are returned, which is how giflib learns that
  // the file has run out.
  const size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), source->file.size() - source->at);
  std::memcpy(into, source->file.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

// giflib names its errors, but not every code it sets.
std::string GifReason(int error) {
  const char* text = GifErrorString(error);
  return text ? text : "the GIF data is damaged";
}

// The first frame on the logical screen, which is transparent where the frame leaves it.
void DecodeGif(std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  // Declared before the decoder that points to it, so it is still there when the decoder is
  // closed.
  GifSource source{file};
  int error = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpen(&source, ReadGif, &error), [](GifFileType* g) {
    int ignored = 0;
    DGifCloseFile(g, &ignored);
  });
  if (!gif) Fail(GifReason(error));
  // This is the logical screen, which sets the size of the result; the frame itself may be smaller
  // or lie partly outside it.
  RequireSize(gif->SWidth, gif->SHeight);
  // Reads every frame although just the first is used, and puts interlaced rows back in order, so
  // RasterBits can be indexed by plain row and column.
  if (DGifSlurp(gif.get()) != GIF_OK) Fail(GifReason(gif->Error));
  if (gif->ImageCount == 0) Fail("the file holds no picture");
  const SavedImage& frame = gif->SavedImages[0];
  // A frame's own colour table takes precedence over the file's shared one.
  const ColorMapObject* colors = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!colors) Fail("the picture has no colour table");
  GraphicsControlBlock control{};
  // A frame without a control block has no transparent colour. This value is -1, which no pixel
  // index equals, so the result of the call below need not be checked.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif.get(), 0, &control);
  const GifImageDesc& at = frame.ImageDesc;
  target.Overwrite(gif->SWidth, gif->SHeight, [&](const PixelSurface& surface) {
    for (int32_t y = 0; y < surface.Height; ++y) std::fill_n(surface.Row(y), surface.Width, background);
    // The loops start and stop where the frame meets the screen: a frame 20 wide at Left 90 on a
    // screen 100 wide is drawn for x from 0 to 9.
    for (int y = std::max(0, -at.Top); y < at.Height && at.Top + y < surface.Height; ++y) {
      for (int x = std::max(0, -at.Left); x < at.Width && at.Left + x < surface.Width; ++x) {
        const int index = frame.RasterBits[static_cast<size_t>(y) * at.Width + x];
        // An index beyond the colour table is treated like a transparent one, since looking it up
        // would read past the table.
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType c = colors->Colors[index];
        surface.Row(at.Top + y)[at.Left + x] = Pixel{c.Red} << 16 | Pixel{c.Green} << 8 | c.Blue;
      }
    }
  });
}

// Unlike the GIF position, this one may lie past the end, because SeekTiff does not limit it;
// ReadTiff has to allow for that.
struct TiffSource {
  std::span<const uint8_t> file;
  toff_t at = 0;
};

tsize_t ReadTiff(thandle_t handle, tdata_t into, tsize_t wanted) {
  auto* source = static_cast<TiffSource*>(handle);
  // The comparison comes first because the values are unsigned: past the end, a bare subtraction
  // would wrap to a huge count.
  const toff_t left = source->at < source->file.size() ? source->file.size() - source->at : 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(std::max<tsize_t>(wanted, 0)), left);
  std::memcpy(into, source->file.data() + source->at, count);
  source->at += count;
  return static_cast<tsize_t>(count);
}
tsize_t WriteTiff(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->file.size() : 0;
  // toff_t is unsigned, so a negative offset arrives as a very large number and the sum wraps
  // round to the right place.
  source->at = base + offset;
  return source->at;
}
int CloseTiff(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->file.size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through ReadTiff.
int MapTiff(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapTiff(thandle_t, tdata_t, toff_t) {}

// libtiff reports through handlers of its own; the last error is the reason given.
thread_local std::string tiffError;
// The handler is set for the whole process, but the text is kept per thread, so pictures decoded
// side by side do not mix up their reasons. Messages longer than 255 characters are cut.
void KeepTiffError(const char*, const char* format, va_list args) {
  char line[256];
  std::vsnprintf(line, sizeof line, format, args);
  tiffError = line;
}
void IgnoreTiffWarning(const char*, const char*, va_list) {}

// The first page, as libtiff turns any of its colour models into RGBA; its alpha comes
// premultiplied.
void DecodeTiff(std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  TIFFSetErrorHandler(KeepTiffError);
  TIFFSetWarningHandler(IgnoreTiffWarning);
  // Replaces whatever an earlier picture on this thread left behind, in case libtiff fails without
  // reporting a reason.
  tiffError = "the file is damaged";
  TiffSource source{file};
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFClientOpen("picture", "rm", &source, ReadTiff, WriteTiff, SeekTiff,
                                                             CloseTiff, TiffSize, MapTiff, UnmapTiff),
                                              TIFFClose);
  if (!tiff) Fail(tiffError);
  // The zeros stand when a tag is missing, and RequireSize then refuses the picture.
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  RequireSize(width, height);
  std::vector<uint32_t> raster(size_t{width} * height);
  // Asks for the top row first, the order in which the surface is filled below; libtiff's plain
  // RGBA call puts the bottom row first. The final 0 lets it carry on after an error where it can.
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) Fail(tiffError);
  const uint8_t backR = PixelRed(background), backG = PixelGreen(background), backB = PixelBlue(background);
  // The colour is already multiplied by its alpha, so just the background is scaled; Blend would
  // apply alpha twice and darken edges. White at alpha 128 arrives as 128, and over white gives
  // 128 + 127 = 255. The limit keeps a colour larger than its alpha allows from spilling into the
  // next channel.
  const auto over = [](uint32_t premultiplied, uint8_t alpha, uint8_t back) {
    return std::min<uint32_t>(255, premultiplied + (back * (255 - alpha) + 127) / 255);
  };
  target.Overwrite(static_cast<int32_t>(width), static_cast<int32_t>(height), [&](const PixelSurface& surface) {
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t* in = raster.data() + size_t{y} * width;
      Pixel* out = surface.Row(static_cast<int32_t>(y));
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = in[x];
        const auto a = static_cast<uint8_t>(TIFFGetA(p));
        // libtiff packs red in the lowest byte and a Pixel has blue there, so the channels are
        // taken apart and put together again.
        out[x] = over(TIFFGetR(p), a, backR) << 16 | over(TIFFGetG(p), a, backG) << 8 | over(TIFFGetB(p), a, backB);
      }
    }
  });
}

// The first frame of a still or animated WebP file, on its canvas.
void DecodeWebP(std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  // Only points at the file's bytes, which must outlive the decoder.
  const WebPData data{file.data(), file.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) Fail("the WebP library does not match its headers");
  // This mode is straight RGBA, as PutRgba expects; its near namesake MODE_rgbA is premultiplied.
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                       WebPAnimDecoderDelete);
  if (!decoder) Fail("the file is no readable WebP picture");
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) Fail("the file is no readable WebP picture");
  RequireSize(info.canvas_width, info.canvas_height);
  uint8_t* rgba = nullptr;
  int timestamp = 0;
  // The pixels belong to the decoder and last until it is deleted or moves on, so they are used
  // before this function returns and are not freed here.
  if (!WebPAnimDecoderGetNext(decoder.get(), &rgba, &timestamp)) Fail("the picture's data is damaged");
  const auto width = static_cast<int32_t>(info.canvas_width), height = static_cast<int32_t>(info.canvas_height);
  PutRgba(rgba, ptrdiff_t{width} * 4, width, height, background, target);
}

// The primary picture, turned and mirrored as the file itself says (libheif applies that).
void DecodeHeif(std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  // Turns libheif's returned error into an exception. Each raw pointer below is checked this way
  // before a unique_ptr takes it over.
  const auto check = [](heif_error error) {
    if (error.code != heif_error_Ok) Fail(error.message);
  };
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  // The context reads straight from the caller's bytes, so they must stay in place until it is
  // freed.
  check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
  // The handle knows the size before anything is decoded, so an oversized picture is refused
  // before its pixels are allocated.
  RequireSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
  heif_image* rawImage = nullptr;
  check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  // libheif chooses the row length and may pad it, so the stride it reports is passed on instead
  // of width * 4.
  int stride = 0;
  const uint8_t* rgba = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!rgba) Fail("the picture decoded to no pixels");
  PutRgba(rgba, stride, heif_image_get_width(image.get(), heif_channel_interleaved),
          heif_image_get_height(image.get(), heif_channel_interleaved), background, target);
}

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// A JPEG that the saver's own decoder refused, read by TurboJPEG instead.
void DecodeJpegWithTurbo(std::span<const uint8_t> file, TBitmap& target) {
  TurboHandle turbo(tjInitDecompress(), tjDestroy);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(turbo.get(), file.data(), file.size(), &width, &height, &subsampling, &colorspace) != 0)
    Fail(tjGetErrorStr2(turbo.get()));
  // The header alone has been read so far; the pixels are decoded inside Overwrite, directly into
  // the target's own memory. A JPEG has no alpha, so no background is needed.
  RequireSize(width, height);
  target.Overwrite(width, height, [&](const PixelSurface& surface) {
    // Pixels are 0x00RRGGBB words: blue, green, red, unused in memory.
    if (tjDecompress2(turbo.get(), file.data(), file.size(), reinterpret_cast<uint8_t*>(surface.Pixels), width,
                      static_cast<int>(surface.Stride * sizeof(Pixel)), height, TJPF_BGRX, 0) != 0)
      Fail(tjGetErrorStr2(turbo.get()));
  });
}

}  // namespace

void DecodePhoto(PhotoFormat format, std::span<const uint8_t> file, Pixel background, TBitmap& target) {
  switch (format) {
    case PhotoFormat::Jpeg: return DecodeJpegWithTurbo(file, target);
    case PhotoFormat::Png: return DecodePng(file, background, target);
    case PhotoFormat::Gif: return DecodeGif(file, background, target);
    case PhotoFormat::Tiff: return DecodeTiff(file, background, target);
    case PhotoFormat::WebP: return DecodeWebP(file, background, target);
    case PhotoFormat::Heif: return DecodeHeif(file, background, target);
    // There is no default case, so a compiler can warn when a format is added to the enum but not
    // handled here.
    case PhotoFormat::Bmp:
    case PhotoFormat::Unknown: break;
  }
  Fail(std::string("no decoder reads ") + PhotoFormatName(format) + " files");
}

std::optional<std::vector<uint8_t>> TurnJpegLosslessly(std::span<const uint8_t> jpeg, uint16_t orientation) {
  // Indexed by the EXIF orientation itself; entries 0 and 1 are there just to keep the numbers
  // aligned. Orientation 6, for example, picks a quarter turn clockwise.
  static constexpr int kTurns[] = {TJXOP_NONE,      TJXOP_NONE,  TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                                   TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};
  if (orientation < 2 || orientation > 8) return std::nullopt;
  TurboHandle turbo(tjInitTransform(), tjDestroy);
  tjtransform transform{};
  transform.op = kTurns[orientation];
  // With blocks 16 pixels wide, a width of 4000 is 250 whole blocks and can be mirrored exactly,
  // while 1000 leaves 8 pixels over and cannot.
  transform.options = TJXOPT_PERFECT;  // never trims: a partial edge block makes it fail instead
  // A null pointer with size 0 makes TurboJPEG allocate the output itself, so it has to be
  // released with tjFree, on failure as well.
  unsigned char* turned = nullptr;
  unsigned long size = 0;
  if (tjTransform(turbo.get(), jpeg.data(), jpeg.size(), 1, &turned, &size, &transform, 0) != 0) {
    tjFree(turned);
    // Any failure, not just a partial block, comes back as nothing rather than as an exception,
    // which leaves the caller free to turn the picture another way.
    return std::nullopt;
  }
  std::vector<uint8_t> result(turned, turned + size);
  tjFree(turned);
  return result;
}
