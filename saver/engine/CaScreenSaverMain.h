// The concrete slideshow: settings, pictures and sound from the files beside the program.
#pragma once

#include <memory>

#include "data/CaUnpack.h"
#include "engine/CbScreenSaver.h"

class TCaScreenSaverMain : public TCbScreenSaver {
 public:
  // Reads the settings file and the image pack beside the program, then builds the
  // engine. In the preview pictures are always fitted. A file that exists but cannot be
  // read raises its error to the caller.
  TCaScreenSaverMain(TCanvas* Canvas, const TRect& R, bool Preview);
  ~TCaScreenSaverMain() override;

 protected:
  TGraphic* GetGraphic(int32_t n) override;
  std::string GetSoundFileName() override;

 private:
  // What is read before the engine is built: the engine copies the settings and paints
  // the title page while it is constructed.
  struct LoadedFiles {
    TSaverSettings settings;
    std::unique_ptr<TCaUnpackImages> pack;
  };
  static LoadedFiles LoadFiles(bool preview);
  static TSaverSettings LoadSettings();
  static std::unique_ptr<TCaUnpackImages> OpenPack();

  TCaScreenSaverMain(TCanvas* Canvas, const TRect& R, bool Preview, LoadedFiles files);

  std::unique_ptr<TCaUnpackImages> FPack;
  TSaverSettings FLoadedSettings;
};
