// Any bytes as an RMI file and as a command string for the sound backend.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdl/SdlSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> midi = MidiInsideRmi({data, size});
  // The MIDI data is a part of the file, never beyond it.
  if (!midi.empty() && (midi.data() < data || midi.data() + midi.size() > data + size)) std::abort();
  const MciCommand command = ParseMciCommand({reinterpret_cast<const char*>(data), size});
  if (command.verb == MciCommand::Verb::Unknown && !command.alias.empty()) std::abort();
  return 0;
}
