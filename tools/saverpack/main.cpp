// saverpack: builds a saver's data files from a manifest, inspects them, extracts
// pictures, previews effects and renders whole shows to PNG files; on Linux it installs
// savers for the user and removes them, and makes Windows installers.
#include <cstdio>
#include <exception>

#include "Commands.h"
#include "interfaces/TextEngine.h"

int main(int argc, char** argv) {
  CLI::App app{"saverpack: make, inspect, preview and install picture-slideshow savers"};
  app.require_subcommand(1);
  AddNewCommand(app);
  AddBuildCommand(app);
  AddInfoCommand(app);
  AddExtractCommand(app);
  AddDemoCommand(app);
  AddEffectCommand(app);
  AddRenderCommand(app);
  int exitCode = 0;
#ifndef _WIN32
  AddInstallCommands(app, exitCode);
  AddInstallerCommand(app, exitCode);
#endif
  try {
    SetTextEngine(&PlatformTextEngine());
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saverpack: %s\n", e.what());
    return 1;
  }
  return exitCode;
}
