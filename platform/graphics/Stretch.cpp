#include "Stretch.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// Each axis is scaled on its own: an axis of equal size is copied, an axis that grows
// by a sliver (the stage bitmap is one pixel larger than the window) repeats a few
// source pixels instead of blurring the whole frame, a shrinking axis averages the
// source pixels that each destination pixel covers, and an axis that grows more is
// interpolated linearly. All tables are built once per call for the clipped range, so
// the pixel loops neither divide nor check bounds.

namespace {

// Every destination pixel's weights along one axis add up to kOne. Twelve bits keep the
// two-axis sum of 255 * kOne * kOne within 32 bits.
constexpr int kWeightBits = 12;
constexpr uint32_t kOne = 1u << kWeightBits;

enum class AxisMode { Nearest, Bilinear, Area };

// Growing by at most one pixel in 32 (and always by a single pixel) keeps the pixels
// sharp; an equal size is the nearest-neighbour case without any repeat.
AxisMode ChooseMode(int64_t sourceSize, int64_t destSize) {
  if (destSize < sourceSize) return AxisMode::Area;
  if (destSize - sourceSize <= std::max<int64_t>(1, sourceSize / 32)) return AxisMode::Nearest;
  return AxisMode::Bilinear;
}

// The source pixel whose span holds the centre of destination pixel o.
int32_t NearestIndex(int64_t o, int64_t sourceSize, int64_t destSize) {
  return static_cast<int32_t>((2 * o + 1) * sourceSize / (2 * destSize));
}

// The source pixels that make up each destination pixel of one axis's clipped range.
// Every destination pixel takes the same number of consecutive source pixels (padded
// with zero weights), so that the pixel loops run a fixed count.
struct AxisTaps {
  int32_t span = 1;                // source pixels per destination pixel
  std::vector<int32_t> first;      // first source index, per destination pixel
  std::vector<uint32_t> weights;   // span weights per destination pixel

  void Reset(int32_t spanOfAll) {
    span = spanOfAll;
    first.clear();
    weights.clear();
  }
  // Opens the weights of the destination pixel whose own source pixels begin at
  // firstIndex; the block moves left where it would run past the source's end.
  void Begin(int64_t firstIndex, int64_t sourceSize) {
    const int64_t start = std::min(firstIndex, sourceSize - span);
    first.push_back(static_cast<int32_t>(start));
    weights.insert(weights.end(), static_cast<size_t>(firstIndex - start), 0u);
  }
  // Pads the open block with zero weights.
  void End() { weights.resize(first.size() * static_cast<size_t>(span), 0u); }
  void Add(int64_t firstIndex, int64_t sourceSize, std::initializer_list<uint32_t> w) {
    Begin(firstIndex, sourceSize);
    weights.insert(weights.end(), w);
    End();
  }
  int32_t SourceBegin() const { return first.front(); }
  int32_t SourceEnd() const { return first.back() + span; }
};

int32_t SpanOf(AxisMode mode, int64_t sourceSize, int64_t destSize) {
  switch (mode) {
    case AxisMode::Nearest: return 1;
    case AxisMode::Bilinear: return sourceSize > 1 ? 2 : 1;
    case AxisMode::Area: break;
  }
  // A destination pixel covers sourceSize / destSize source pixels and touches at most
  // one more.
  return static_cast<int32_t>(std::min(sourceSize, sourceSize / destSize + 2));
}

void AddNearestTap(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  taps.Add(NearestIndex(o, sourceSize, destSize), sourceSize, {kOne});
}

// Linear interpolation between the two source pixels around the destination pixel's
// centre, measured in units of 1 / (2 * destSize) source pixels; the edges repeat.
void AddBilinearTaps(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  const int64_t unit = 2 * destSize;
  const int64_t centre = (2 * o + 1) * sourceSize - destSize;
  const int64_t index = centre > 0 ? centre / unit : 0;
  if (centre <= 0 || index >= sourceSize - 1) {
    taps.Add(centre <= 0 ? 0 : sourceSize - 1, sourceSize, {kOne});
    return;
  }
  const auto upper = static_cast<uint32_t>(((centre % unit) * kOne + unit / 2) / unit);
  taps.Add(index, sourceSize, {kOne - upper, upper});
}

// The average of the source pixels that destination pixel o covers, each weighted by
// the length it overlaps, in units of 1 / destSize source pixels. The weights come
// from rounded running sums, so they add up to exactly kOne.
void AddAreaTaps(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  const int64_t begin = o * sourceSize, end = (o + 1) * sourceSize;
  const int64_t firstIndex = begin / destSize, lastIndex = (end - 1) / destSize;
  taps.Begin(firstIndex, sourceSize);
  int64_t covered = 0;
  uint32_t given = 0;
  for (int64_t i = firstIndex; i <= lastIndex; ++i) {
    covered += std::min((i + 1) * destSize, end) - std::max(i * destSize, begin);
    const auto total = static_cast<uint32_t>((covered * kOne + sourceSize / 2) / sourceSize);
    taps.weights.push_back(total - given);
    given = total;
  }
  taps.End();
}

// Taps for destination pixels from..to-1 of an axis of destSize pixels.
void BuildTaps(AxisTaps& taps, AxisMode mode, int64_t from, int64_t to, int64_t sourceSize, int64_t destSize) {
  taps.Reset(SpanOf(mode, sourceSize, destSize));
  for (int64_t o = from; o < to; ++o) {
    switch (mode) {
      case AxisMode::Nearest: AddNearestTap(taps, o, sourceSize, destSize); break;
      case AxisMode::Bilinear: AddBilinearTaps(taps, o, sourceSize, destSize); break;
      case AxisMode::Area: AddAreaTaps(taps, o, sourceSize, destSize); break;
    }
  }
}

// A stretch of destination pixels that takes consecutive source pixels.
struct Run {
  int32_t source;
  int32_t length;
};

void BuildRuns(std::vector<Run>& runs, const AxisTaps& taps) {
  runs.clear();
  for (const int32_t index : taps.first) {
    if (!runs.empty() && runs.back().source + runs.back().length == index)
      ++runs.back().length;
    else
      runs.push_back({index, 1});
  }
}

// Weighted sums of source columns, one plane per colour channel.
struct ColumnSums {
  std::vector<uint32_t> blue, green, red;

  void Resize(size_t columns) {
    blue.resize(columns);
    green.resize(columns);
    red.resize(columns);
  }
};

// Working memory kept between calls, so that a slide allocates nothing once warm.
struct Scratch {
  AxisTaps x, y;
  std::vector<Run> runs;
  ColumnSums sums;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Nearest neighbour on both axes: every destination row is a few block copies.
void CopyRuns(const PixelSurface& source, const PixelSurface& target, const TRect& area, const AxisTaps& rows,
              const std::vector<Run>& runs) {
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    const Pixel* src = source.Row(rows.first[static_cast<size_t>(y - area.Top)]);
    Pixel* out = target.Row(y) + area.Left;
    for (const Run& run : runs) {
      std::memcpy(out, src + run.source, static_cast<size_t>(run.length) * sizeof(Pixel));
      out += run.length;
    }
  }
}

// The weighted sum of one destination row's source rows over the source columns
// [begin, begin + width).
void SumRows(const PixelSurface& source, const AxisTaps& rows, size_t row, int32_t begin, size_t width,
             ColumnSums& sums) {
  const uint32_t* weight = rows.weights.data() + row * static_cast<size_t>(rows.span);
  // The sums never alias the source rows; saying so lets the compiler vectorise.
  uint32_t* __restrict const blue = sums.blue.data();
  uint32_t* __restrict const green = sums.green.data();
  uint32_t* __restrict const red = sums.red.data();
  for (int32_t t = 0; t < rows.span; ++t) {
    const Pixel* __restrict src = source.Row(rows.first[row] + t) + begin;
    const uint32_t w = weight[t];
    if (t == 0) {
      for (size_t c = 0; c < width; ++c) {
        blue[c] = w * (src[c] & 0xFF);
        green[c] = w * ((src[c] >> 8) & 0xFF);
        red[c] = w * ((src[c] >> 16) & 0xFF);
      }
    } else if (w != 0) {
      for (size_t c = 0; c < width; ++c) {
        blue[c] += w * (src[c] & 0xFF);
        green[c] += w * ((src[c] >> 8) & 0xFF);
        red[c] += w * ((src[c] >> 16) & 0xFF);
      }
    }
  }
}

// One destination row from the column sums, each pixel the weighted sum of its
// columns. Span is the columns' span when known at compile time, 0 otherwise.
template <int32_t Span>
void CombineColumns(const AxisTaps& columns, int32_t begin, const ColumnSums& sums, Pixel* out, size_t count) {
  constexpr int kShift = 2 * kWeightBits;
  constexpr uint32_t kHalf = 1u << (kShift - 1);
  const int32_t span = Span > 0 ? Span : columns.span;
  const uint32_t* weight = columns.weights.data();
  for (size_t i = 0; i < count; ++i, weight += span) {
    const auto at = static_cast<size_t>(columns.first[i] - begin);
    const uint32_t* blue = sums.blue.data() + at;
    const uint32_t* green = sums.green.data() + at;
    const uint32_t* red = sums.red.data() + at;
    uint32_t b = kHalf, g = kHalf, r = kHalf;
    for (int32_t t = 0; t < span; ++t) {
      b += weight[t] * blue[t];
      g += weight[t] * green[t];
      r += weight[t] * red[t];
    }
    out[i] = ((r >> kShift) << 16) | ((g >> kShift) << 8) | (b >> kShift);
  }
}

void FilterRows(const PixelSurface& source, const PixelSurface& target, const TRect& area, Scratch& s) {
  const int32_t begin = s.x.SourceBegin();
  const auto width = static_cast<size_t>(s.x.SourceEnd() - begin);
  const auto count = static_cast<size_t>(area.Width());
  const auto combine = s.x.span == 1   ? &CombineColumns<1>
                       : s.x.span == 2 ? &CombineColumns<2>
                                       : &CombineColumns<0>;
  s.sums.Resize(width);
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    SumRows(source, s.y, static_cast<size_t>(y - area.Top), begin, width, s.sums);
    combine(s.x, begin, s.sums, target.Row(y) + area.Left, count);
  }
}

}  // namespace

void StretchPixels(const PixelSurface& source, const PixelSurface& target, const TRect& dest, const TRect& clip) {
  const TRect area = Intersect(dest, clip);
  if (area.IsEmpty() || source.Width <= 0 || source.Height <= 0) return;
  const int64_t destWidth = int64_t{dest.Right} - dest.Left, destHeight = int64_t{dest.Bottom} - dest.Top;
  const AxisMode modeX = ChooseMode(source.Width, destWidth), modeY = ChooseMode(source.Height, destHeight);

  Scratch& s = ThreadScratch();
  BuildTaps(s.x, modeX, area.Left - int64_t{dest.Left}, area.Right - int64_t{dest.Left}, source.Width, destWidth);
  BuildTaps(s.y, modeY, area.Top - int64_t{dest.Top}, area.Bottom - int64_t{dest.Top}, source.Height, destHeight);
  if (modeX == AxisMode::Nearest && modeY == AxisMode::Nearest) {
    BuildRuns(s.runs, s.x);
    CopyRuns(source, target, area, s.y, s.runs);
  } else {
    FilterRows(source, target, area, s);
  }
}
