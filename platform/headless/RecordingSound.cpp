/*
 * Both calls end in Record, which stores the line first and then hands the listener the stored
 * string.
 */
#include "RecordingSound.h"

void RecordingSound::SendCommand(const std::string& command) { Record(command); }

void RecordingSound::PlayWaveSound(const char* fileName, uint32_t flags) {
  Record("wave " + std::string(fileName ? fileName : "nil") + " " + std::to_string(flags));
}

void RecordingSound::Record(std::string line) {
  lines_.push_back(std::move(line));
  if (listener_) listener_(lines_.back());
}
