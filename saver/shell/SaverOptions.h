// slidesaver's own options. They begin with two dashes, which no run-mode switch does, and
// are taken out of the arguments, wherever they stand, before the mode is read.
#pragma once

#include <string>
#include <vector>

struct SaverOptions {
  // Each transition's drawing steps are spread over at least this long; 0 draws them as
  // fast as they come.
  double effectSeconds = 0;
  // The saver whose files are shown, as its program would be started (dir/Ocean); empty
  // for the name the program itself was started under. A host that picks a hack's
  // description by the command's first word needs the command to start slidesaver itself.
  std::string saverPath;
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
// The first option that is not accepted stops the reading with its refusal. A saver named
// by --saver takes the program's place in args[0]; a bare name is a file in the current
// folder, never a program looked up on the search path.
TakenArguments TakeSaverOptions(const std::vector<std::string>& args);
