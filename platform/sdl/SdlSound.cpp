#include "sdl/SdlSound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "interfaces/FileSystem.h"
#include "interfaces/Timer.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace {

// Debian's General MIDI sound font (package fluid-soundfont-gm).
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Background music tolerates latency: a large buffer keeps the mixer thread idle.
constexpr int kSampleRate = 44100;
constexpr int kChunkSamples = 2048;
// Waves play on a channel of their own, apart from the one music stream.
constexpr int kWaveChannel = 0;
// How often a closed gate is asked again.
constexpr uint32_t kGateRetryMs = 1000;

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      words.emplace_back(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const size_t end = std::min(text.find_first_of(" \t", i), text.size());
      words.emplace_back(text.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// ALSA writes its own errors to stderr, line after line, when it finds no sound card
// (SDL reaches it when no sound server runs). The saver reports a missing device itself,
// in one line, so ALSA's handler is replaced by a silent one in the library that SDL
// loads: the same shared object, and so the same handler.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA: nothing to silence; the handle stays open for SDL
  using SetHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(SilentAlsaError);
}

uint32_t ReadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The whole sound file, read the platform's way: anything but a regular file, such as a
// FIFO whose open would wait for a writer, is a file that cannot be read.
bool ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes) {
  try {
    bytes = ReadWholeFile(path, ShareMode::DenyWrite);
    return true;
  } catch (const EFOpenError&) {
    return false;
  }
}

// The decoder follows the extension, as the multimedia services choose a device by it.
Mix_MusicType MusicTypeOf(const std::string& path) {
  const std::string ext = LowerCase(ExtractFileExt(path));
  if (ext == ".mp3") return MUS_MP3;
  if (ext == ".wav") return MUS_WAV;
  if (ext == ".mid" || ext == ".rmi") return MUS_MID;
  return MUS_NONE;
}

}  // namespace

MciCommand ParseMciCommand(std::string_view command) {
  MciCommand parsed;
  const std::vector<std::string> words = SplitWords(command);
  if (words.size() < 2) return parsed;
  const std::string verb = LowerCase(words[0]);
  if (verb == "open") {
    parsed.verb = MciCommand::Verb::Open;
    parsed.path = words[1];
    parsed.alias = LowerCase(words[1]);
    for (size_t i = 2; i + 1 < words.size(); ++i)
      if (LowerCase(words[i]) == "alias") parsed.alias = LowerCase(words[i + 1]);
    return parsed;
  }
  if (verb == "play")
    parsed.verb = MciCommand::Verb::Play;
  else if (verb == "stop")
    parsed.verb = MciCommand::Verb::Stop;
  else if (verb == "close")
    parsed.verb = MciCommand::Verb::Close;
  else
    return parsed;
  parsed.alias = LowerCase(words[1]);
  for (size_t i = 2; i < words.size(); ++i)
    if (parsed.verb == MciCommand::Verb::Play && LowerCase(words[i]) == "repeat") parsed.repeat = true;
  return parsed;
}

std::span<const uint8_t> MidiInsideRmi(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "RMID", 4) != 0)
    return {};
  size_t at = 12;
  while (bytes.size() - at >= 8) {
    const uint8_t* header = bytes.data() + at;
    const size_t available = bytes.size() - at - 8;
    const size_t length = std::min<size_t>(ReadLe32(header + 4), available);
    if (std::memcmp(header, "data", 4) == 0) return bytes.subspan(at + 8, length);
    at += 8 + length + (length & 1);  // chunks are padded to an even length
    if (at > bytes.size()) break;
  }
  return {};
}

// The open audio device and the sounds on it. Everything SDL lives here.
struct SdlSound::Device {
  // A file opened under an alias: its bytes stay alive as long as the music reads them.
  // While the device waits for the gate, the file is read but not yet loaded.
  struct OpenMusic {
    std::vector<uint8_t> bytes;
    std::span<const uint8_t> content;  // within bytes: what the decoder reads
    Mix_MusicType type = MUS_NONE;
    Mix_Music* music = nullptr;
  };
  // A wave started while the device waits for the gate.
  struct WaitingWave {
    std::vector<uint8_t> bytes;
    bool loop = false;
  };

  // Waiting: the gate said no; the calls are kept and the gate is asked again by a timer.
  enum class State { Closed, Waiting, Open, Unavailable };
  State state = State::Closed;
  std::map<std::string, OpenMusic> opened;  // by alias
  std::string playingAlias;                 // the alias in the music stream, if any
  bool playingRepeats = false;
  Mix_Chunk* wave = nullptr;
  std::optional<WaitingWave> waitingWave;
  std::function<void(const std::string&)> onUnavailable;
  std::function<bool()> gate;
  std::unique_ptr<TTimer> gateTimer;

  ~Device() {
    if (state != State::Open) return;
    StopWave();
    Mix_HaltMusic();
    for (auto& [alias, open] : opened) Mix_FreeMusic(open.music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The device is usable, or the calls may be kept until it is.
  bool Usable() {
    if (state == State::Closed) OpenDevice();
    return state == State::Open || state == State::Waiting;
  }

  // Tried once past the gate: a machine without audio stays without it for this run.
  void OpenDevice() {
    if (gate && !gate()) {
      WaitForGate();
      return;
    }
    state = TryOpen() ? State::Open : State::Unavailable;
    if (state == State::Unavailable && onUnavailable) onUnavailable(SDL_GetError());
  }

  void WaitForGate() {
    state = State::Waiting;
    if (gateTimer) {
      gateTimer->SetEnabled(true);
      return;
    }
    gateTimer = std::make_unique<TTimer>();
    gateTimer->SetInterval(kGateRetryMs);
    gateTimer->OnTimer = [this] { AskGateAgain(); };
  }

  // From the timer: the timer is only disabled here, as its own handler is running. A
  // sound stopped while it waited no longer asks; the next one asks again.
  void AskGateAgain() {
    const bool anythingWaits = !opened.empty() || waitingWave;
    if (anythingWaits && !gate()) return;
    gateTimer->SetEnabled(false);
    state = State::Closed;
    if (!anythingWaits) return;
    gate = nullptr;  // held for the rest of the run
    OpenDevice();
    if (state == State::Open) StartWhatWaited();
  }

  void StartWhatWaited() {
    for (auto it = opened.begin(); it != opened.end();) it = Load(it->second) ? std::next(it) : Forget(it);
    if (!playingAlias.empty()) StartMusic(opened.at(playingAlias), playingRepeats);
    if (waitingWave) {
      const WaitingWave waited = std::move(*waitingWave);
      waitingWave.reset();
      PlayWave(waited.bytes, waited.loop);
    }
  }

  std::map<std::string, OpenMusic>::iterator Forget(std::map<std::string, OpenMusic>::iterator it) {
    if (it->first == playingAlias) playingAlias.clear();
    return opened.erase(it);
  }

  static bool TryOpen() {
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Decoders that fail to load leave only their files unplayable.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_MID);
    Mix_SetSoundFonts(kSoundFont);
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  static bool Load(OpenMusic& open) {
    SDL_RWops* source = SDL_RWFromConstMem(open.content.data(), static_cast<int>(open.content.size()));
    open.music = Mix_LoadMUSType_RW(source, open.type, SDL_TRUE);
    return open.music != nullptr;
  }

  void Open(const MciCommand& command) {
    if (opened.contains(command.alias)) return;  // the alias is in use
    OpenMusic open;
    if (!ReadSoundFile(command.path, open.bytes)) return;
    open.type = MusicTypeOf(command.path);
    open.content = open.bytes;
    if (LowerCase(ExtractFileExt(command.path)) == ".rmi") open.content = MidiInsideRmi(open.content);
    if (open.content.empty() || open.content.size() > INT32_MAX || !Usable()) return;
    // A vector's elements stay where they are when it moves: content still points into bytes.
    if (state == State::Waiting || Load(open)) opened.emplace(command.alias, std::move(open));
  }

  void StartMusic(OpenMusic& open, bool repeats) {
    // Mixer loops: -1 repeats for ever, 1 plays through once.
    if (Mix_PlayMusic(open.music, repeats ? -1 : 1) != 0) playingAlias.clear();
  }

  void Play(const MciCommand& command) {
    const auto found = opened.find(command.alias);
    if (found == opened.end()) return;
    playingAlias = command.alias;
    playingRepeats = command.repeat;
    if (state == State::Open) StartMusic(found->second, command.repeat);
  }

  void Stop(const std::string& alias) {
    if (alias != playingAlias) return;
    if (state == State::Open) Mix_HaltMusic();
    playingAlias.clear();
  }

  void Close(const std::string& alias) {
    const auto found = opened.find(alias);
    if (found == opened.end()) return;
    Stop(alias);
    Mix_FreeMusic(found->second.music);
    opened.erase(found);
  }

  void StopWave() {
    waitingWave.reset();
    if (!wave) return;
    Mix_FreeChunk(wave);  // halts the channel that plays it
    wave = nullptr;
  }

  void StartWave(const char* fileName, bool loop) {
    // A missing file leaves the device as it is.
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(fileName, bytes) || bytes.size() > INT32_MAX || !Usable()) return;
    if (state == State::Waiting)
      waitingWave = WaitingWave{std::move(bytes), loop};
    else
      PlayWave(bytes, loop);
  }

  void PlayWave(const std::vector<uint8_t>& bytes, bool loop) {
    // The chunk holds the decoded samples: the file's bytes are needed only while it loads.
    wave = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), SDL_TRUE);
    if (wave && Mix_PlayChannel(kWaveChannel, wave, loop ? -1 : 0) < 0) StopWave();
  }
};

SdlSound::SdlSound() : device_(std::make_unique<Device>()) {}

SdlSound::~SdlSound() = default;

void SdlSound::OpenOnlyThrough(std::function<bool()> gate) { device_->gate = std::move(gate); }

void SdlSound::OnUnavailable(std::function<void(const std::string&)> report) {
  device_->onUnavailable = std::move(report);
}

void SdlSound::SendCommand(const std::string& command) {
  const MciCommand parsed = ParseMciCommand(command);
  switch (parsed.verb) {
    case MciCommand::Verb::Open:
      device_->Open(parsed);
      break;
    case MciCommand::Verb::Play:
      device_->Play(parsed);
      break;
    case MciCommand::Verb::Stop:
      device_->Stop(parsed.alias);
      break;
    case MciCommand::Verb::Close:
      device_->Close(parsed.alias);
      break;
    case MciCommand::Verb::Unknown:
      break;
  }
}

void SdlSound::PlayWaveSound(const char* fileName, uint32_t flags) {
  // A new wave replaces the one that plays; none just stops it.
  device_->StopWave();
  if (fileName) device_->StartWave(fileName, (flags & SND_LOOP) != 0);
}
