/*
 * Feeds the slideshow engine from files that share the program's path and base name and differ
 * only in extension. Settings and pack are read first and handed through the private constructor;
 * once running, the engine asks back for pictures and for the sound's name.
 */
#include "CaScreenSaverMain.h"

#include "interfaces/Application.h"
#include "interfaces/FileSystem.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "util/CaUtils.h"

TCaScreenSaverMain::TCaScreenSaverMain(TCanvas* Canvas, const TRect& R, bool Preview)
    : TCaScreenSaverMain(Canvas, R, Preview, LoadFiles(Preview)) {}

// The base is built before FPack and FLoadedSettings exist, so its constructor must not call the
// two overrides.
TCaScreenSaverMain::TCaScreenSaverMain(TCanvas* Canvas, const TRect& R, bool Preview, LoadedFiles files)
    : TCbScreenSaver(Canvas, R, files.settings, Preview), FPack(std::move(files.pack)), FLoadedSettings(files.settings) {}

TCaScreenSaverMain::~TCaScreenSaverMain() { FPack.reset(); }

TCaScreenSaverMain::LoadedFiles TCaScreenSaverMain::LoadFiles(bool preview) {
  LoadedFiles files{LoadSettings(), OpenPack()};
  // Must happen before the engine copies the record; a later change would not reach it.
  if (preview) files.settings.FitToScreen = 1;
  return files;
}

// A missing file leaves the record all zero.
TSaverSettings TCaScreenSaverMain::LoadSettings() {
  const std::string p = ChangeFileExt(ApplicationExeName(), ".epc");
  return FileExists(p) ? ReadSettingsFile(p) : ZeroSettings();
}

// The reader is kept whether or not the signature matched.
std::unique_ptr<TCaUnpackImages> TCaScreenSaverMain::OpenPack() {
  const std::string p = ChangeFileExt(ApplicationExeName(), ".epi");
  if (!FileExists(p)) return nullptr;
  auto pack = std::make_unique<TCaUnpackImages>();
  pack->Open(p);
  return pack;
}

TGraphic* TCaScreenSaverMain::GetGraphic(int32_t n) {
  if (!FPack) throw Exception("No image pack beside the program");
  return FPack->GetImage(n);
}

std::string TCaScreenSaverMain::GetSoundFileName() {
  // SoundExt carries its own dot, as TCdSound matches ".mp3", not "mp3".
  return ChangeFileExt(GetDisplayPath(ApplicationExeName()), FixedText(FLoadedSettings.SoundExt));
}
