#include "SizedFont.h"

#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

#include "rtl/Cp1252.h"
#include "rtl/Exceptions.h"

namespace {

constexpr int32_t kNewCanvasPointSize = 8;
constexpr int32_t kMaxEmHeight = 1000;
// The slant of a made-up italic, tan 12 degrees in 16.16 fixed point: the shear that
// FreeType and most desktops use for oblique faces.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// a * b / c rounded halves away from zero, like the Windows MulDiv, without overflow.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t product = a * b;
  const int64_t half = c / 2;
  return product >= 0 ? (product + half) / c : (product - half) / c;
}

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

const TT_OS2* Os2Table(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 && os2->version != 0xFFFF ? os2 : nullptr;
}

// The ascent and descent in font units that the Windows mapper uses (the OS/2 table's
// Windows values), else the horizontal header's.
std::pair<long, long> CellExtent(FT_Face face) {
  const TT_OS2* os2 = Os2Table(face);
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) return {os2->usWinAscent, os2->usWinDescent};
  return {face->ascender, -face->descender};
}

}  // namespace

int32_t EmHeightFor(FT_Face face, int32_t pointSize) {
  if (pointSize == 0) pointSize = kNewCanvasPointSize;
  int64_t em = MulDiv(pointSize < 0 ? -int64_t{pointSize} : pointSize, 96, 72);
  if (pointSize < 0) {
    const auto [ascent, descent] = CellExtent(face);
    if (ascent + descent > 0) em = MulDiv(em, face->units_per_EM, ascent + descent);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(em, 1, kMaxEmHeight));
}

SizedFont::SizedFont(FT_Face face, int32_t emHeight, Synthesis synthesis)
    : face_(face), emHeight_(emHeight), synthesis_(synthesis) {
  if (FT_New_Size(face_, &size_) != 0) throw EOutOfResources("Out of memory for a font size");
  if (FT_Activate_Size(size_) != 0 || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(emHeight_)) != 0) {
    FT_Done_Size(size_);
    throw EOutOfResources("A font could not be scaled to " + std::to_string(emHeight_) + " pixels");
  }

  const auto [ascent, descent] = CellExtent(face_);
  const int64_t upem = face_->units_per_EM;
  ascent_ = static_cast<int32_t>(CeilDiv(std::max(0L, ascent) * emHeight_, upem));
  descent_ = static_cast<int32_t>(CeilDiv(std::max(0L, descent) * emHeight_, upem));

  // The underline position is the centre of the stroke; its top lies half a stroke above.
  const long underlineThickness = face_->underline_thickness > 0 ? face_->underline_thickness : upem / 20;
  underline_ = StrokeAt(face_->underline_position + underlineThickness / 2, underlineThickness);

  const TT_OS2* os2 = Os2Table(face_);
  if (os2 && os2->yStrikeoutSize > 0)
    strikeOut_ = StrokeAt(os2->yStrikeoutPosition, os2->yStrikeoutSize);
  else  // about half the height of a lower-case letter
    strikeOut_ = StrokeAt(upem / 4 + underlineThickness / 2, underlineThickness);
}

SizedFont::~SizedFont() { FT_Done_Size(size_); }

int32_t SizedFont::ScaleRounded(long units) const {
  return static_cast<int32_t>(MulDiv(units, emHeight_, face_->units_per_EM));
}

// Kept inside the line, so that a stroke below a shallow descent is still seen.
Stroke SizedFont::StrokeAt(long topAboveBaseline, long thickness) const {
  Stroke s;
  s.Thickness = std::clamp(ScaleRounded(thickness), 1, std::max(1, Height()));
  s.Top = std::clamp(ascent_ - ScaleRounded(topAboveBaseline), 0, std::max(0, Height() - s.Thickness));
  return s;
}

const Glyph& SizedFont::GlyphOf(uint8_t byte) {
  std::optional<Glyph>& slot = glyphs_[byte];
  if (!slot) slot = Render(byte);
  return *slot;
}

int64_t SizedFont::Width(std::string_view text) {
  int64_t width = 0;
  for (char c : text) width += GlyphOf(static_cast<uint8_t>(c)).Advance;
  return width;
}

// Loads the outline with light hinting (vertical only, so advances stay the rounded
// design widths), makes up bold and italic where the face has none, and renders
// 256-level coverage. A character the face lacks draws the face's missing-glyph shape.
Glyph SizedFont::Render(uint8_t byte) const {
  FT_Activate_Size(size_);
  const FT_UInt index = FT_Get_Char_Index(face_, Cp1252ToUnicode(byte));
  Glyph glyph;
  if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  FT_GlyphSlot slot = face_->glyph;
  glyph.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthesis_.Embolden) {
      // Thickened to the right by whole pixels, which the advance gains as well.
      const int32_t strength = std::max(1, (emHeight_ + 12) / 24);
      FT_Outline_EmboldenXY(&slot->outline, strength * 64, 0);
      glyph.Advance += strength;
    }
    if (synthesis_.Oblique) {
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return glyph;
  glyph.Left = slot->bitmap_left;
  glyph.Top = slot->bitmap_top;
  glyph.Width = static_cast<int32_t>(bitmap.width);
  glyph.Height = static_cast<int32_t>(bitmap.rows);
  glyph.Coverage.resize(static_cast<size_t>(glyph.Width) * glyph.Height);
  for (int32_t row = 0; row < glyph.Height; ++row)
    std::memcpy(glyph.Coverage.data() + static_cast<size_t>(row) * glyph.Width, bitmap.buffer + row * bitmap.pitch,
                static_cast<size_t>(glyph.Width));
  return glyph;
}
