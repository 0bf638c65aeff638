#include "FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "rtl/Exceptions.h"

namespace {

// Windows' bitmap faces have no scalable version here; each gets the outline face that
// takes its place on Windows itself. Naming it after the original keeps a real installed
// copy first, and the metric aliases of fontconfig then lead on to a compatible face
// ("Arial" to Liberation Sans), which is narrower and closer to the original than the
// generic sans default.
struct StandIn {
  const char* Face;
  const char* Replacement;
};
constexpr StandIn kStandIns[] = {
    {"MS Sans Serif", "Arial"},
    {"MS Serif", "Times New Roman"},
};

const char* StandInFor(const std::string& family) {
  for (const StandIn& s : kStandIns)
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                           reinterpret_cast<const FcChar8*>(s.Face)) == 0)
      return s.Replacement;
  return nullptr;
}

struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::unique_ptr<FcPattern, PatternDeleter> QueryPattern(const std::string& family, bool bold, bool italic) {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!pattern) throw EOutOfResources("Out of memory while looking up a font");
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (const char* standIn = StandInFor(family))
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(standIn));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  return pattern;
}

// Printable ASCII: a face without it (a symbol or CJK-only face) would draw every
// letter as a missing-glyph box, so such a face gives way to the next candidate.
const FcCharSet* PrintableAscii() {
  static const std::unique_ptr<FcCharSet, CharSetDeleter> ascii = [] {
    std::unique_ptr<FcCharSet, CharSetDeleter> set(FcCharSetCreate());
    for (FcChar32 c = 0x20; c <= 0x7E; ++c) FcCharSetAddChar(set.get(), c);
    return set;
  }();
  return ascii.get();
}

bool ShowsPrintableAscii(const FcPattern* font) {
  FcCharSet* chars = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetIsSubset(PrintableAscii(), chars);
}

}  // namespace

FontLookup::FontLookup() : config_(FcInitLoadConfigAndFonts()) {
  if (!config_) throw Exception("The font configuration could not be loaded");
}

FontLookup::~FontLookup() { FcConfigDestroy(config_); }

std::vector<FontFile> FontLookup::Candidates(const std::string& family, bool bold, bool italic) const {
  auto pattern = QueryPattern(family, bold, italic);
  FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(config_, pattern.get(), FcFalse, nullptr, &result));
  std::vector<FontFile> files;
  if (!sorted) return files;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcChar8* path = nullptr;
    int index = 0;
    if (!ShowsPrintableAscii(sorted->fonts[i]) || FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
      continue;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    files.push_back({reinterpret_cast<const char*>(path), index});
  }
  return files;
}
