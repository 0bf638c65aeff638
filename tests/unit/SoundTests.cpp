#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <thread>

#include "Fifo.h"
#include "TempDir.h"
#include "engine/CdSound.h"
#include "headless/Headless.h"
#include "headless/RecordingSound.h"
#include "sdl/SdlSound.h"

namespace {

// ---- The player's calls, as the recording services write them down ----

// One step of a case: "play PATH", "stop" or "release" (the player is destroyed).
struct PlayerCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> lines;
  bool playingAfter;
};

const PlayerCase kPlayerCases[] = {
    {"Mp3ExtensionIsLowerCasedAndRepeats",
     {"play /savers/OCEAN.MP3", "stop"},
     {"open \"/savers/OCEAN.MP3\" alias mp wait", "play mp repeat", "stop mp", "close mp"},
     false},
    {"WavLoopsThroughTheWaveCallAndStopsWithNil",
     {"play /savers/Rain.Wav", "stop"},
     {"wave /savers/Rain.Wav 9", "wave nil 1"},
     false},
    {"MidPlaysOnce",
     {"play /savers/Tune.mid", "stop"},
     {"open \"/savers/Tune.mid\" alias mp wait", "play mp", "stop mp", "close mp"},
     false},
    {"RmiPlaysOnce",
     {"play /savers/Tune.RMI", "stop"},
     {"open \"/savers/Tune.RMI\" alias mp wait", "play mp", "stop mp", "close mp"},
     false},
    {"PathWithBlanksIsQuotedAsItIs",
     {"play /my savers/Sea Life.mp3"},
     {"open \"/my savers/Sea Life.mp3\" alias mp wait", "play mp repeat"},
     true},
    {"UnknownKindsPlayNothingButCountAsPlaying",
     {"play /savers/Ocean.mpeg", "play /savers/Ocean.ogg", "play /savers/Ocean", "play /sea.side/Ocean"},
     {},
     true},
    {"StopAfterAnUnknownKindSendsNothing", {"play /savers/Ocean.ogg", "stop"}, {}, false},
    {"StopWhenStoppedSendsNothing", {"stop", "play /a.mid", "stop", "stop"},
     {"open \"/a.mid\" alias mp wait", "play mp", "stop mp", "close mp"}, false},
    {"SecondPlayClosesTheFirstAliasBeforeOpening",
     {"play /a.mp3", "play /b.mid"},
     {"open \"/a.mp3\" alias mp wait", "play mp repeat", "stop mp", "close mp", "open \"/b.mid\" alias mp wait",
      "play mp"},
     true},
    {"SecondPlayStopsAWaveFirst",
     {"play /a.wav", "play /b.mp3"},
     {"wave /a.wav 9", "wave nil 1", "open \"/b.mp3\" alias mp wait", "play mp repeat"},
     true},
    {"PlayAfterAnUnknownKindStopsNothing", {"play /a.ogg", "play /b.wav"}, {"wave /b.wav 9"}, true},
    {"ReleasingAPlayingMp3StopsAndClosesIt", {"play /a.mp3", "release"},
     {"open \"/a.mp3\" alias mp wait", "play mp repeat", "stop mp", "close mp"}, false},
    {"ReleasingAPlayingWaveStopsIt", {"play /a.wav", "release"}, {"wave /a.wav 9", "wave nil 1"}, false},
    {"ReleasingAPlayingMidiStopsAndClosesIt", {"play /a.rmi", "release"},
     {"open \"/a.rmi\" alias mp wait", "play mp", "stop mp", "close mp"}, false},
    {"ReleasingAStoppedPlayerSendsNothing", {"play /a.wav", "stop", "release"}, {"wave /a.wav 9", "wave nil 1"},
     false},
};

class PlayerCommands : public ::testing::TestWithParam<PlayerCase> {
 protected:
  void SetUp() override { SetSoundServices(&recorder); }
  void TearDown() override { SetSoundServices(nullptr); }
  RecordingSound recorder;
};

TEST_P(PlayerCommands, SendExactlyTheseLines) {
  auto player = std::make_unique<TCdSound>();
  for (const std::string& step : GetParam().steps) {
    if (step.starts_with("play "))
      player->Play(step.substr(5));
    else if (step == "stop")
      player->Stop();
    else
      player.reset();
  }
  EXPECT_EQ(recorder.Lines(), GetParam().lines);
  EXPECT_EQ(player && player->Playing(), GetParam().playingAfter);
  if (player && !player->Playing()) {
    EXPECT_EQ(player->Kind(), skNone);
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, PlayerCommands, ::testing::ValuesIn(kPlayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerKind, FollowsTheLowerCasedExtensionOfTheLastPlay) {
  RecordingSound recorder;
  SetSoundServices(&recorder);
  TCdSound player;
  const std::pair<const char*, TSoundKind> cases[] = {{"/a.MP3", skMp3}, {"/a.wAv", skWav}, {"/a.Mid", skMid},
                                                      {"/a.rmi", skRmi}, {"/a.mp3.ogg", skNone}, {"/a.", skNone}};
  for (const auto& [path, kind] : cases) {
    player.Play(path);
    EXPECT_EQ(player.Kind(), kind) << path;
    EXPECT_TRUE(player.Playing()) << path;
  }
  SetSoundServices(nullptr);
}

TEST(RecordingSound, TellsTheListenerEachLineInOrder) {
  std::vector<std::string> heard;
  RecordingSound recorder([&](const std::string& line) { heard.push_back("sound: " + line); });
  recorder.SendCommand("play mp");
  recorder.PlayWaveSound("/x.wav", SND_ASYNC | SND_LOOP);
  recorder.PlayWaveSound(nullptr, SND_ASYNC);
  EXPECT_EQ(heard, (std::vector<std::string>{"sound: play mp", "sound: wave /x.wav 9", "sound: wave nil 1"}));
  recorder.Clear();
  EXPECT_TRUE(recorder.Lines().empty());
}

// ---- Taking the command strings apart ----

TEST(MciCommandParser, ReadsVerbAliasPathAndRepeat) {
  using V = MciCommand::Verb;
  struct Case {
    const char* text;
    V verb;
    const char* alias;
    const char* path;
    bool repeat;
  };
  const Case cases[] = {
      {"open \"/my savers/Sea Life.mp3\" alias mp wait", V::Open, "mp", "/my savers/Sea Life.mp3", false},
      {"OPEN /a.mid ALIAS Tune", V::Open, "tune", "/a.mid", false},
      {"open /A.mid wait", V::Open, "/a.mid", "/A.mid", false},
      {"open \"/unterminated.mp3", V::Open, "/unterminated.mp3", "/unterminated.mp3", false},
      {"play mp repeat", V::Play, "mp", "", true},
      {"Play  MP", V::Play, "mp", "", false},
      {"stop mp", V::Stop, "mp", "", false},
      {"close mp", V::Close, "mp", "", false},
      {"stop mp repeat", V::Stop, "mp", "", false},
      {"pause mp", V::Unknown, "", "", false},
      {"play", V::Unknown, "", "", false},
      {"", V::Unknown, "", "", false},
  };
  for (const Case& c : cases) {
    const MciCommand parsed = ParseMciCommand(c.text);
    EXPECT_EQ(parsed.verb, c.verb) << c.text;
    EXPECT_EQ(parsed.alias, c.alias) << c.text;
    EXPECT_EQ(parsed.path, c.path) << c.text;
    EXPECT_EQ(parsed.repeat, c.repeat) << c.text;
  }
}

// ---- Test files made here ----

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A RIFF form of the given type holding the given chunks, each padded to an even length.
std::vector<uint8_t> Riff(const char* form, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> body;
  PutTag(body, form);
  for (const auto& [tag, data] : chunks) {
    PutTag(body, tag);
    PutLe32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2) body.push_back(0);
  }
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutLe32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// C, E and G on a piano, a quarter of a second each: 0.75 s in all (96 ticks a quarter
// note at the default 120 beats a minute).
std::vector<uint8_t> ThreeNoteMidi() {
  const std::vector<uint8_t> track = {0x00, 0xC0, 0x00,                                         //
                                      0x00, 0x90, 60,   100, 0x30, 0x80, 60, 0,                 //
                                      0x00, 0x90, 64,   100, 0x30, 0x80, 64, 0,                 //
                                      0x00, 0x90, 67,   100, 0x30, 0x80, 67, 0, 0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> out;
  PutTag(out, "MThd");
  PutBe32(out, 6);
  out.insert(out.end(), {0, 0, 0, 1, 0, 96});
  PutTag(out, "MTrk");
  PutBe32(out, static_cast<uint32_t>(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

// A 440 Hz sine at half scale, 44100 Hz mono, 16 bits.
std::vector<uint8_t> ToneWav(double seconds) {
  const uint32_t rate = 44100;
  std::vector<uint8_t> fmt, samples;
  fmt.insert(fmt.end(), {1, 0, 1, 0});  // PCM, one channel
  PutLe32(fmt, rate);
  PutLe32(fmt, rate * 2);
  fmt.insert(fmt.end(), {2, 0, 16, 0});
  for (uint32_t i = 0; i < static_cast<uint32_t>(rate * seconds); ++i) {
    const auto v = static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
    samples.push_back(static_cast<uint8_t>(v & 0xFF));
    samples.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return Riff("WAVE", {{"fmt ", fmt}, {"data", samples}});
}

// ---- Unwrapping RMI files ----

TEST(MidiInsideRmi, FindsTheDataChunkWhereverItStands) {
  const std::vector<uint8_t> midi = ThreeNoteMidi();
  const std::vector<uint8_t> odd = {1, 2, 3};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> expected;
  };
  // The file ends five bytes into the MIDI data (RIFF header 12 bytes, chunk header 8).
  std::vector<uint8_t> truncated = Riff("RMID", {{"data", midi}});
  truncated.erase(truncated.begin() + 20 + static_cast<ptrdiff_t>(midi.size()) - 5, truncated.end());
  const Case cases[] = {
      {"data first", Riff("RMID", {{"data", midi}, {"LIST", odd}}), midi},
      {"after an odd-length chunk and its pad byte", Riff("RMID", {{"LIST", odd}, {"data", midi}}), midi},
      {"truncated data is cut at the file's end", truncated, std::vector<uint8_t>(midi.begin(), midi.end() - 5)},
      {"no data chunk", Riff("RMID", {{"LIST", odd}}), {}},
      {"a wave file", Riff("WAVE", {{"data", midi}}), {}},
      {"a plain MIDI file", midi, {}},
      {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I'}, {}},
  };
  for (const Case& c : cases) {
    const std::span<const uint8_t> found = MidiInsideRmi(c.file);
    EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.end()), c.expected) << c.name;
  }
}

// ---- Real playback into SDL's disk audio driver ----

// What the disk driver has written: raw 16-bit samples, channels interleaved.
class DiskOutput {
 public:
  explicit DiskOutput(std::string file) : file_(std::move(file)) {}

  bool Exists() const { return std::filesystem::exists(file_); }
  double SecondsWritten() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file_, ec);
    return ec ? 0 : static_cast<double>(bytes) / BytesPerSecond();
  }
  // The driver writes at a steady pace of its own; poll until it has got this far.
  void WaitUntil(double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (SecondsWritten() < seconds) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the audio device stopped writing";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The largest sample magnitude in [from, to) seconds, from the file as it is now.
  int Peak(double from, double to) const {
    int peak = 0;
    ForEachWindow(from, to, [&](int windowPeak) { peak = std::max(peak, windowPeak); });
    return peak;
  }
  // The share of 10 ms windows in [from, to) whose peak reaches threshold.
  double LoudShare(double from, double to, int threshold) const {
    int loud = 0, all = 0;
    ForEachWindow(from, to, [&](int windowPeak) {
      ++all;
      loud += windowPeak >= threshold;
    });
    return all ? static_cast<double>(loud) / all : 0;
  }

 private:
  static void QuerySpec(int& rate, int& channels) {
    Uint16 format = 0;
    rate = channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    EXPECT_EQ(format, AUDIO_S16SYS);
  }
  double BytesPerSecond() const {
    int rate, channels;
    QuerySpec(rate, channels);
    return 2.0 * rate * channels;
  }
  // Reads only the samples of [from, to): the driver goes on writing while the test looks,
  // and the file soon holds far more than the part asked for.
  template <typename Visit>
  void ForEachWindow(double from, double to, Visit visit) const {
    int rate, channels;
    QuerySpec(rate, channels);
    const size_t frameBytes = 2 * static_cast<size_t>(channels);
    std::error_code ec;
    const size_t frames = std::filesystem::file_size(file_, ec) / frameBytes;
    const auto frameAt = [&](double t) { return std::min(frames, static_cast<size_t>(t * rate)); };
    const size_t first = frameAt(from), last = frameAt(to);
    std::vector<uint8_t> bytes((last - std::min(first, last)) * frameBytes);
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first * frameBytes));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const size_t window = rate / 100;
    for (size_t start = first; start < last; start += window) {
      int peak = 0;
      for (size_t i = (start - first) * channels; i < (std::min(start + window, last) - first) * channels; ++i) {
        const auto sample = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
      }
      visit(peak);
    }
  }

  std::string file_;
};

class SdlPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output_file.c_str(), 1);
    // Milliseconds between buffers of 2048 frames (46 ms of sound): the test hears faster
    // than real time.
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    SetSoundServices(&sound);
  }
  void TearDown() override {
    SetSoundServices(nullptr);
    SetTimerService(nullptr);
    unsetenv("SDL_FORCE_SOUNDFONTS");
    unsetenv("SDL_SOUNDFONTS");
  }

  // Sound mixed before a stop may still reach the file later: the backend mixes buffers of
  // 2048 frames at 44100 Hz, and a few of them may wait in the device.
  static constexpr double kBuffersInFlight = 4 * 2048 / 44100.0;
  static constexpr int kToneThreshold = 4000;

  // Plays path, checks that sound goes on well beyond length seconds, then stops it and
  // checks that only silence follows.
  void ExpectLoopsUntilStopped(const std::string& path, double length) {
    TCdSound player;
    player.Play(path);
    // The open is synchronous: the sound starts within the buffers already mixed.
    const double start = output.SecondsWritten();
    const double end = start + 3 * length;
    output.WaitUntil(end);
    EXPECT_GT(output.LoudShare(start + kBuffersInFlight, start + length, kToneThreshold), 0.9);
    // Played once, the sound would be over here.
    EXPECT_GT(output.LoudShare(start + length + kBuffersInFlight, end, kToneThreshold), 0.8);
    player.Stop();
    const double stoppedAt = output.SecondsWritten() + kBuffersInFlight;
    output.WaitUntil(stoppedAt + 0.3);
    EXPECT_EQ(output.Peak(stoppedAt, stoppedAt + 0.3), 0);
  }

  // Plays path, a tune of length seconds, and checks that only the dying echo of its
  // last note follows: played again, the tune would be as loud as at first.
  void ExpectPlaysOnceAndEnds(const std::string& path, double length) {
    TCdSound player;
    player.Play(path);
    const double start = output.SecondsWritten();
    const double end = start + length + 2.0;
    output.WaitUntil(end);
    EXPECT_GT(output.Peak(start, start + length + kBuffersInFlight), 2000);
    EXPECT_LT(output.Peak(end - 1.0, end), 50);
  }

  // MIDI is rendered with the small General MIDI font of Debian's timgm6mb-soundfont,
  // which loads many times faster than the full one the program uses.
  static void UseSmallSoundFont() {
    setenv("SDL_FORCE_SOUNDFONTS", "1", 1);
    setenv("SDL_SOUNDFONTS", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
  }

  // A sound asked for while the gate is shut: nothing sounds, and the gate is asked again
  // on each retry, until it opens; then the sound starts and the retries end. A file that
  // cannot be played never asks.
  void ExpectWaitsForTheGate(const std::string& path) {
    SetTimerService(&timers);
    bool open = false;
    int asked = 0;
    sound.OpenOnlyThrough([&] {
      ++asked;
      return open;
    });
    TCdSound player;
    player.Play(dir.File("Gone" + std::filesystem::path(path).extension().string()));
    EXPECT_EQ(asked, 0);
    player.Play(path);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(timers.FireEnabled(), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(output.Exists());
    open = true;
    EXPECT_EQ(timers.FireEnabled(), 1);
    EXPECT_EQ(timers.FireEnabled(), 0);
    EXPECT_EQ(asked, 3);
    output.WaitUntil(0.6);
    EXPECT_GT(output.LoudShare(kBuffersInFlight, 0.6, kToneThreshold), 0.9);
  }

  TempDir dir;
  std::string output_file = dir.File("out.raw");
  DiskOutput output{output_file};
  HeadlessTimers timers;  // outlives the sound's retry timer
  SdlSound sound;
};

TEST_F(SdlPlayback, Mp3WaitsForTheGate) { ExpectWaitsForTheGate(std::string(SAVER_FIXTURES) + "/sound/tone.mp3"); }

TEST_F(SdlPlayback, WavWaitsForTheGate) { ExpectWaitsForTheGate(dir.Write("Tone.wav", ToneWav(0.3))); }

TEST_F(SdlPlayback, ASoundStoppedWhileWaitingStopsTheAsking) {
  SetTimerService(&timers);
  int asked = 0;
  sound.OpenOnlyThrough([&] { return ++asked > 1; });
  TCdSound player;
  player.Play(dir.Write("Tone.wav", ToneWav(0.3)));
  player.Stop();
  EXPECT_EQ(timers.FireEnabled(), 1);
  EXPECT_EQ(timers.FireEnabled(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(output.Exists());
}

TEST_F(SdlPlayback, Mp3RepeatsUntilStopped) {
  ExpectLoopsUntilStopped(std::string(SAVER_FIXTURES) + "/sound/tone.mp3", 0.4);
}

TEST_F(SdlPlayback, WavRepeatsUntilStopped) { ExpectLoopsUntilStopped(dir.Write("Tone.WAV", ToneWav(0.3)), 0.3); }

TEST_F(SdlPlayback, StoppedAliasStaysOpenAndPlaysAgain) {
  const std::string tone = std::string(SAVER_FIXTURES) + "/sound/tone.mp3";
  sound.SendCommand("open \"" + tone + "\" alias Tone wait");
  sound.SendCommand("play tone repeat");
  const double start = output.SecondsWritten();
  output.WaitUntil(start + 0.4);
  sound.SendCommand("STOP tone");
  const double stoppedAt = output.SecondsWritten() + kBuffersInFlight;
  output.WaitUntil(stoppedAt + 0.3);
  sound.SendCommand("play tone");
  const double again = output.SecondsWritten();
  output.WaitUntil(again + 0.4);
  sound.SendCommand("close tone");
  EXPECT_GT(output.Peak(start, start + 0.4), kToneThreshold);
  EXPECT_EQ(output.Peak(stoppedAt, stoppedAt + 0.3), 0);
  EXPECT_GT(output.Peak(again, again + 0.4), kToneThreshold);
}

TEST_F(SdlPlayback, MidiPlaysOnceThroughTheProgramsSoundFont) {
  ExpectPlaysOnceAndEnds(dir.Write("Tune.mid", ThreeNoteMidi()), 0.75);
}

TEST_F(SdlPlayback, RmiIsUnwrappedAndPlaysOnce) {
  UseSmallSoundFont();
  ExpectPlaysOnceAndEnds(dir.Write("Tune.rmi", Riff("RMID", {{"data", ThreeNoteMidi()}, {"LIST", {'I', 'N', 'F'}}})),
                         0.75);
}

TEST_F(SdlPlayback, MissingFilesLeaveTheDeviceClosed) {
  TCdSound player;
  for (const char* name : {"Gone.mp3", "Gone.wav", "Gone.mid", "Gone.rmi"}) {
    player.Play(dir.File(name));
    player.Stop();
  }
  EXPECT_FALSE(output.Exists());
}

TEST_F(SdlPlayback, UnplayableFilesAreIgnored) {
  UseSmallSoundFont();
  TCdSound player;
  const std::vector<uint8_t> junk(5000, 0x5A);
  for (const char* name : {"Junk.mp3", "Junk.wav", "Junk.mid", "Junk.rmi"}) player.Play(dir.Write(name, junk));
  player.Play(dir.Write("Empty.mid", {}));
  player.Play(dir.Write("Plain.rmi", ThreeNoteMidi()));  // not wrapped: nothing to play
  player.Stop();
  output.WaitUntil(0.2);
  EXPECT_EQ(output.Peak(0.0, 0.2), 0);
}

TEST_F(SdlPlayback, AFifoNamedLikeTheSoundIsNoFileToPlay) {
  for (const char* name : {"Fifo.mp3", "Fifo.wav"}) {
    SCOPED_TRACE(name);
    const std::string fifo = MakeFifo(dir.File(name));
    EXPECT_TRUE(FinishesAlone(fifo, [&] {
      TCdSound player;
      player.Play(fifo);
      player.Stop();
    }));
  }
  EXPECT_FALSE(output.Exists());
}

TEST(SdlSoundWithoutDevice, IgnoresEveryCall) {
  TempDir dir;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlSound sound;
    SetSoundServices(&sound);
    TCdSound player;
    player.Play(dir.Write("Tone.wav", ToneWav(0.1)));
    player.Play(std::string(SAVER_FIXTURES) + "/sound/tone.mp3");
    player.Stop();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    SetSoundServices(nullptr);
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
