#include "CcTransition.h"

#include <array>

#include "interfaces/EffectPace.h"
#include "rtl/Math.h"

// The step positions are computed in extended precision in exactly the order written,
// from integer products formed in 32 bits, and rounded halves-to-even, so that every
// step lands on the same pixel on every platform.

namespace {

using Real = long double;

constexpr int32_t kSteps = 100;
constexpr int32_t kZoomInSteps = 250;
constexpr int32_t kBarSteps = 50;
constexpr int32_t kStrips = 800;
constexpr int32_t kSlats = 20;

// a * b as 32-bit integer arithmetic computes it, wrapping on overflow.
Real Product(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t RoundTo32(Real x) { return static_cast<int32_t>(Round(x)); }

// Position of step i of 100 on an axis of the given size, entering from the far side
// (size .. 0) or from the near side (-size .. 0).
int32_t FromFarSide(int32_t size, int32_t i) { return RoundTo32(Real(size) - Product(size, i) / 100); }
int32_t FromNearSide(int32_t size, int32_t i) { return RoundTo32(Product(size, i) / 100 - Real(size)); }

// Tells the installed pace, if any, when an effect begins and ends.
class PacedEffect {
 public:
  explicit PacedEffect(int32_t steps) : pace_(steps > 0 ? CurrentEffectPace() : nullptr) {
    if (pace_) pace_->EffectBegins(steps);
  }
  ~PacedEffect() {
    if (pace_) pace_->EffectEnds();
  }
  PacedEffect(const PacedEffect&) = delete;
  PacedEffect& operator=(const PacedEffect&) = delete;

 private:
  EffectPace* pace_;
};

}  // namespace

int32_t TCcTransition::DrawingSteps(int32_t Number) {
  switch (static_cast<uint32_t>(Number)) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 9: case 10: case 11: case 12: case 15: return kSteps;
    case 13: return kZoomInSteps;
    case 14: return 4 * kBarSteps + 1;
    case 16: return 2 * kBarSteps + 1;
    case 17: case 18: return kStrips + 1;
    case 19: case 20: return kSlats * kSlats + 1;
    default: return 0;
  }
}

void TCcTransition::Execute(TBitmap* Bitmap, TCanvas* Canvas, int32_t Number) {
  try {
    FBitmap = Bitmap;
    FCanvas = Canvas;
    FEffectNumber = Number;
    if (!FBitmap || !FCanvas) return;
    const PacedEffect paced(DrawingSteps(Number));
    FWidth = FBitmap->Width();
    FHeight = FBitmap->Height();
    switch (static_cast<uint32_t>(Number)) {
      case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: SlideEffect(Number); break;
      case 9: case 10: case 11: case 12: WipeEffect(Number - 8); break;
      case 13: ZoomInEffect(); break;
      case 14: ZoomOutEffect(); break;
      case 15: WindowOpenEffect(); break;
      case 16: WindowCloseEffect(); break;
      case 17: case 18: RandomStripsEffect(Number - 16); break;
      case 19: case 20: BlindsEffect(Number - 18); break;
      default: break;
    }
  } catch (...) {
    // A transition is decoration: a failed one simply stops, and the slideshow goes on.
  }
}

void TCcTransition::SetPatternBrush() { FCanvas->Brush.SetBitmap(FBitmap); }

void TCcTransition::ResetBrush() { FCanvas->Brush.SetBitmap(nullptr); }

void TCcTransition::Paint(const TRect& R) { FCanvas->FillRect(R); }

// The whole new picture moves in from an edge or a corner; d = 1..8 is left, right,
// up, down, then left-up, left-down, right-up, right-down.
void TCcTransition::SlideEffect(int32_t Direction) {
  const int32_t W = FWidth, H = FHeight;
  const TRect whole = Rect(0, 0, W, H);
  for (int32_t i = 1; i <= kSteps; ++i) {
    int32_t left = 0, top = 0;
    if (Direction == 1 || Direction == 5 || Direction == 6) left = FromFarSide(W, i);
    if (Direction == 2 || Direction == 7 || Direction == 8) left = FromNearSide(W, i);
    if (Direction == 3 || Direction == 5 || Direction == 7) top = FromFarSide(H, i);
    if (Direction == 4 || Direction == 6 || Direction == 8) top = FromNearSide(H, i);
    FCanvas->CopyRect(Bounds(left, top, W, H), FBitmap->Canvas(), whole);
  }
}

// The painted area grows from one edge: d = 1..4 from the right, left, bottom, top.
void TCcTransition::WipeEffect(int32_t Direction) {
  const int32_t W = FWidth, H = FHeight;
  SetPatternBrush();
  for (int32_t i = 1; i <= kSteps; ++i) {
    TRect R = Rect(0, 0, W, H);
    switch (Direction) {
      case 1: R.Left = FromFarSide(W, i); break;
      case 2: R.Right = RoundTo32(Product(W, i) / 100); break;
      case 3: R.Top = FromFarSide(H, i); break;
      default: R.Bottom = RoundTo32(Product(H, i) / 100); break;
    }
    Paint(R);
  }
  ResetBrush();
}

// A centred rectangle grows to Rect(0, 0, 2 cx, 2 cy); the stage bitmap's extra column
// and row make up for a half size that rounds down.
void TCcTransition::ZoomInEffect() {
  const int32_t cx = RoundTo32(Real(FWidth) / 2), cy = RoundTo32(Real(FHeight) / 2);
  SetPatternBrush();
  for (int32_t i = 1; i <= kZoomInSteps; ++i) {
    const int32_t dx = RoundTo32(Product(cx, i) / 250), dy = RoundTo32(Product(cy, i) / 250);
    Paint(Rect(cx - dx, cy - dy, cx + dx, cy + dy));
  }
  ResetBrush();
}

// Bars grow in from all four edges; the closing fill covers what they leave between them.
void TCcTransition::ZoomOutEffect() {
  const int32_t W = FWidth, H = FHeight;
  SetPatternBrush();
  for (int32_t i = 1; i <= kBarSteps; ++i) {
    const int32_t bx = RoundTo32(Real(W) / 2 * i / 50), by = RoundTo32(Real(H) / 2 * i / 50);
    Paint(Rect(0, 0, bx, H));
    Paint(Rect(0, 0, W, by));
    Paint(Rect(W - bx, 0, W, H));
    Paint(Rect(0, H - by, W, H));
  }
  Paint(Rect(0, 0, W, H));
  ResetBrush();
}

// A centred full-height band widens to Rect(0, 0, 2 cx, H).
void TCcTransition::WindowOpenEffect() {
  const int32_t cx = RoundTo32(Real(FWidth) / 2);
  SetPatternBrush();
  for (int32_t i = 1; i <= kSteps; ++i) {
    const int32_t b = RoundTo32(Product(cx, i) / 100);
    Paint(Rect(cx - b, 0, cx + b, FHeight));
  }
  ResetBrush();
}

// Two full-height bands close in from the sides; the closing fill covers the middle.
void TCcTransition::WindowCloseEffect() {
  const int32_t W = FWidth, H = FHeight;
  SetPatternBrush();
  for (int32_t i = 1; i <= kBarSteps; ++i) {
    const int32_t a = RoundTo32(Real(W) / 2 * i / 50);
    Paint(Rect(0, 0, a, H));
    Paint(Rect(W - a, 0, W, H));
  }
  Paint(Rect(0, 0, W, H));
  ResetBrush();
}

// 800 strips in the shared generator's order, d = 1 full-width, d = 2 full-height. Strip
// k sits at the scaled position of k (1..800), one pixel thicker than the rounded pitch
// so that neighbours overlap; the band before strip 1 comes with the closing fill.
void TCcTransition::RandomStripsEffect(int32_t Direction) {
  const int32_t W = FWidth, H = FHeight;
  std::array<bool, kStrips + 1> done{};
  SetPatternBrush();
  for (int32_t n = 0; n < kStrips; ++n) {
    int32_t k = Random(kStrips) + 1;
    while (done[static_cast<size_t>(k)]) k = Random(kStrips) + 1;
    done[static_cast<size_t>(k)] = true;
    TRect R = Rect(0, 0, W, H);
    if (Direction == 1) {
      R.Top = RoundTo32(Real(H) / 800 * k);
      R.Bottom = R.Top + RoundTo32(Real(H) / 800) + 1;
    } else {
      R.Left = RoundTo32(Real(W) / 800 * k);
      R.Right = R.Left + RoundTo32(Real(W) / 800) + 1;
    }
    Paint(R);
  }
  Paint(Rect(0, 0, W, H));
  ResetBrush();
}

// 20 slats thicken together, each from its own edge; d = 1 horizontal, d = 2 vertical.
void TCcTransition::BlindsEffect(int32_t Direction) {
  const int32_t W = FWidth, H = FHeight;
  SetPatternBrush();
  for (int32_t s = 1; s <= kSlats; ++s) {
    const int32_t g = Direction == 1 ? RoundTo32(Real(H) / 20 * s / 20) : RoundTo32(Real(W) / 20 * s / 20);
    for (int32_t j = 0; j < kSlats; ++j) {
      TRect R = Rect(0, 0, W, H);
      if (Direction == 1) {
        R.Top = RoundTo32(Real(H) / 20 * j);
        R.Bottom = R.Top + g;
      } else {
        R.Left = RoundTo32(Real(W) / 20 * j);
        R.Right = R.Left + g;
      }
      Paint(R);
    }
  }
  Paint(Rect(0, 0, W, H));
  ResetBrush();
}
