// The multimedia services a sound player speaks to: a command-string interface for
// devices opened under an alias, and a player of wave files.
#pragma once

#include <cstdint>
#include <string>

// Flags of PlayWaveSound.
inline constexpr uint32_t SND_ASYNC = 0x0001;  // return at once, play in the background
inline constexpr uint32_t SND_LOOP = 0x0008;   // repeat until stopped

class SoundServices {
 public:
  virtual ~SoundServices() = default;
  // A command string such as "open \"/savers/Ocean.mp3\" alias mp wait", "play mp repeat",
  // "play mp", "stop mp" or "close mp". Failures are not reported.
  virtual void SendCommand(const std::string& command) = 0;
  // Starts the wave file (nullptr: stops the wave that plays). Failures are not reported.
  virtual void PlayWaveSound(const char* fileName, uint32_t flags) = 0;
};

// The services every player uses. Programs install the platform's at start; until then
// (and in tools that never sound) commands go nowhere.
SoundServices& CurrentSoundServices();
void SetSoundServices(SoundServices* services);

// The platform's own services, defined by the sound backend that the program links (on
// Linux the saver makes its SdlSound itself, tied to the platform's timers).
SoundServices& PlatformSoundServices();
