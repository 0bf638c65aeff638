// Sound on Linux through SDL2_mixer: the command strings and wave calls of the multimedia
// services, carried out on one audio device that opens on first use. MP3, WAV and MIDI
// files open under an alias; MIDI is rendered with a General MIDI sound font. A file that
// is missing or cannot be played, or a machine without audio, makes the call do nothing;
// only the missing device is told, to whoever asked (the audio libraries say nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "interfaces/Sound.h"

// One command string taken apart. Keywords and aliases are compared without regard to case.
struct MciCommand {
  enum class Verb { Unknown, Open, Play, Stop, Close };
  Verb verb = Verb::Unknown;
  std::string alias;    // lower case; for an open without "alias", the file name
  std::string path;     // open: the file, without its quotes
  bool repeat = false;  // play: start again at the end, until stopped
};
MciCommand ParseMciCommand(std::string_view command);

// The standard MIDI file that an RMI file wraps (the "data" chunk of a RIFF "RMID" form);
// empty when the bytes are no such file.
std::span<const uint8_t> MidiInsideRmi(std::span<const uint8_t> bytes);

// SDL2_mixer has a single device and a single music stream: keep one instance alive at a
// time. Destroying it stops every sound and closes the device.
class SdlSound : public SoundServices {
 public:
  SdlSound();
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // The device opens only once mayOpen says yes (the user's one sound lock, say): until
  // then the calls are kept, and mayOpen is asked again about once a second from a
  // timer, so the timer service must outlive this object; then what was asked for
  // starts. Nothing asks before the first call that needs the device.
  void OpenOnlyThrough(std::function<bool()> mayOpen);
  // Called once, with the reason, when the audio device cannot be opened.
  void OnUnavailable(std::function<void(const std::string&)> report);

  void SendCommand(const std::string& command) override;
  // Every wave plays in the background; SND_LOOP repeats it until the next call.
  void PlayWaveSound(const char* fileName, uint32_t flags) override;

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};
