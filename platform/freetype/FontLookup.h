// Finding font files by face name through fontconfig.
#pragma once

#include <string>
#include <vector>

struct _FcConfig;

struct FontFile {
  std::string Path;
  int Index = 0;  // face within a collection file
};

class FontLookup {
 public:
  FontLookup();
  ~FontLookup();
  FontLookup(const FontLookup&) = delete;
  FontLookup& operator=(const FontLookup&) = delete;

  // The installed font files for a face name and style, best first. A name that is not
  // installed yields its metric-compatible substitutes and then the default faces, so
  // the list is never empty while any font is installed.
  std::vector<FontFile> Candidates(const std::string& family, bool bold, bool italic) const;

 private:
  _FcConfig* config_;
};
