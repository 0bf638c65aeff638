// Sound.h names the wave flags as constants; it must come before the system headers,
// which define the same names as macros of the same values.
#include "interfaces/Sound.h"

#include "Win32Headers.h"
#include <mmsystem.h>

namespace {

// The multimedia library's command strings and wave player; return values are ignored.
class WinMmSound : public SoundServices {
 public:
  void SendCommand(const std::string& command) override { mciSendStringA(command.c_str(), nullptr, 0, nullptr); }
  void PlayWaveSound(const char* fileName, uint32_t flags) override { sndPlaySoundA(fileName, flags); }
};

}  // namespace

SoundServices& PlatformSoundServices() {
  static WinMmSound sound;
  return sound;
}
