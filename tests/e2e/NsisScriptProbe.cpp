// Prints the installer script that saverpack would write for a saver named NAME with a
// .wav sound, without saverpack's own refusals: the tests make installers of names that
// saverpack refuses up front, to see the installer refuse them on the machine.
#include <cstdio>
#include <string>

#include "WindowsInstaller.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nsis_script_probe NAME\n");
    return 2;
  }
  const std::string name = argv[1];
  std::fputs(NsisScript({name, name, "", "", ".wav", ""}).c_str(), stdout);
  return 0;
}
