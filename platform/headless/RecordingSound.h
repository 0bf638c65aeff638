// Sound services that play nothing and write down every call, one line each: the command
// itself, or "wave <path> <flags>" ("wave nil 1" for the call that stops the wave).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interfaces/Sound.h"

class RecordingSound : public SoundServices {
 public:
  using LineListener = std::function<void(const std::string& line)>;

  // listener, when given, hears each line as it is recorded (a tool prints it at once).
  explicit RecordingSound(LineListener listener = {}) : listener_(std::move(listener)) {}

  void SendCommand(const std::string& command) override;
  void PlayWaveSound(const char* fileName, uint32_t flags) override;

  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  void Record(std::string line);

  LineListener listener_;
  std::vector<std::string> lines_;
};
