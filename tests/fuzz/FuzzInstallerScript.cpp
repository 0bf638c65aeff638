// Any settings texts (Windows-1252, as the settings record holds them) in the Windows
// installer's script: each uninstall value comes back whole from its NSIS string, which
// neither ends early nor names a variable, and so does the first page's text, with the
// saver's name and the author's texts in it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WindowsInstaller.h"
#include "rtl/Cp1252.h"

namespace {

// What NSIS makes of a quoted string at install time; nothing when it is no plain string.
std::optional<std::string> Unquoted(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  std::string text;
  for (size_t i = 0; i < inner.size(); ++i) {
    const unsigned char c = inner[i];
    if (c == '"' || c < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '$') {
      text += static_cast<char>(c);
      continue;
    }
    const std::string_view rest = inner.substr(i + 1);
    if (rest.starts_with("$")) {
      text += '$';
      i += 1;
    } else if (rest.starts_with("\\\"") || rest.starts_with("\\r") || rest.starts_with("\\n") || rest.starts_with("\\t")) {
      text += rest[1] == '"' ? '"' : rest[1] == 'r' ? '\r' : rest[1] == 'n' ? '\n' : '\t';
      i += 2;
    } else if (rest.starts_with("{U+")) {
      const size_t close = rest.find('}');
      if (close == std::string_view::npos) return std::nullopt;
      text += static_cast<char>(std::strtoul(std::string(rest.substr(3, close - 3)).c_str(), nullptr, 16));
      i += close + 1;
    } else {
      return std::nullopt;  // a variable
    }
  }
  return text;
}

// The rest of the line that begins with the prefix; nothing when no line does.
std::optional<std::string_view> LineAfter(std::string_view script, std::string_view prefix) {
  const size_t at = script.find(prefix);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + prefix.size();
  return script.substr(start, script.find('\n', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts(4);
  size_t field = 0;
  for (size_t i = 0; i < size && field < texts.size(); ++i) {
    if (data[i] == 0) {
      ++field;
    } else {
      texts[field] += static_cast<char>(data[i]);
    }
  }
  WindowsSaver saver{"Ocean", Cp1252ToUtf8(texts[0]), Cp1252ToUtf8(texts[1]),
                     Cp1252ToUtf8(texts[2]), ".wav", Cp1252ToUtf8(texts[3])};
  const std::string script = NsisScript(saver);
  const std::string key = "  WriteRegStr HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ocean\" ";
  for (const auto& [value, text] : {std::pair{"\"DisplayName\" ", saver.displayName},
                                    std::pair{"\"Publisher\" ", saver.publisher},
                                    std::pair{"\"URLInfoAbout\" ", saver.url}}) {
    const std::optional<std::string_view> line = LineAfter(script, key + value);
    if (text.empty() && std::string_view(value) != "\"DisplayName\" ") {
      if (line) std::abort();  // an empty value is left out
      continue;
    }
    if (!line || Unquoted(*line) != text) std::abort();
  }
  const std::optional<std::string_view> welcome = LineAfter(script, "LangString WelcomeText ${LANG_ENGLISH} ");
  const std::optional<std::string> page = welcome ? Unquoted(*welcome) : std::nullopt;
  if (!page) std::abort();
  for (const std::string* text : {&saver.displayName, &saver.publisher, &saver.url, &saver.copyright}) {
    if (page->find(*text) == std::string::npos) std::abort();
  }
  return 0;
}
