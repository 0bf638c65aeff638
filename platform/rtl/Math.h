// Rounding and the program's one random generator.
#pragma once

#include <cstdint>

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2), of a value
// computed in extended precision. Callers pass long double expressions so that every
// intermediate keeps its 64-bit significand.
int64_t Round(long double x);

// The shared linear congruential generator. Its state starts at 0 and is never
// reseeded, so a saver shows the same random sequence on every run.
extern uint32_t RandSeed;

// One draw from 0..n-1: advance the state, then take the upper half of n * state.
int32_t Random(int32_t n);
