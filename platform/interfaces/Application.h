// The running program as the system knows it.
#pragma once

#include <string>
#include <vector>

// The program's own full file name as it was started: a link or a copy named after a
// saver (Ocean, Ocean.scr) gives that name, so that the saver's files are found beside it.
std::string ApplicationExeName();

// A lock of this user's, held for the rest of the process's life: true for the first
// process that asks for the name while no other holds it, and whenever no lock can be
// kept where only this user can write.
bool TakeUserLock(const std::string& name);

// The program's arguments as the system passed them, the program's own path first. On
// Windows they are split from the raw command line by the run-time rule (SplitCommandLine).
std::vector<std::string> ProgramArguments(int argc, char** argv);
