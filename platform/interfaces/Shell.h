// The system shell's view of files.
#pragma once

#include <optional>
#include <string>

// The name under which the shell shows the file to the user (no folder; without the
// extension when the shell hides known extensions), or nothing when it cannot name it.
std::optional<std::string> ShellDisplayName(const std::string& fileName);
