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
struct AxisTaps {
  std::vector<int32_t> first;    // first source index, per destination pixel
  std::vector<int32_t> count;    // number of consecutive source pixels
  std::vector<int32_t> offset;   // where its weights begin in weights
  std::vector<uint32_t> weights;

  void Clear() {
    first.clear();
    count.clear();
    offset.clear();
    weights.clear();
  }
  void Add(int32_t firstIndex, std::initializer_list<uint32_t> w) {
    first.push_back(firstIndex);
    count.push_back(static_cast<int32_t>(w.size()));
    offset.push_back(static_cast<int32_t>(weights.size()));
    weights.insert(weights.end(), w);
  }
  int32_t SourceBegin() const { return first.front(); }
  int32_t SourceEnd() const { return first.back() + count.back(); }
};

void AddNearestTap(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  taps.Add(NearestIndex(o, sourceSize, destSize), {kOne});
}

// Linear interpolation between the two source pixels around the destination pixel's
// centre, measured in units of 1 / (2 * destSize) source pixels; the edges repeat.
void AddBilinearTaps(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  const int64_t unit = 2 * destSize;
  const int64_t centre = (2 * o + 1) * sourceSize - destSize;
  const int64_t index = centre > 0 ? centre / unit : 0;
  if (centre <= 0 || index >= sourceSize - 1) {
    taps.Add(centre <= 0 ? 0 : static_cast<int32_t>(sourceSize - 1), {kOne});
    return;
  }
  const auto upper = static_cast<uint32_t>(((centre % unit) * kOne + unit / 2) / unit);
  taps.Add(static_cast<int32_t>(index), {kOne - upper, upper});
}

// The average of the source pixels that destination pixel o covers, each weighted by
// the length it overlaps, in units of 1 / destSize source pixels. The weights come
// from rounded running sums, so they add up to exactly kOne.
void AddAreaTaps(AxisTaps& taps, int64_t o, int64_t sourceSize, int64_t destSize) {
  const int64_t begin = o * sourceSize, end = (o + 1) * sourceSize;
  const int64_t firstIndex = begin / destSize, lastIndex = (end - 1) / destSize;
  taps.first.push_back(static_cast<int32_t>(firstIndex));
  taps.count.push_back(static_cast<int32_t>(lastIndex - firstIndex + 1));
  taps.offset.push_back(static_cast<int32_t>(taps.weights.size()));
  int64_t covered = 0;
  uint32_t given = 0;
  for (int64_t i = firstIndex; i <= lastIndex; ++i) {
    covered += std::min((i + 1) * destSize, end) - std::max(i * destSize, begin);
    const auto total = static_cast<uint32_t>((covered * kOne + sourceSize / 2) / sourceSize);
    taps.weights.push_back(total - given);
    given = total;
  }
}

// Taps for destination pixels from..to-1 of an axis of destSize pixels.
void BuildTaps(AxisTaps& taps, AxisMode mode, int64_t from, int64_t to, int64_t sourceSize, int64_t destSize) {
  taps.Clear();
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

// Working memory kept between calls, so that a slide allocates nothing once warm.
struct Scratch {
  AxisTaps x, y;
  std::vector<Run> runs;
  std::vector<uint32_t> columns;  // blue, green, red sums per source column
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

// Weighted sums of one destination row's source rows, per colour channel, over the
// source columns [begin, end).
void SumRows(const PixelSurface& source, const AxisTaps& rows, size_t row, int32_t begin, int32_t end,
             uint32_t* sums) {
  const int32_t width = end - begin;
  const uint32_t* weight = rows.weights.data() + rows.offset[row];
  for (int32_t t = 0; t < rows.count[row]; ++t) {
    const Pixel* src = source.Row(rows.first[row] + t) + begin;
    const uint32_t w = weight[t];
    uint32_t* sum = sums;
    if (t == 0) {
      for (int32_t c = 0; c < width; ++c, sum += 3) {
        const Pixel p = src[c];
        sum[0] = w * (p & 0xFF);
        sum[1] = w * ((p >> 8) & 0xFF);
        sum[2] = w * ((p >> 16) & 0xFF);
      }
    } else {
      for (int32_t c = 0; c < width; ++c, sum += 3) {
        const Pixel p = src[c];
        sum[0] += w * (p & 0xFF);
        sum[1] += w * ((p >> 8) & 0xFF);
        sum[2] += w * ((p >> 16) & 0xFF);
      }
    }
  }
}

// One destination row from the column sums, each pixel the weighted sum of its columns.
void CombineColumns(const AxisTaps& columns, int32_t begin, const uint32_t* sums, Pixel* out, size_t count) {
  constexpr int kShift = 2 * kWeightBits;
  constexpr uint32_t kHalf = 1u << (kShift - 1);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t* sum = sums + 3 * static_cast<size_t>(columns.first[i] - begin);
    const uint32_t* weight = columns.weights.data() + columns.offset[i];
    uint32_t b = kHalf, g = kHalf, r = kHalf;
    for (int32_t t = 0; t < columns.count[i]; ++t, sum += 3) {
      b += weight[t] * sum[0];
      g += weight[t] * sum[1];
      r += weight[t] * sum[2];
    }
    out[i] = ((r >> kShift) << 16) | ((g >> kShift) << 8) | (b >> kShift);
  }
}

void FilterRows(const PixelSurface& source, const PixelSurface& target, const TRect& area, Scratch& s) {
  const int32_t begin = s.x.SourceBegin(), end = s.x.SourceEnd();
  s.columns.resize(3 * static_cast<size_t>(end - begin));
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    SumRows(source, s.y, static_cast<size_t>(y - area.Top), begin, end, s.columns.data());
    CombineColumns(s.x, begin, s.columns.data(), target.Row(y) + area.Left, static_cast<size_t>(area.Width()));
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
