// The commands of saverpack; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

void AddNewCommand(CLI::App& app);
void AddBuildCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddExtractCommand(CLI::App& app);
void AddDemoCommand(CLI::App& app);
void AddEffectCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);
// install and uninstall (Linux); their exit status goes to exitCode.
void AddInstallCommands(CLI::App& app, int& exitCode);
// installer: a Windows installer of a saver, made with makensis.
void AddInstallerCommand(CLI::App& app, int& exitCode);
