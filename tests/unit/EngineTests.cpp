/*
 * Drives the slide show engine by hand and compares what it leaves behind with worked-out values.
 * Make builds a TestSaver over a 1024 by 768 bitmap, Run starts it and fires the session's timers
 * tick by tick, and the slides, picture rectangles, text calls, sound commands and pixels
 * collected on the way are then checked. The seed, the recorded calls and the pictures live in the
 * fixture, so a test that runs several shows has to reset what an earlier one changed and stop one
 * saver before making the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "FakeText.h"
#include "data/SaverSettings.h"
#include "engine/CbScreenSaver.h"
#include "headless/Headless.h"
#include "rtl/Math.h"

namespace {

// A picture that records where it is drawn.
class FakeGraphic : public TGraphic {
 public:
  FakeGraphic(int32_t w, int32_t h) : w_(w), h_(h) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  std::vector<TRect> Drawn;

 protected:
  // Records the rectangle and paints nothing, so the background colour stays visible even where a
  // picture covers the window.
  void DrawInto(TCanvas&, const TRect& dest) override { Drawn.push_back(dest); }

 private:
  int32_t w_, h_;
};

// The engine over pictures that the test supplies.
class TestSaver : public TCbScreenSaver {
 public:
  TestSaver(TCanvas* canvas, const TRect& r, const TSaverSettings& s, bool preview, std::vector<FakeGraphic>* pictures)
      : TCbScreenSaver(canvas, r, s, preview), pictures_(pictures) {}
  std::vector<int32_t> Asked;
  std::string SoundFile = "/savers/Ocean.mp3";

 protected:
  // Takes a zero-based number: slide 1 asks for picture 0. A number past the end throws
  // out_of_range from at(). The pointer leads into the vector, so pictures_ must be refilled
  // before a show, not during one.
  TGraphic* GetGraphic(int32_t n) override {
    Asked.push_back(n);
    return &pictures_->at(static_cast<size_t>(n));
  }
  std::string GetSoundFileName() override { return SoundFile; }

 private:
  std::vector<FakeGraphic>* pictures_;
};

// Effects are numbered from 1 but stored from 0, so {9} sets Transitions[8]. Fields not set here
// keep what ZeroSettings gives them, and a test changes them on the returned copy before Make.
TSaverSettings Settings(int imageCount, bool sequential, bool showTitle, std::initializer_list<int> effects) {
  TSaverSettings s = ZeroSettings();
  s.ImageCount = static_cast<uint8_t>(imageCount);
  s.Sequential = sequential;
  s.ShowTitle = showTitle;
  s.IntervalSeconds = 5;
  for (int e : effects) s.Transitions[e - 1] = 1;
  return s;
}

class Engine : public ::testing::Test {
 protected:
  Engine() {
    window_.SetSize(1024, 768);
    for (int i = 0; i < 5; ++i) pictures_.emplace_back(640, 480);
    // The expected random shows hold only from this seed.
    RandSeed = 0;
  }
  ~Engine() override {
    // A test may have handed its saver to Stop already, hence the check. This runs before any
    // member is destroyed, so the canvas, pictures and session still exist while the saver stops.
    if (saver_) TCbScreenSaver::Stop(std::move(saver_));
  }

  // The assignment would destroy a saver still held here without passing it to Stop, so tests
  // making several stop each one first. The saver gets the address of the vector itself, which
  // stays the same when a test assigns new pictures.
  TestSaver& Make(const TSaverSettings& s, TRect r = Rect(0, 0, 1024, 768), bool preview = false) {
    saver_ = std::make_unique<TestSaver>(&window_.Canvas(), r, s, preview, &pictures_);
    return static_cast<TestSaver&>(*saver_);
  }

  // Starts the show and runs ticks, collecting (slide, effect) of each.
  std::vector<std::pair<int, int>> Run(int ticks) {
    saver_->Start();
    std::vector<std::pair<int, int>> shown;
    // The count is tested first, so no timer fires beyond the last tick asked for. When no enabled
    // timer is left the loop ends early, and the result is shorter than ticks.
    for (int i = 0; i < ticks && session_.timers.FireEnabled() > 0; ++i) shown.emplace_back(saver_->CurrentIndex(), saver_->LastEffect());
    return shown;
  }

  static std::vector<int> Slides(const std::vector<std::pair<int, int>>& shown) {
    std::vector<int> slides;
    for (auto [slide, effect] : shown) slides.push_back(slide);
    return slides;
  }

  FakeText text_;
  // Takes the address of text_, which is therefore declared before it and destroyed after it.
  HeadlessSession session_{1024, 768, &text_};
  TBitmap window_;
  std::vector<FakeGraphic> pictures_;
  std::unique_ptr<TCbScreenSaver> saver_;
};

}  // namespace

TEST_F(Engine, SequentialOrder) {
  struct Case {
    int count;
    bool title;
    std::vector<int> slides;
  };
  // The title slide is 0 and joins the round only when it is on: three pictures give 1, 2, 3, 0
  // with it and 1, 2, 3 without. With no pictures the show stays on 0, or on 1 when the title is
  // off.
  const Case cases[] = {{3, true, {1, 2, 3, 0, 1, 2, 3, 0}},
                        {3, false, {1, 2, 3, 1, 2, 3, 1, 2}},
                        {0, true, {0, 0, 0, 0, 0, 0, 0, 0}},
                        {0, false, {1, 1, 1, 1, 1, 1, 1, 1}}};
  for (const Case& c : cases) {
    Make(Settings(c.count, true, c.title, {1}));
    EXPECT_EQ(Slides(Run(8)), c.slides) << c.count << c.title;
    TCbScreenSaver::Stop(std::move(saver_));
  }
}

TEST_F(Engine, RandomOrderRepeatsTheSameShowOnEveryRun) {
  Make(Settings(5, false, false, {1}));
  // Slide 0 turns up although the title is off, and no slide follows itself. The list depends on
  // the number and order of random draws, so one draw more or less in the engine changes it.
  EXPECT_EQ(Slides(Run(10)), (std::vector<int>{5, 0, 3, 4, 5, 1, 0, 1, 0, 4}));
  TCbScreenSaver::Stop(std::move(saver_));

  // The first show has moved the seed on, so it goes back to 0 for the second list to be
  // reproducible.
  RandSeed = 0;
  Make(Settings(3, false, false, {1, 2, 3, 4}));
  const std::vector<std::pair<int, int>> shown = Run(10);
  const std::vector<std::pair<int, int>> expected = {{3, 4}, {1, 2}, {0, 2}, {1, 4}, {0, 3},
                                                     {3, 1}, {0, 3}, {2, 1}, {0, 2}, {3, 1}};
  EXPECT_EQ(shown, expected);
}

TEST_F(Engine, RandomOrderWithOnePictureAlternatesWithTheTitleBitmap) {
  Make(Settings(1, false, false, {1}));
  // With only 0 and 1 to choose from and no slide repeated, the order is forced whatever the seed.
  EXPECT_EQ(Slides(Run(6)), (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

TEST_F(Engine, RandomOrderWithoutPicturesShowsTheTitleOnceAndTheTimerRests) {
  for (const bool title : {true, false}) {
    SCOPED_TRACE(title);
    Make(Settings(0, false, title, {2}));
    const auto shown = Run(4);
    // Four ticks are asked for but one is recorded, because no timer is enabled after the first.
    // The show counts as resting, not halted.
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_FALSE(saver_->Halted());
    TCbScreenSaver::Stop(std::move(saver_));
  }
}

TEST_F(Engine, WithoutAnyEffectTheFrameIsCopiedAtOnce) {
  TSaverSettings s = Settings(1, true, false, {});
  s.BackColor = 0x0000FF;  // red
  s.FitToScreen = 1;
  Make(s);
  const auto shown = Run(2);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].second, 0);
  // The fitted 640 by 480 picture covers the whole window but paints nothing, so the last pixel
  // shows the background and proves that the copy reached the far corner.
  EXPECT_EQ(window_.Surface().Row(767)[1023], ColorToPixel(0x0000FF));
}

TEST_F(Engine, FitsOrCentresEachPicture) {
  struct Case {
    int32_t w, h;
    bool fit;
    TRect expected;
  };
  // Fitting keeps the proportions: 800 by 400 grows by 1.28 to 1024 by 512, leaving (768 - 512) /
  // 2 = 128 above. Without it the size stays and the offset may be negative, as (1024 - 1200) / 2
  // = -88.
  const Case cases[] = {{640, 480, true, Rect(0, 0, 1024, 768)},     {800, 400, true, Bounds(0, 128, 1024, 512)},
                        {300, 600, true, Bounds(320, 0, 384, 768)},  {1200, 900, false, Bounds(-88, -66, 1200, 900)},
                        {640, 480, false, Bounds(192, 144, 640, 480)}};
  for (const Case& c : cases) {
    pictures_.assign(1, FakeGraphic(c.w, c.h));
    TSaverSettings s = Settings(1, true, false, {1});
    s.FitToScreen = c.fit;
    Make(s);
    Run(1);
    ASSERT_EQ(pictures_[0].Drawn.size(), 1u);
    EXPECT_EQ(pictures_[0].Drawn[0], c.expected) << c.w << "x" << c.h << " fit " << c.fit;
    TCbScreenSaver::Stop(std::move(saver_));
  }
}

TEST_F(Engine, APictureOfHeightZeroHaltsTheShowWhenFitted) {
  pictures_.assign(2, FakeGraphic(100, 0));
  TSaverSettings s = Settings(2, true, false, {1});
  s.FitToScreen = 1;
  Make(s);
  saver_->Start();
  EXPECT_EQ(session_.timers.FireEnabled(), 1);
  EXPECT_TRUE(saver_->Halted());
  EXPECT_EQ(session_.timers.FireEnabled(), 0);  // no further slide comes
}

TEST_F(Engine, TheStageIsOnePixelLargerThanTheWindow) {
  TBitmap big;
  big.SetSize(300, 300);
  // The bitmap is larger than the window rectangle, which leaves room for the extra column and
  // row.
  saver_ = std::make_unique<TestSaver>(&big.Canvas(), Rect(0, 0, 152, 112), Settings(1, true, false, {9}), false, &pictures_);
  struct Recorder : CanvasObserver {
    std::vector<TRect> rects;
    void CanvasChanged(const TRect& r) override { rects.push_back(r); }
  } recorder;
  big.Canvas().SetObserver(&recorder);
  Run(1);
  // The recorder is destroyed before the bitmap, so it is detached first.
  big.Canvas().SetObserver(nullptr);
  ASSERT_EQ(recorder.rects.size(), 101u);  // Start's fill, then the wipe's 100 steps
  EXPECT_EQ(recorder.rects.back(), Rect(0, 0, 153, 113));
}

TEST_F(Engine, IntervalsBetweenSlides) {
  struct Case {
    int32_t seconds, ms;
  };
  // Seconds become milliseconds held within 1 and 2147483647: 2147484 * 1000 would be 353 too many
  // and stops at the limit, while zero and negative values give 1.
  for (const Case c : {Case{0, 1}, Case{5, 5000}, Case{-3, 1}, Case{2147484, 2147483647}, Case{INT32_MIN, 1}}) {
    TSaverSettings s = Settings(1, true, false, {1});
    s.IntervalSeconds = c.seconds;
    Make(s);
    EXPECT_EQ(saver_->IntervalMs(), c.ms) << c.seconds;
    TCbScreenSaver::Stop(std::move(saver_));
  }
}

TEST_F(Engine, SoundStartsOnlyInFullScreenWhenTheSaverHasOneAndItIsOn) {
  struct Case {
    bool hasSound, soundOn, preview;
    size_t commands;
  };
  for (const Case c : {Case{true, true, false, 2}, Case{true, true, true, 0}, Case{true, false, false, 0},
                       Case{false, true, false, 0}}) {
    // Stopping the previous show adds commands of its own, which must not count towards this case.
    session_.sound.Clear();
    TSaverSettings s = Settings(1, true, false, {1});
    s.HasSound = c.hasSound;
    s.SoundOn = c.soundOn;
    Make(s, Rect(0, 0, 1024, 768), c.preview);
    saver_->Start();
    EXPECT_EQ(session_.sound.Lines().size(), c.commands);
    TCbScreenSaver::Stop(std::move(saver_));
  }
  session_.sound.Clear();
  TSaverSettings s = Settings(1, true, false, {1});
  s.HasSound = s.SoundOn = 1;
  Make(s);
  saver_->Start();
  TCbScreenSaver::Stop(std::move(saver_));
  EXPECT_EQ(session_.sound.Lines(), (std::vector<std::string>{"open \"/savers/Ocean.mp3\" alias mp wait", "play mp repeat",
                                                 "stop mp", "close mp"}));
}

TEST_F(Engine, TitlePageRows) {
  TSaverSettings s = Settings(0, true, true, {1});
  SetFixedText(s.SaverName, "Ocean");
  SetFixedText(s.IntroText, "one\r\ntwo\r\nthree");
  SetFixedText(s.AuthorCompany, "Company");
  SetFixedText(s.AuthorCopyright, "(c)");
  s.BackColor = 0x112233;
  Make(s);
  // Nothing has been started yet: the title page is drawn while the saver is made. One title,
  // three intro lines and two author rows make six calls.
  const std::vector<TextCall>& calls = text_.Calls;
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].text, "Ocean Screen Saver");
  EXPECT_EQ(calls[0].x, (1024 - 18 * 8) / 2);
  EXPECT_EQ(calls[0].y, 131);
  EXPECT_EQ(calls[0].font.Style, fsBold | fsItalic);
  EXPECT_EQ(calls[0].font.Size, 24);
  EXPECT_EQ(calls[0].font.Color, clLime);
  EXPECT_EQ(calls[0].font.Name, "MS Sans Serif");
  EXPECT_EQ(calls[0].background, 0x112233);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(calls[i].x, 174);
    EXPECT_EQ(calls[i].y, 261 + 49 * (i - 1));
    EXPECT_EQ(calls[i].font.Size, 12);
    EXPECT_EQ(calls[i].font.Style, fsBold);
  }
  // The empty address leaves its row blank; the other two keep theirs.
  EXPECT_EQ(calls[4].text, "Company");
  EXPECT_EQ(calls[4].y, 592);
  EXPECT_EQ(calls[4].x, (1024 - 7 * 8) / 2);
  EXPECT_EQ(calls[5].y, 608);
  EXPECT_EQ(calls[5].font.Color, clWhite);
}

TEST_F(Engine, AnEmptyNameStillGivesATitleLine) {
  Make(Settings(0, true, true, {1}));
  ASSERT_EQ(text_.Calls.size(), 1u);
  EXPECT_EQ(text_.Calls[0].text, " Screen Saver");
}

TEST_F(Engine, CaptionPlaces) {
  struct Case {
    int32_t position;
    const char* text;
    int32_t lineHeight;
    std::vector<std::pair<int32_t, int32_t>> origins;
  };
  // Lines advance by one and a half line heights, and edges keep 16 pixels free. Two lines of 16
  // at the bottom start at 768 - 16 - 32 - 8 = 712. With 13 the gap counts as 6 in the block's
  // height, giving 720, but the next line comes 20 lower. Positions outside 0 to 5 use X and Y.
  const Case cases[] = {
      {4, "ab\r\nabcd", 16, {{(1024 - 16) / 2, 712}, {(1024 - 32) / 2, 736}}},
      {4, "ab\r\nabcd", 13, {{(1024 - 16) / 2, 720}, {(1024 - 32) / 2, 740}}},
      {2, "wwwwwwwwwwwwwwwwwwwwwwwww", 16, {{808, 16}}},
      {0, "a\nb", 10, {{16, 16}, {16, 31}}},
      {3, "a", 16, {{16, 736}}},
      {5, "abc", 16, {{1024 - 24 - 16, 736}}},
      {-1, "a\r\nb", 16, {{65535, 300}, {65535, 324}}},
      {6, "a", 16, {{65535, 300}}},
      {1000, "a", 16, {{65535, 300}}},
  };
  for (const Case& c : cases) {
    TSaverSettings s = Settings(1, true, false, {1});
    SetFixedText(s.Captions[0].Text, c.text);
    s.Captions[0].Position = c.position;
    s.Captions[0].X = 65535;
    s.Captions[0].Y = 300;
    s.Captions[0].Font.Size = 14;
    SetFixedText(s.Captions[0].Font.Name, "Arial");
    text_.LineHeight = c.lineHeight;
    text_.Calls.clear();
    Make(s);
    Run(1);
    ASSERT_EQ(text_.Calls.size(), c.origins.size()) << c.position;
    for (size_t i = 0; i < c.origins.size(); ++i) {
      EXPECT_EQ(std::make_pair(text_.Calls[i].x, text_.Calls[i].y), c.origins[i]) << c.position << " line " << i;
      EXPECT_EQ(text_.Calls[i].font.Name, "Arial");
      EXPECT_EQ(text_.Calls[i].font.Size, 14);
    }
    TCbScreenSaver::Stop(std::move(saver_));
  }
}

TEST_F(Engine, ATallCaptionAtTheBottomStartsAboveTheScreen) {
  TSaverSettings s = Settings(1, true, false, {1});
  SetFixedText(s.Captions[0].Text, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  s.Captions[0].Position = 4;
  text_.LineHeight = 60;
  Make(s);
  Run(1);
  ASSERT_EQ(text_.Calls.size(), 10u);
  // Ten lines of 60 and nine gaps of 30 need 870 pixels, so the first line starts at -118 and is
  // not moved down to the edge.
  EXPECT_EQ(text_.Calls[0].y, 768 - 600 - 270 - 16);
}

TEST_F(Engine, AnEmptyCaptionDrawsNothingAndSlideZeroHasNone) {
  TSaverSettings s = Settings(2, true, true, {1});
  SetFixedText(s.Captions[1].Text, "second");
  Make(s);
  // The title page's text was recorded during Make, so it is cleared here and only the slides'
  // captions count.
  text_.Calls.clear();
  Run(3);  // slides 1, 2, 0
  ASSERT_EQ(text_.Calls.size(), 1u);
  EXPECT_EQ(text_.Calls[0].text, "second");
}
