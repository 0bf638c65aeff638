#include "Math.h"

#include <cmath>

uint32_t RandSeed = 0;

int64_t Round(long double x) {
  // llrintl rounds in the current rounding mode, which is round-to-nearest-even.
  return std::llrint(x);
}

int32_t Random(int32_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<int32_t>((uint64_t{static_cast<uint32_t>(n)} * RandSeed) >> 32);
}
