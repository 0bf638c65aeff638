/*
 * Plays the numbered effects of TCcTransition on small bitmaps and checks the number, order and
 * place of the rectangles they draw. Stage gives each pixel of the new picture its own value, so
 * the screen tells which picture pixel lies where. Recorder stores each change the canvas reports
 * and then runs a probe, through which a test looks at the screen or the brush in the middle of an
 * effect. Effects 17 and 18 draw on the global RandSeed, so the tests of their order set it before
 * playing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "interfaces/EffectPace.h"
#include "rtl/Math.h"
#include "transitions/CcTransition.h"

// Stands outside the unnamed namespace because googletest finds it by argument-dependent lookup on
// TRect.
void PrintTo(const TRect& r, std::ostream* os) {
  *os << "Rect(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

constexpr Pixel kOld = 0;  // every pixel of the picture shown before the transition

// Records every change the canvas reports; the probe runs after each one, with the
// number of changes so far.
class Recorder : public CanvasObserver {
 public:
  std::vector<TRect> changes;
  std::function<void(size_t)> probe;

  void CanvasChanged(const TRect& changed) override {
    // Stored before the probe runs, so that a probe can read the current rectangle with
    // changes.back().
    changes.push_back(changed);
    if (probe) probe(changes.size());
  }
};

// A new picture whose every pixel is distinct (and differs from kOld) on a screen that
// shows the old one.
class Stage {
 public:
  Stage(int32_t width, int32_t height) : Stage(width, height, width, height) {}
  Stage(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    picture.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) picture.Surface().Row(y)[x] = NewPixel(x, y);
    screen.SetSize(screenWidth, screenHeight);
    // The blue stays in the brush as a marker: afterwards a test can tell an untouched brush from
    // one reset to white.
    screen.Canvas().Brush.SetColor(clBlue);
    screen.Canvas().FillRect(screen.Canvas().ClipRect());
    std::fill_n(screen.Surface().Pixels, screenWidth * screenHeight, kOld);
    // Attached last, so that the setup above leaves no recorded changes.
    screen.Canvas().SetObserver(&recorder);
  }

  void Play(int32_t number) {
    TCcTransition transition;
    transition.Execute(&picture, &screen.Canvas(), number);
  }

  // The added 1 keeps the first pixel apart from kOld. Rows count by the picture's width, even on
  // a smaller screen: in a picture 8 wide, (3, 2) gives 2 * 8 + 3 + 1 = 20.
  Pixel NewPixel(int32_t x, int32_t y) const { return static_cast<Pixel>(y * picture.Width() + x + 1); }
  Pixel At(int32_t x, int32_t y) const { return screen.Surface().Row(y)[x]; }
  bool ShowsNew(int32_t x, int32_t y) const { return At(x, y) == NewPixel(x, y); }
  TBrush& Brush() { return screen.Canvas().Brush; }

  // The screen pixels that do not show the new picture yet.
  std::vector<std::pair<int32_t, int32_t>> OldPixels() const {
    std::vector<std::pair<int32_t, int32_t>> old;
    for (int32_t y = 0; y < screen.Height(); ++y)
      for (int32_t x = 0; x < screen.Width(); ++x)
        if (!ShowsNew(x, y)) old.emplace_back(x, y);
    return old;
  }

  TBitmap picture, screen;
  Recorder recorder;
};

struct Offset {
  int32_t left, top;
  friend bool operator==(const Offset&, const Offset&) = default;
  friend void PrintTo(const Offset& o, std::ostream* os) { *os << "(" << o.left << ", " << o.top << ")"; }
};

// Where each slide step put the picture's top-left corner, read back from the pixels:
// the first visible pixel of the copy tells which picture pixel landed there. A copy
// that lies wholly outside the screen counts as kNowhere.
constexpr Offset kNowhere{INT32_MIN, INT32_MIN};

std::vector<Offset> PlaySlide(Stage& stage, int32_t number) {
  std::vector<Offset> offsets;
  stage.recorder.probe = [&](size_t) {
    const TRect& r = stage.recorder.changes.back();
    if (r.IsEmpty()) {
      offsets.push_back(kNowhere);
    } else {
      // Undoes NewPixel. With a picture 1025 wide placed at left = -10, the screen's first pixel
      // holds 11, so index is 10 and the offset 0 - 10 = -10. This has to happen inside the probe,
      // because the next step paints over the pixels.
      const auto index = static_cast<int32_t>(stage.At(r.Left, r.Top)) - 1;
      offsets.push_back({r.Left - index % stage.picture.Width(), r.Top - index / stage.picture.Width()});
    }
  };
  stage.Play(number);
  return offsets;
}

// Records what an installed pace hears, with the number of drawing steps made by then.
class PaceRecorder : public EffectPace {
 public:
  // Installed for its own lifetime: the destructor passes nullptr so that later effects do not
  // call a dead object. The recorder is held by reference and must outlive it.
  explicit PaceRecorder(const Recorder& drawn) : drawn_(drawn) { SetEffectPace(this); }
  ~PaceRecorder() override { SetEffectPace(nullptr); }
  void EffectBegins(int32_t steps) override { heard.push_back({"begins", steps, drawn_.changes.size()}); }
  void EffectEnds() override { heard.push_back({"ends", 0, drawn_.changes.size()}); }

  struct Heard {
    std::string what;
    int32_t steps;
    size_t drawnBefore;
    friend bool operator==(const Heard&, const Heard&) = default;
  };
  std::vector<Heard> heard;

 private:
  const Recorder& drawn_;
};

TEST(Transition, NumbersOutsideOneToTwentyDrawNothing) {
  for (const int32_t number : {0, 21, -1, INT32_MIN, 1000}) {
    Stage stage(8, 6);
    PaceRecorder pace(stage.recorder);
    stage.Play(number);
    EXPECT_TRUE(stage.recorder.changes.empty()) << number;
    EXPECT_TRUE(pace.heard.empty()) << number;
    EXPECT_EQ(TCcTransition::DrawingSteps(number), 0) << number;
    EXPECT_EQ(stage.OldPixels().size(), 48u) << number;
    EXPECT_EQ(stage.Brush().Color(), clBlue) << number;
  }
}

TEST(Transition, StepCountsBrushAndFinalPicture) {
  struct Case {
    int32_t first, last, steps;
  };
  // Effect 14 paints four bars in each of 50 steps, 16 two bars in each of 50, 17 and 18 one strip
  // in each of 800, and 19 and 20 twenty slats in each of 20. One closing fill comes on top, hence
  // 201, 101, 801 and 401.
  const Case cases[] = {{1, 8, 100}, {9, 12, 100}, {13, 13, 250}, {14, 14, 201},
                        {15, 15, 100}, {16, 16, 101}, {17, 18, 801}, {19, 20, 401}};
  for (const Case& c : cases) {
    for (int32_t number = c.first; number <= c.last; ++number) {
      Stage stage(64, 48);
      const bool usesPattern = number >= 9;
      size_t withPattern = 0;
      // Adds one for each change made while the brush holds the picture. Effects from 9 on must
      // have it there for all their changes, the slides for none.
      stage.recorder.probe = [&](size_t) { withPattern += stage.Brush().Bitmap() == &stage.picture; };
      PaceRecorder pace(stage.recorder);
      stage.Play(number);
      EXPECT_EQ(stage.recorder.changes.size(), static_cast<size_t>(c.steps)) << number;
      EXPECT_EQ(TCcTransition::DrawingSteps(number), c.steps) << number;
      // The pace must hear the full step count before anything is drawn, and the end after the
      // last change.
      const std::vector<PaceRecorder::Heard> heard{{"begins", c.steps, 0}, {"ends", 0, size_t(c.steps)}};
      EXPECT_EQ(pace.heard, heard) << number;
      EXPECT_EQ(withPattern, usesPattern ? stage.recorder.changes.size() : 0) << number;
      EXPECT_EQ(stage.Brush().Bitmap(), nullptr) << number;
      EXPECT_EQ(stage.Brush().Color(), usesPattern ? clWhite : clBlue) << number;
      EXPECT_TRUE(stage.OldPixels().empty()) << number;
    }
  }
}

// The stage bitmap is one pixel larger than the window, which makes up for the half
// sizes that Zoom In and Window Open round down: every effect covers the window.
TEST(Transition, EveryEffectCoversAWindowOnePixelSmallerThanThePicture) {
  // In a picture 101 wide the half size is Round(50.5) = 50, so Zoom In covers 100 columns,
  // exactly the window. A picture 102 wide halves without a remainder.
  for (const auto& [width, height] : {std::pair{101, 77}, std::pair{100, 76}}) {
    for (int32_t number = 1; number <= 20; ++number) {
      Stage stage(width + 1, height + 1, width, height);
      stage.Play(number);
      EXPECT_TRUE(stage.OldPixels().empty()) << number << " on " << width << "x" << height;
    }
  }
}

TEST(Transition, SlideLeftMovesOneHundredthPerStep) {
  Stage stage(100, 4);
  const std::vector<Offset> offsets = PlaySlide(stage, 1);
  ASSERT_EQ(offsets.size(), 100u);
  for (int32_t i = 1; i <= 100; ++i) EXPECT_EQ(offsets[i - 1], (Offset{100 - i, 0})) << i;
}

TEST(Transition, SlideOffsetsRoundHalvesToEven) {
  struct Case {
    int32_t number, width, height;
    std::vector<Offset> firstSteps;  // steps 1, 2, 3
    Offset step99;
  };
  // Step i leaves (100 - i) / 100 of the way to go. For 1025 that is 1014.75, rounded to 1015,
  // then the tie 1004.5, which goes to the even 1004, then 994.25. Negative ties follow the same
  // rule: -148.5 becomes -148, but -145.5 becomes -146.
  const Case cases[] = {
      {1, 1025, 2, {{1015, 0}, {1004, 0}, {994, 0}}, {10, 0}},
      {2, 1025, 2, {{-1015, 0}, {-1004, 0}, {-994, 0}}, {-10, 0}},
      {3, 2, 1025, {{0, 1015}, {0, 1004}, {0, 994}}, {0, 10}},
      {4, 2, 1025, {{0, -1015}, {0, -1004}, {0, -994}}, {0, -10}},
      {5, 100, 100, {{99, 99}, {98, 98}, {97, 97}}, {1, 1}},
      {6, 100, 150, {{99, -148}, {98, -147}, {97, -146}}, {1, -2}},  // -148.5, -145.5, -1.5
      {7, 150, 100, {{-148, 99}, {-147, 98}, {-146, 97}}, {-2, 1}},
      {8, 100, 100, {{-99, -99}, {-98, -98}, {-97, -97}}, {-1, -1}},
  };
  for (const Case& c : cases) {
    Stage stage(c.width, c.height);
    const std::vector<Offset> offsets = PlaySlide(stage, c.number);
    ASSERT_EQ(offsets.size(), 100u) << c.number;
    EXPECT_EQ(std::vector<Offset>(offsets.begin(), offsets.begin() + 3), c.firstSteps) << c.number;
    EXPECT_EQ(offsets[98], c.step99) << c.number;
    EXPECT_EQ(offsets[99], (Offset{0, 0})) << c.number;
  }
}

// The painted rectangles at chosen steps (counted from 1 over all fills of the effect).
TEST(Transition, PaintedRectangles) {
  struct Case {
    const char* what;
    int32_t number, width, height;
    std::vector<std::pair<size_t, TRect>> expected;
  };
  // Effects that paint several rectangles per step count each one. In "blinds vertical" fill 181
  // is the first slat of step 10, since 9 * 20 + 1 = 181, and its width is 5 * 10 / 20 = 2.5,
  // rounded to the even 2. Step 3 of "zoom in" has a half size of 50 * 3 / 250 = 0.6, rounded to
  // 1, hence a square from 49 to 51.
  const Case cases[] = {
      {"wipe left", 9, 1025, 3, {{1, Rect(1015, 0, 1025, 3)}, {2, Rect(1004, 0, 1025, 3)}, {100, Rect(0, 0, 1025, 3)}}},
      {"wipe right", 10, 1025, 3, {{1, Rect(0, 0, 10, 3)}, {2, Rect(0, 0, 20, 3)}, {100, Rect(0, 0, 1025, 3)}}},
      {"wipe up", 11, 3, 769, {{1, Rect(0, 761, 3, 769)}, {50, Rect(0, 384, 3, 769)}, {100, Rect(0, 0, 3, 769)}}},
      {"wipe down", 12, 3, 769, {{1, Rect(0, 0, 3, 8)}, {50, Rect(0, 0, 3, 384)}, {100, Rect(0, 0, 3, 769)}}},
      {"zoom in", 13, 100, 100,
       {{3, Rect(49, 49, 51, 51)}, {125, Rect(25, 25, 75, 75)}, {250, Rect(0, 0, 100, 100)}}},
      {"zoom out step 1", 14, 1025, 769,
       {{1, Rect(0, 0, 10, 769)}, {2, Rect(0, 0, 1025, 8)}, {3, Rect(1015, 0, 1025, 769)}, {4, Rect(0, 761, 1025, 769)}}},
      {"zoom out step 50", 14, 1025, 769,
       {{197, Rect(0, 0, 512, 769)},
        {198, Rect(0, 0, 1025, 384)},
        {199, Rect(513, 0, 1025, 769)},
        {200, Rect(0, 385, 1025, 769)},
        {201, Rect(0, 0, 1025, 769)}}},
      {"window open", 15, 1025, 2, {{1, Rect(507, 0, 517, 2)}, {100, Rect(0, 0, 1024, 2)}}},
      {"window close", 16, 1025, 2,
       {{1, Rect(0, 0, 10, 2)}, {2, Rect(1015, 0, 1025, 2)}, {99, Rect(0, 0, 512, 2)}, {100, Rect(513, 0, 1025, 2)},
        {101, Rect(0, 0, 1025, 2)}}},
      {"blinds vertical", 20, 100, 2,
       {{1, Rect(0, 0, 0, 2)}, {20, Rect(95, 0, 95, 2)}, {181, Rect(0, 0, 2, 2)}, {182, Rect(5, 0, 7, 2)},
        {400, Rect(95, 0, 100, 2)}, {401, Rect(0, 0, 100, 2)}}},
  };
  for (const Case& c : cases) {
    Stage stage(c.width, c.height);
    stage.Play(c.number);
    for (const auto& [step, rect] : c.expected) {
      ASSERT_LE(step, stage.recorder.changes.size()) << c.what;
      EXPECT_EQ(stage.recorder.changes[step - 1], rect) << c.what << " step " << step;
    }
  }
}

TEST(Transition, ZoomInPaintsNothingWhileTheHalfSizeRoundsToZero) {
  Stage stage(100, 100);
  stage.Play(13);
  // The first two half sizes are 0.2 and 0.4. Their empty fills are still reported, which keeps
  // the number of changes equal to the number of steps.
  EXPECT_TRUE(stage.recorder.changes[0].IsEmpty());
  EXPECT_TRUE(stage.recorder.changes[1].IsEmpty());
  EXPECT_FALSE(stage.recorder.changes[2].IsEmpty());
}

// Ties to even: cx = Round(512.5) = 512 and cy = Round(384.5) = 384.
TEST(Transition, ZoomInLeavesTheLastColumnAndRowOfAnOddPicture) {
  Stage stage(1025, 769);
  stage.Play(13);
  EXPECT_EQ(stage.recorder.changes.back(), Rect(0, 0, 1024, 768));
  const auto old = stage.OldPixels();
  // Column 1024 has 769 pixels and row 768 has 1025, and they share one corner: 769 + 1025 - 1.
  EXPECT_EQ(old.size(), 1025u + 768u);
  EXPECT_TRUE(std::all_of(old.begin(), old.end(), [](auto p) { return p.first == 1024 || p.second == 768; }));
}

TEST(Transition, ClosingFillCoversWhatTheBarsLeave) {
  struct Case {
    int32_t number, width, height;
    size_t closingFill;
    std::vector<std::pair<int32_t, int32_t>> leftOver;
  };
  std::vector<std::pair<int32_t, int32_t>> centreColumn;
  for (int32_t y = 0; y < 5; ++y) centreColumn.emplace_back(512, y);
  // The last left bar ends at Round(512.5) = 512 and the right one starts at 1025 - 512 = 513,
  // which leaves column 512. In effect 14 the upper and lower bars leave just row 384, so one
  // pixel stays old where the two gaps cross; effect 16 has side bars alone and leaves the whole
  // column.
  const Case cases[] = {
      {14, 1025, 769, 201, {{512, 384}}},
      {16, 1025, 5, 101, centreColumn},
  };
  for (const Case& c : cases) {
    Stage stage(c.width, c.height);
    std::vector<std::pair<int32_t, int32_t>> beforeClosingFill;
    stage.recorder.probe = [&](size_t n) {
      if (n == c.closingFill - 1) beforeClosingFill = stage.OldPixels();
    };
    stage.Play(c.number);
    EXPECT_EQ(beforeClosingFill, c.leftOver) << c.number;
    EXPECT_TRUE(stage.OldPixels().empty()) << c.number;
  }
}

TEST(Transition, BlindsThickenTogether) {
  Stage stage(3, 100);
  stage.Play(19);
  const auto& changes = stage.recorder.changes;
  ASSERT_EQ(changes.size(), 401u);
  for (int32_t s = 1; s <= 20; ++s) {
    // Slats lie 5 pixels apart and thicken by a quarter pixel per step: 0.25 and 0.5 round to 0,
    // 2.5 to the even 2, and step 20 reaches the full 5. The -1 marks steps that are not checked.
    const int32_t thickness = s <= 2 ? 0 : s == 10 ? 2 : s == 20 ? 5 : -1;
    if (thickness < 0) continue;
    for (int32_t j = 0; j < 20; ++j)
      EXPECT_EQ(changes[static_cast<size_t>((s - 1) * 20 + j)], Rect(0, 5 * j, 3, 5 * j + thickness))
          << "step " << s << " slat " << j;
  }
  EXPECT_EQ(changes.back(), Rect(0, 0, 3, 100));
}

// The order in which the strips should appear, drawn independently from the shared
// generator's definition: s := s * 134775813 + 1, draw = (800 * s) >> 32, redrawn while
// the strip is done. Also returns the number of draws made.
std::vector<int32_t> ExpectedStripOrder(uint32_t seed, size_t& draws) {
  std::vector<int32_t> order;
  std::vector<bool> done(801);
  draws = 0;
  while (order.size() < 800) {
    seed = seed * 134775813u + 1u;
    ++draws;
    // Scales the 32-bit value to 0 to 799 and shifts it to 1 to 800. From seed 0 the first value
    // is 1, giving strip 1; the second, 134775814, gives 25 + 1 = 26.
    const auto k = static_cast<int32_t>((uint64_t{800} * seed) >> 32) + 1;
    if (done[static_cast<size_t>(k)]) continue;
    done[static_cast<size_t>(k)] = true;
    order.push_back(k);
  }
  return order;
}

// Gives what RandSeed must hold after that many draws; an effect that made one draw more or fewer
// would leave another value.
uint32_t AdvanceSeed(uint32_t seed, size_t draws) {
  for (size_t i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

TEST(Transition, RandomStripsFollowTheSharedGeneratorIncludingRejectedDraws) {
  for (const int32_t number : {17, 18}) {
    for (const uint32_t seed : {0u, 0x9E3779B9u}) {
      // A pitch of 2 pixels: strip k starts at 2k and is 3 pixels thick.
      Stage stage(number == 17 ? 3 : 1600, number == 17 ? 1600 : 3);
      RandSeed = seed;
      stage.Play(number);
      size_t draws = 0;
      const std::vector<int32_t> order = ExpectedStripOrder(seed, draws);
      EXPECT_GT(draws, 800u);
      EXPECT_EQ(RandSeed, AdvanceSeed(seed, draws));
      ASSERT_EQ(stage.recorder.changes.size(), 801u);
      for (size_t n = 0; n < 800; ++n) {
        // Strip 800 starts at 1600, the very edge, so it is cut to an empty rectangle that is
        // still reported. Strip 1 starts at 2, so the first two rows or columns wait for the
        // closing fill.
        const int32_t from = 2 * order[n], to = std::min(from + 3, 1600);
        const TRect expected = number == 17 ? Rect(0, from, 3, to) : Rect(from, 0, to, 3);
        ASSERT_EQ(stage.recorder.changes[n], expected) << "strip " << n;
      }
      EXPECT_EQ(stage.recorder.changes.back(), stage.screen.Canvas().ClipRect());
    }
  }
}

TEST(Transition, RandomStripsOnSixHundredRows) {
  RandSeed = 0;
  Stage stage(2, 600);
  std::vector<std::pair<int32_t, int32_t>> beforeClosingFill;
  stage.recorder.probe = [&](size_t n) {
    if (n == 800) beforeClosingFill = stage.OldPixels();
  };
  stage.Play(17);
  size_t draws = 0;
  const std::vector<int32_t> order = ExpectedStripOrder(0, draws);
  // The effect paints in the order of the list, so a strip's position there is also the index of
  // its change.
  auto stripRect = [&](int32_t k) {
    const auto at = std::find(order.begin(), order.end(), k) - order.begin();
    return stage.recorder.changes[static_cast<size_t>(at)];
  };
  // The pitch is 600 / 800 = 0.75 rows, so strips 1, 2 and 3 start at 0.75, 1.5 and 2.25, rounded
  // to 1, 2 and 2. Neighbours overlap or coincide, and none reaches row 0, which is what the
  // closing fill finds left.
  EXPECT_EQ(stripRect(1), Rect(0, 1, 2, 3));
  EXPECT_EQ(stripRect(2), Rect(0, 2, 2, 4));
  EXPECT_EQ(stripRect(3), Rect(0, 2, 2, 4));  // 2.25
  EXPECT_EQ(stripRect(4), Rect(0, 3, 2, 5));
  EXPECT_EQ(stripRect(800), Rect(0, 600, 2, 600));
  EXPECT_EQ(beforeClosingFill, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}}));
}

class ThrowingObserver : public CanvasObserver {
 public:
  int notifications = 0;
  void CanvasChanged(const TRect&) override {
    ++notifications;
    throw std::runtime_error("drawing failed");
  }
};

TEST(Transition, AFailureEndsTheEffectQuietly) {
  for (int32_t number = 1; number <= 20; ++number) {
    Stage stage(16, 12);
    ThrowingObserver thrower;
    stage.screen.Canvas().SetObserver(&thrower);
    EXPECT_NO_THROW(stage.Play(number));
    // The exception from the first change must end the effect, with no second notification and
    // nothing passed on to the caller.
    EXPECT_EQ(thrower.notifications, 1) << number;
    // Effects with the pattern brush never reach its reset.
    EXPECT_EQ(stage.Brush().Bitmap(), number >= 9 ? &stage.picture : nullptr) << number;
  }
}

TEST(Transition, MissingBitmapOrCanvasDrawsNothing) {
  Stage stage(8, 6);
  TCcTransition transition;
  // Effect 9 would draw with both arguments present, so it is the null alone that prevents it.
  EXPECT_NO_THROW(transition.Execute(nullptr, &stage.screen.Canvas(), 9));
  EXPECT_NO_THROW(transition.Execute(&stage.picture, nullptr, 9));
  EXPECT_TRUE(stage.recorder.changes.empty());
}

}  // namespace
