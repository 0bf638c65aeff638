// The Linux text engine: faces found by fontconfig, glyphs rendered by FreeType.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "FontLookup.h"
#include "SizedFont.h"
#include "interfaces/TextEngine.h"

class FreeTypeTextEngine final : public TextEngine {
 public:
  FreeTypeTextEngine();
  ~FreeTypeTextEngine() override;

  int32_t TextWidth(const TFont& font, std::string_view text) override;
  int32_t TextHeight(const TFont& font) override;
  void TextOut(const PixelSurface& surface, const TRect& clip, int32_t x, int32_t y, std::string_view text,
               const TFont& font, TColor background) override;

 private:
  struct LibraryDeleter {
    void operator()(FT_Library library) const;
  };
  struct FaceDeleter {
    void operator()(FT_Face face) const;
  };
  struct StyledFace {
    FT_Face Face;
    Synthesis Made;
  };
  using StyleKey = std::tuple<std::string, bool, bool>;
  using SizeKey = std::tuple<std::string, bool, bool, int32_t>;

  SizedFont& FontFor(const TFont& font);
  const StyledFace& FaceFor(const std::string& name, bool bold, bool italic);
  FT_Face OpenFace(const FontFile& file);

  // Declared in the order of dependence: sized fonts go before the faces they use,
  // and faces before the library.
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library_;
  FontLookup lookup_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FT_FaceRec_, FaceDeleter>> faces_;  // null: unusable
  std::map<StyleKey, StyledFace> styled_;
  std::map<SizeKey, std::unique_ptr<SizedFont>> sized_;
};
