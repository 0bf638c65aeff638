// The x87 unit's precision control. Windows starts every thread with the x87 rounding
// to 53-bit significands, so long double arithmetic would silently be double arithmetic;
// the pixel rules need the full 64-bit significand.
#pragma once

#include <cstdint>

// The precision-control field (bits 8 and 9) of the x87 control word.
enum class X87Precision : uint16_t { Single = 0x0000, Double = 0x0200, Extended = 0x0300 };

X87Precision CurrentX87Precision();
void SetX87Precision(X87Precision precision);

// Sets the calling thread to 64-bit significands, leaving rounding and exception masks.
inline void UseExtendedPrecision() { SetX87Precision(X87Precision::Extended); }
