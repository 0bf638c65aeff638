#include "SaverOptions.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

// One option: its name, what it accepts (said when a value is refused), and how a value
// is stored; read returns false for a value that is not accepted.
struct OptionRule {
  std::string_view name;
  std::string_view accepts;
  bool (*read)(std::string_view value, SaverOptions& options);
};

// The whole text as a finite decimal number: no blanks, no hexadecimal, no inf or nan.
std::optional<double> ReadNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The pacing turns the seconds into the clock's whole ticks, which only a bounded value
// keeps within range; a minute is already far longer than any show wants.
bool ReadEffectSeconds(std::string_view value, SaverOptions& options) {
  const std::optional<double> seconds = ReadNumber(value);
  if (!seconds || *seconds < 0 || *seconds > kMaxEffectSeconds) return false;
  options.effectSeconds = *seconds;
  return true;
}

bool ReadSaverPath(std::string_view value, SaverOptions& options) {
  if (value.empty()) return false;
  options.saverPath = value;
  return true;
}

constexpr OptionRule kRules[] = {
    {"--effect-seconds", "a number of seconds from 0 to 60", &ReadEffectSeconds},
    {"--saver", "the path of a saver without its extension (dir/Ocean)", &ReadSaverPath},
};

const OptionRule* FindRule(std::string_view name) {
  for (const OptionRule& rule : kRules)
    if (rule.name == name) return &rule;
  return nullptr;
}

std::string Refusal(const OptionRule& rule, const std::optional<std::string>& value) {
  std::string line = std::string(rule.name) + " takes " + std::string(rule.accepts);
  return value ? line + ", not \"" + *value + "\"" : line + "; no value was given";
}

}  // namespace

TakenArguments TakeSaverOptions(const std::vector<std::string>& args) {
  TakenArguments taken;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t equals = arg.find('=');
    const OptionRule* rule = i > 0 ? FindRule(std::string_view(arg).substr(0, equals)) : nullptr;
    if (!rule) {
      taken.args.push_back(arg);
      continue;
    }
    std::optional<std::string> value;
    if (equals != std::string::npos)
      value = arg.substr(equals + 1);
    else if (i + 1 < args.size())
      value = args[++i];
    if (!value || !rule->read(*value, taken.options)) {
      taken.refusal = Refusal(*rule, value);
      return taken;
    }
  }
  const std::string& saver = taken.options.saverPath;
  if (!saver.empty() && !taken.args.empty()) taken.args[0] = saver.find('/') == std::string::npos ? "./" + saver : saver;
  return taken;
}
