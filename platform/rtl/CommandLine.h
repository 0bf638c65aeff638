// The program's arguments: ParamStr(0) is the program's own path as it was started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a raw command line: arguments are separated by characters 1 to 32, a
// double-quoted stretch may hold blanks, and the quotes themselves are dropped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Set once by the program entry, before anything reads the arguments.
void SetCommandLine(std::vector<std::string> args);

// Number of arguments, the program's path not counted.
int ParamCount();
// Argument n counted from 1 (0 is the program); empty where there is none.
std::string ParamStr(int n);
