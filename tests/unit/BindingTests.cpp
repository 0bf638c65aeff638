/*
 * Runs the real saver class on files written beside a pretend program, with a headless session
 * supplying the timers and recording the sound commands. The saver finds its files through the
 * process-wide command line, so a test sets that before Start. Nothing advances by itself: the
 * test fires the timers, then reads pixels from the window bitmap and state from the saver.
 */
#include <gtest/gtest.h>

#include "FakeText.h"
#include "PictureEncoders.h"
#include "SaverSource.h"
#include "TempDir.h"
#include "engine/CaScreenSaverMain.h"
#include "headless/Headless.h"
#include "rtl/CommandLine.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

namespace {

class Binding : public ::testing::Test {
 protected:
  Binding() {
    window_.SetSize(320, 240);
    // A fixed seed makes random choices repeat from run to run.
    RandSeed = 0;
  }
  ~Binding() override {
    // The saver is stopped in the destructor's body, while the window, session and files it uses
    // still exist; members are destroyed only afterwards.
    if (saver_) TCbScreenSaver::Stop(std::move(saver_));
    SetCommandLine({});
  }

  // A saver with two red BMP pictures of 32x16, started from dir/Ocean.scr.
  std::string WriteSaver(const std::string& program, TSaverSettings s) {
    RgbImage red{32, 16, std::vector<uint8_t>(32 * 16 * 3, 0)};
    for (size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
    SaverSource source;
    // These fields replace whatever the caller passed, since the pack always holds two pictures.
    s.ImageCount = 2;
    s.Sequential = 1;
    s.Transitions[0] = 1;
    source.settings = s;
    source.pictures = {{"a", EncodeBmp(red), ".bmp", {}}, {"b", EncodeBmp(red), ".bmp", {}}};
    const std::string exe = dir_.Write(program, {0});
    WriteSaverFiles(source, ChangeFileExt(exe, ""));
    SetCommandLine({exe, "/s"});
    return exe;
  }

  TCaScreenSaverMain& Start(bool preview) {
    saver_ = std::make_unique<TCaScreenSaverMain>(&window_.Canvas(), Rect(0, 0, 320, 240), preview);
    saver_->Start();
    return static_cast<TCaScreenSaverMain&>(*saver_);
  }

  TempDir dir_;
  FakeText text_;
  // The session keeps a pointer to text_, so text_ must be declared before it.
  HeadlessSession session_{320, 240, &text_};
  TBitmap window_;
  std::unique_ptr<TCbScreenSaver> saver_;
};

}  // namespace

TEST_F(Binding, ShowsThePicturesBesideTheProgram) {
  WriteSaver("Ocean.scr", ZeroSettings());
  Start(false);
  ASSERT_EQ(session_.timers.FireEnabled(), 1);
  EXPECT_FALSE(saver_->Halted()) << saver_->HaltReason();
  EXPECT_EQ(saver_->CurrentIndex(), 1);
  // Not fitted: the 32x16 picture sits in the middle of the black background.
  EXPECT_EQ(window_.Surface().Row(120)[160], MakePixel(255, 0, 0));
  EXPECT_EQ(window_.Surface().Row(10)[10], MakePixel(0, 0, 0));
}

TEST_F(Binding, ThePreviewAlwaysFits) {
  WriteSaver("Ocean.scr", ZeroSettings());
  Start(true);
  session_.timers.FireEnabled();
  // Fitted, the 32x16 picture grows tenfold to 320x160 and reaches the left edge. Unfitted it
  // would cover only columns 144 to 175, leaving column 5 black.
  EXPECT_EQ(window_.Surface().Row(120)[5], MakePixel(255, 0, 0));
}

TEST_F(Binding, SoundLiesBesideTheProgramUnderItsShownName) {
  TSaverSettings s = ZeroSettings();
  s.HasSound = s.SoundOn = 1;
  SetFixedText(s.SoundExt, ".wav");
  // Two dots in the name: only the last extension may be replaced, giving Sea.Life.wav and not
  // Sea.wav.
  const std::string exe = WriteSaver("Sea.Life.scr", s);
  Start(false);
  ASSERT_EQ(session_.sound.Lines().size(), 1u);
  EXPECT_EQ(session_.sound.Lines()[0], "wave " + ChangeFileExt(exe, ".wav") + " 9");
}

TEST_F(Binding, WithoutFilesTheShowHaltsOnTheBackground) {
  SetCommandLine({dir_.File("Nothing.scr")});
  Start(false);
  // All-zero settings: random order without pictures shows the white title bitmap,
  // copied at once since no effect is allowed, and then nothing more.
  ASSERT_EQ(session_.timers.FireEnabled(), 1);
  EXPECT_EQ(saver_->CurrentIndex(), 0);
  EXPECT_EQ(saver_->LastEffect(), 0);
  EXPECT_EQ(window_.Surface().Row(0)[0], ColorToPixel(clWhite));
  // No timer is left enabled, so the show can't advance again.
  EXPECT_EQ(session_.timers.FireEnabled(), 0);
}

TEST_F(Binding, AMissingPackHaltsTheFirstPictureSlide) {
  TSaverSettings s = ZeroSettings();
  s.ImageCount = 1;
  s.Sequential = 1;
  s.Transitions[0] = 1;
  const std::string exe = dir_.Write("Ocean.scr", {0});
  // The settings promise one picture but no pack is written, so the failure comes when the slide
  // asks for it, not at Start.
  WriteSettingsFile(ChangeFileExt(exe, ".epc"), s);
  SetCommandLine({exe});
  Start(false);
  session_.timers.FireEnabled();
  EXPECT_TRUE(saver_->Halted());
  EXPECT_EQ(session_.timers.FireEnabled(), 0);
}
