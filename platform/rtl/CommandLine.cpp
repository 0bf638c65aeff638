/*
 * Cuts a raw command line into arguments and keeps one process-wide list that ParamCount and
 * ParamStr read; until SetCommandLine fills it, they answer 0 and an empty string.
 */
#include "CommandLine.h"

namespace {

std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}

bool IsSeparator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> result;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i >= line.size() || line[i] == '\0') break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && line[i] != '\0'; ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && IsSeparator(c)) {
        break;
      } else {
        arg += c;
      }
    }
    // An argument written as just a pair of quotes is kept as an empty string, and an unclosed
    // quote runs to the end of the line.
    result.push_back(std::move(arg));
  }
  return result;
}

void SetCommandLine(std::vector<std::string> args) { Args() = std::move(args); }

int ParamCount() { return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1; }

std::string ParamStr(int n) {
  if (n < 0 || n >= static_cast<int>(Args().size())) return {};
  return Args()[static_cast<size_t>(n)];
}
