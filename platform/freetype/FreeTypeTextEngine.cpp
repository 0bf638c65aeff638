/*
 * Measures and draws text with FreeType, going from a font description to glyphs through three
 * caches. FontFor looks for a sized font; on a miss FaceFor picks the first candidate file that
 * opens, and OpenFace keeps the opened face, or the failure, for later calls. The later caches
 * hold plain pointers to faces that faces_ owns, so those faces must stay open while sized fonts
 * use them. A reference from FontFor holds only until its next call, which may empty the sized
 * cache.
 */
#include "FreeTypeTextEngine.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <limits>

#include "rtl/Exceptions.h"

namespace {

// Enough for every face and size a saver's captions and title page use; past it the
// sized fonts are dropped and rebuilt on demand, the opened faces stay.
constexpr size_t kMaxSizedFonts = 64;

bool FaceIsBold(FT_Face face) {
  if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
  // Some faces leave the style flag unset though they are heavy, so the weight decides, from 600
  // up. FreeType marks a missing OS/2 table with version 0xFFFF.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600;
}

bool FaceIsItalic(FT_Face face) { return (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A rectangle in 64-bit coordinates, so that a far-off origin plus a width cannot overflow.
struct Area {
  int64_t Left, Top, Right, Bottom;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// Areas that do not meet come out inverted, which IsEmpty catches: 0 to 10 and 20 to 30 give a
// Left of 20 and a Right of 10.
Area Overlap(const Area& a, const Area& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

Area AreaOf(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Adding 127 rounds to the nearest value. Under 200, over 0 and coverage 64 give (200 * 191 + 127)
// / 255 = 150; coverage 0 and 255 return the two inputs exactly.
uint32_t Mix(uint32_t under, uint32_t over, uint32_t coverage) {
  return (over * coverage + under * (255 - coverage) + 127) / 255;
}

Pixel Blend(Pixel under, Pixel over, uint32_t coverage) {
  return MakePixel(static_cast<uint8_t>(Mix(PixelRed(under), PixelRed(over), coverage)),
                   static_cast<uint8_t>(Mix(PixelGreen(under), PixelGreen(over), coverage)),
                   static_cast<uint8_t>(Mix(PixelBlue(under), PixelBlue(over), coverage)));
}

// Does no clipping of its own: the area must already lie within the surface.
void Fill(const PixelSurface& s, const Area& a, Pixel p) {
  if (a.IsEmpty()) return;
  for (int64_t y = a.Top; y < a.Bottom; ++y)
    std::fill_n(s.Row(static_cast<int32_t>(y)) + a.Left, static_cast<size_t>(a.Right - a.Left), p);
}

// The glyph's coverage blended in the text colour over what the surface holds, inside area.
void BlendGlyph(const PixelSurface& s, const Area& area, const Glyph& g, int64_t left, int64_t top, Pixel colour) {
  const Area target = Overlap(area, {left, top, left + g.Width, top + g.Height});
  for (int64_t y = target.Top; y < target.Bottom; ++y) {
    // Coverage is one byte a pixel, counted from the glyph's own corner. If clipping skips two
    // rows of a glyph 8 wide, reading starts at byte 16.
    const uint8_t* coverage = g.Coverage.data() + (y - top) * g.Width;
    Pixel* row = s.Row(static_cast<int32_t>(y));
    for (int64_t x = target.Left; x < target.Right; ++x) {
      const uint8_t c = coverage[x - left];
      if (c == 255)
        row[x] = colour;
      else if (c != 0)
        row[x] = Blend(row[x], colour, c);
    }
  }
}

// A stroke runs the full length of the line, like the text call's own underline.
void DrawStroke(const PixelSurface& s, const Area& band, const Area& line, const Stroke& stroke, Pixel colour) {
  const int64_t top = line.Top + stroke.Top;
  Fill(s, Overlap(band, {line.Left, top, line.Right, top + stroke.Thickness}), colour);
}

}  // namespace

void FreeTypeTextEngine::LibraryDeleter::operator()(FT_Library library) const { FT_Done_FreeType(library); }

void FreeTypeTextEngine::FaceDeleter::operator()(FT_Face face) const { FT_Done_Face(face); }

FreeTypeTextEngine::FreeTypeTextEngine() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw Exception("The font renderer could not be started");
  library_.reset(library);
}

FreeTypeTextEngine::~FreeTypeTextEngine() = default;

FT_Face FreeTypeTextEngine::OpenFace(const FontFile& file) {
  // The entry goes in before the file is opened, so a file that fails stays as null and is not
  // tried again.
  auto [it, added] = faces_.try_emplace({file.Path, file.Index});
  if (added) {
    FT_Face face = nullptr;
    if (FT_New_Face(library_.get(), file.Path.c_str(), file.Index, &face) == 0) {
      it->second.reset(face);
      if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) it->second.reset();
    }
  }
  return it->second.get();
}

const FreeTypeTextEngine::StyledFace& FreeTypeTextEngine::FaceFor(const std::string& name, bool bold, bool italic) {
  const StyleKey key{name, bold, italic};
  if (auto it = styled_.find(key); it != styled_.end()) return it->second;
  for (const FontFile& file : lookup_.Candidates(name, bold, italic)) {
    if (FT_Face face = OpenFace(file)) {
      // Synthesis makes up just what the face lacks: bold italic asked of a bold upright face
      // gives {false, true}.
      const Synthesis made{bold && !FaceIsBold(face), italic && !FaceIsItalic(face)};
      return styled_.emplace(key, StyledFace{face, made}).first->second;
    }
  }
  throw EOutOfResources("No installed font can stand in for \"" + name + "\"");
}

SizedFont& FreeTypeTextEngine::FontFor(const TFont& font) {
  const bool bold = (font.Style & fsBold) != 0, italic = (font.Style & fsItalic) != 0;
  // Colour, underline and strikeout stay out of the key, because TextOut applies them and the
  // glyphs do not depend on them.
  const SizeKey key{font.Name, bold, italic, font.Size};
  if (auto it = sized_.find(key); it != sized_.end()) return *it->second;
  const StyledFace& face = FaceFor(font.Name, bold, italic);
  auto sized = std::make_unique<SizedFont>(face.Face, EmHeightFor(face.Face, font.Size), face.Made);
  // The new font is built first, so a failure there leaves the cache as it was. The 65th font
  // empties the cache and is then its one entry.
  if (sized_.size() >= kMaxSizedFonts) sized_.clear();
  return *sized_.emplace(key, std::move(sized)).first->second;
}

int32_t FreeTypeTextEngine::TextWidth(const TFont& font, std::string_view text) {
  return ClampToInt32(FontFor(font).Width(text));
}

int32_t FreeTypeTextEngine::TextHeight(const TFont& font) { return FontFor(font).Height(); }

// The band is filled first and the glyphs blended over it pen position by pen position,
// so overlapping neighbours (italic overhangs) blend over each other. Glyph parts that
// reach beyond the band are cut off: the text touches nothing outside its band.
void FreeTypeTextEngine::TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y,
                                 std::string_view text, const TFont& font, TColor background) {
  SizedFont& sized = FontFor(font);
  const Area line{x, y, x + sized.Width(text), int64_t{y} + sized.Height()};
  // Clipping to the surface here keeps the row access of all later drawing in bounds.
  const Area band = Overlap(Overlap(line, AreaOf(clip)), AreaOf(surface.Bounds()));
  if (band.IsEmpty()) return;
  Fill(surface, band, ColorToPixel(background));

  const Pixel colour = ColorToPixel(font.Color);
  // Glyph tops count upwards from the baseline: y = 20 and an ascent of 11 put it at 31, and a
  // glyph with Top 9 starts at row 22.
  const int64_t baseline = int64_t{y} + sized.Ascent();
  int64_t pen = x;
  for (char c : text) {
    // Where char is signed, the byte 0xE9 would otherwise be looked up as -23 instead of 233.
    const Glyph& g = sized.GlyphOf(static_cast<uint8_t>(c));
    if (!g.Coverage.empty()) BlendGlyph(surface, band, g, pen + g.Left, baseline - g.Top, colour);
    pen += g.Advance;
  }
  // Strokes come last so that they lie over the glyphs.
  if (font.Style & fsUnderline) DrawStroke(surface, band, line, sized.Underline(), colour);
  if (font.Style & fsStrikeOut) DrawStroke(surface, band, line, sized.StrikeOut(), colour);
}

TextEngine& PlatformTextEngine() {
  static FreeTypeTextEngine engine;
  return engine;
}
