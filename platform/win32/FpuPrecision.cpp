/*
 * Reads and replaces the precision bits of the calling thread's x87 control word.
 */
#include "FpuPrecision.h"

namespace {

constexpr uint16_t kPrecisionMask = 0x0300;

uint16_t ReadControlWord() {
  uint16_t word = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

void WriteControlWord(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

}  // namespace

X87Precision CurrentX87Precision() { return static_cast<X87Precision>(ReadControlWord() & kPrecisionMask); }

void SetX87Precision(X87Precision precision) {
  // Only the masked bits change: 0x027F set to Extended becomes 0x037F.
  WriteControlWord(static_cast<uint16_t>((ReadControlWord() & ~kPrecisionMask) | static_cast<uint16_t>(precision)));
}
