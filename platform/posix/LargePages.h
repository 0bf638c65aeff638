// Transparent huge pages on Linux, for the Linux backend's own large buffers.
#pragma once

#include <cstddef>

// The size of the large pages that Linux's transparent huge pages use on x86 and most
// other machines.
inline constexpr size_t kLargePage = size_t{2} << 20;

// Asks the kernel to back the whole large pages that lie within [start, start + bytes)
// with huge pages when they are first touched: one fault for 2 MiB instead of 512. Where
// the kernel offers no huge pages the request changes nothing. Call it before the memory
// is first written.
void AdviseLargePages(void* start, size_t bytes) noexcept;
