// The background sound player: one sound file at a time, MP3 and WAV repeating until
// stopped, MIDI played once. It speaks to the multimedia services installed for the
// program; their failures are never looked at.
#pragma once

#include <cstdint>
#include <string>

enum TSoundKind : uint8_t { skNone = 0, skMp3 = 1, skWav = 2, skMid = 3, skRmi = 4 };

class TCdSound {
 public:
  TCdSound() = default;
  ~TCdSound();
  TCdSound(const TCdSound&) = delete;
  TCdSound& operator=(const TCdSound&) = delete;

  // Stops what plays, then starts path; a file of no known kind plays nothing but still
  // leaves the player playing until Stop.
  void Play(const std::string& path);
  void Stop();

  bool Playing() const { return !FStopped; }
  TSoundKind Kind() const { return FKind; }

 private:
  void SetKindFromExt(const std::string& ext);

  bool FStopped = true;
  TSoundKind FKind = skNone;
};
