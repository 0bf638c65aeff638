/*
 * Plays one sound by choosing a service from the path's extension: wave files use the wave call,
 * MP3 and MIDI use text commands. Play records the kind and Stop reads it to end the sound by the
 * same route.
 */
#include "engine/CdSound.h"

#include "interfaces/Sound.h"
#include "rtl/SysUtils.h"

namespace {

// Every sound of the command interface is opened under this one alias, so opening a
// second one without closing the first would fail.
const std::string kAlias = "mp";

void SendCommand(const std::string& command) { CurrentSoundServices().SendCommand(command); }

void OpenUnderAlias(const std::string& path) { SendCommand("open \"" + path + "\" alias " + kAlias + " wait"); }

}  // namespace

TCdSound::~TCdSound() {
  if (!FStopped) Stop();
}

void TCdSound::SetKindFromExt(const std::string& ext) {
  const std::string e = LowerCase(ext);
  if (e == ".mp3")
    FKind = skMp3;
  else if (e == ".wav")
    FKind = skWav;
  else if (e == ".mid")
    FKind = skMid;
  else if (e == ".rmi")
    FKind = skRmi;
  else
    FKind = skNone;
}

void TCdSound::Play(const std::string& path) {
  // Must precede SetKindFromExt, which overwrites the kind Stop needs: otherwise a WAV following
  // an MP3 would leave the alias open.
  if (!FStopped) Stop();
  FStopped = false;
  SetKindFromExt(ExtractFileExt(path));
  switch (FKind) {
    case skMp3:
      OpenUnderAlias(path);
      SendCommand("play " + kAlias + " repeat");
      break;
    case skWav:
      // SND_LOOP works only together with SND_ASYNC, which also lets the call return at once.
      CurrentSoundServices().PlayWaveSound(path.c_str(), SND_ASYNC | SND_LOOP);
      break;
    case skMid:
    case skRmi:
      OpenUnderAlias(path);
      SendCommand("play " + kAlias);
      break;
    case skNone:
      break;
  }
}

void TCdSound::Stop() {
  if (FStopped) return;
  FStopped = true;
  switch (FKind) {
    case skMp3:
    case skMid:
    case skRmi:
      SendCommand("stop " + kAlias);
      // Stopping alone keeps the alias taken; closing frees it for the next open.
      SendCommand("close " + kAlias);
      break;
    case skWav:
      // A null name ends the wave sound now playing.
      CurrentSoundServices().PlayWaveSound(nullptr, SND_ASYNC);
      break;
    case skNone:
      break;
  }
  FKind = skNone;
}
