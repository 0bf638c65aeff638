// slidesaver's own options. They begin with two dashes, which no run-mode switch does, and
// are taken out of the arguments, wherever they stand, before the mode is read.
#pragma once

#include <string>
#include <vector>

struct SaverOptions {
  // Each transition's drawing steps are spread over at least this long; 0 draws them as
  // fast as they come.
  double effectSeconds = 0;
};

// The longest transition that --effect-seconds asks for.
inline constexpr double kMaxEffectSeconds = 60;

// The exit code of a program started with an option it does not accept.
inline constexpr int kRefusedOptionExitCode = 2;

struct TakenArguments {
  std::vector<std::string> args;  // the program's path and what is left for the run modes
  SaverOptions options;
  std::string refusal;  // one line naming the option and what it accepts; empty when all were good
};

// Takes "--name VALUE" and "--name=VALUE" out of args (args[0] is the program's path).
// The first option that is not accepted stops the reading with its refusal.
TakenArguments TakeSaverOptions(const std::vector<std::string>& args);
