#include "JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "rtl/Exceptions.h"

namespace {

// Real progressive files have about ten scans; thousands of tiny ones only cost time.
constexpr int kMaxScans = 500;
// libjpeg's own buffers: a 100-megapixel progressive picture needs up to 600 MB of coefficients.
constexpr long kMaxLibraryMemory = 1L << 30;
constexpr JDIMENSION kRowBatch = 16;
constexpr int kNoLibraryCode = -1;

struct ErrorState {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it points to the whole
  std::jmp_buf jump;
  int code;
  char text[JMSG_LENGTH_MAX];
};

// Plain C data only: everything that libjpeg's long jump may skip over.
struct Session {
  jpeg_decompress_struct info;
  ErrorState error;
  jpeg_progress_mgr progress;
};

[[noreturn]] void JumpOut(j_common_ptr info, int code, const char* text) {
  auto* error = reinterpret_cast<ErrorState*>(info->err);
  error->code = code;
  std::snprintf(error->text, sizeof error->text, "%s", text);
  std::longjmp(error->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  JumpOut(info, info->err->msg_code, text);
}

// Warnings: a stream that ends, or runs into a marker, before the last row has arrived is
// an error, because the picture would be partly blank (so a truncated picture in a pack
// fails when drawn rather than showing grey or the next file's bytes). The other warnings
// (stray bytes before a marker, a lost restart marker, a bad Huffman code, an unknown
// Adobe transform) are corrections libjpeg makes while still delivering every row, as
// many cameras' files need; they are dropped like the trace messages.
void OnMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnError(info);
}

void LimitScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    JumpOut(info, kNoLibraryCode, "Too many scans in JPEG file");
}

using Step = void (*)(Session& session, void* context);

// The only place that libjpeg's errors jump back to. Steps are C-style code: no object
// with a destructor lives between this setjmp and the longjmp.
bool RunGuarded(Session& session, Step step, void* context) {
  if (setjmp(session.error.jump) != 0) return false;
  step(session, context);
  return true;
}

struct Source {
  std::span<const uint8_t> data;
};

void CreateAndReadHeader(Session& s, void* context) {
  const auto& source = *static_cast<const Source*>(context);
  jpeg_create_decompress(&s.info);
  s.info.mem->max_memory_to_use = kMaxLibraryMemory;
  s.info.progress = &s.progress;
  jpeg_mem_src(&s.info, source.data.data(), static_cast<unsigned long>(source.data.size()));
  jpeg_read_header(&s.info, TRUE);
}

void CalcOutputSize(Session& s, void*) { jpeg_calc_output_dimensions(&s.info); }

// The X byte of JCS_EXT_BGRX comes out as 0xFF; pixels keep it 0.
void ClearUnusedBytes(const PixelSurface& target, JDIMENSION first, JDIMENSION count) {
  for (JDIMENSION y = first; y < first + count; ++y) {
    Pixel* row = target.Row(static_cast<int32_t>(y));
    for (int32_t x = 0; x < target.Width; ++x) row[x] &= 0x00FFFFFF;
  }
}

void ReadBgrxRows(Session& s, void* context) {
  const auto& target = *static_cast<const PixelSurface*>(context);
  jpeg_start_decompress(&s.info);
  JSAMPROW rows[kRowBatch];
  while (s.info.output_scanline < s.info.output_height) {
    const JDIMENSION first = s.info.output_scanline;
    const JDIMENSION count = std::min(kRowBatch, s.info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i)
      rows[i] = reinterpret_cast<JSAMPROW>(target.Row(static_cast<int32_t>(first + i)));
    ClearUnusedBytes(target, first, jpeg_read_scanlines(&s.info, rows, count));
  }
}

// Adobe's CMYK files store the inks inverted, so a stored value is 255 minus the ink and
// each colour is its stored value times the stored black, in 0..255.
uint8_t InkProduct(JSAMPLE stored, JSAMPLE black) { return static_cast<uint8_t>((stored * black + 127) / 255); }

void ReadCmykRows(Session& s, void* context) {
  const auto& target = *static_cast<const PixelSurface*>(context);
  jpeg_start_decompress(&s.info);
  JSAMPARRAY rows = (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE,
                                                s.info.output_width * 4, kRowBatch);
  while (s.info.output_scanline < s.info.output_height) {
    const JDIMENSION first = s.info.output_scanline;
    const JDIMENSION count = jpeg_read_scanlines(
        &s.info, rows, std::min(kRowBatch, s.info.output_height - first));
    for (JDIMENSION i = 0; i < count; ++i) {
      const JSAMPLE* in = rows[i];
      Pixel* out = target.Row(static_cast<int32_t>(first + i));
      for (int32_t x = 0; x < target.Width; ++x, in += 4)
        out[x] = MakePixel(InkProduct(in[0], in[3]), InkProduct(in[1], in[3]), InkProduct(in[2], in[3]));
    }
  }
}

// One libjpeg decompressor over a piece of memory.
class Decompressor {
 public:
  Decompressor() {
    session_.info.err = jpeg_std_error(&session_.error.manager);
    session_.error.manager.error_exit = &OnError;
    session_.error.manager.emit_message = &OnMessage;
    session_.progress.progress_monitor = &LimitScans;
  }
  // Also safe when creating the decompressor failed: libjpeg then has no memory to free.
  ~Decompressor() { jpeg_destroy_decompress(&session_.info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct& Info() { return session_.info; }

  void ReadHeader(std::span<const uint8_t> data) {
    Source source{data};
    Run(&CreateAndReadHeader, &source);
  }

  void Run(Step step, void* context) {
    if (RunGuarded(session_, step, context)) return;
    const int code = session_.error.code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) throw EOutOfResources(session_.error.text);
    throw EInvalidGraphic(session_.error.text);
  }

 private:
  Session session_{};
};

JpegColorModel ColorModelOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE: return JpegColorModel::Grey;
    case JCS_YCbCr: return JpegColorModel::YCbCr;
    case JCS_RGB: return JpegColorModel::Rgb;
    case JCS_CMYK: return JpegColorModel::Cmyk;
    case JCS_YCCK: return JpegColorModel::Ycck;
    default: throw EInvalidGraphic("Unsupported JPEG colour space");
  }
}

void CheckScale(int scale) {
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) throw std::invalid_argument("JPEG scale must be 1, 2, 4 or 8");
}

}  // namespace

JpegHeader ReadJpegHeader(std::span<const uint8_t> data) {
  Decompressor decompressor;
  decompressor.ReadHeader(data);
  const jpeg_decompress_struct& info = decompressor.Info();
  JpegHeader header;
  header.Width = static_cast<int32_t>(info.image_width);
  header.Height = static_cast<int32_t>(info.image_height);
  header.Components = info.num_components;
  header.ColorModel = ColorModelOf(info.jpeg_color_space);
  header.Progressive = info.progressive_mode;
  return header;
}

int32_t ScaledJpegExtent(int32_t extent, int scale) {
  CheckScale(scale);
  return static_cast<int32_t>((int64_t{extent} + scale - 1) / scale);
}

int JpegScaleFor(const JpegHeader& header, int32_t destWidth, int32_t destHeight) {
  for (const int scale : {8, 4, 2})
    if (ScaledJpegExtent(header.Width, scale) >= destWidth && ScaledJpegExtent(header.Height, scale) >= destHeight)
      return scale;
  return 1;
}

void DecodeJpeg(std::span<const uint8_t> data, int scale, TBitmap& target) {
  CheckScale(scale);
  Decompressor decompressor;
  decompressor.ReadHeader(data);
  jpeg_decompress_struct& info = decompressor.Info();
  const JpegColorModel model = ColorModelOf(info.jpeg_color_space);
  const bool ink = model == JpegColorModel::Cmyk || model == JpegColorModel::Ycck;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(scale);
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGRX;
  decompressor.Run(&CalcOutputSize, nullptr);

  if (int64_t{info.output_width} * info.output_height > kMaxJpegPixels)
    throw EOutOfResources("JPEG picture too large to decode");
  // The decoder writes every row, so the target's white would only be painted over.
  target.Overwrite(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height),
                   [&](PixelSurface surface) { decompressor.Run(ink ? &ReadCmykRows : &ReadBgrxRows, &surface); });
}
