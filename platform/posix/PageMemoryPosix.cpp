#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "interfaces/PageMemory.h"
#include "posix/LargePages.h"

namespace {

uintptr_t RoundUp(uintptr_t value, size_t unit) { return (value + unit - 1) / unit * unit; }
uintptr_t RoundDown(uintptr_t value, size_t unit) { return value / unit * unit; }

}  // namespace

void AdviseLargePages(void* start, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const auto from = RoundUp(reinterpret_cast<uintptr_t>(start), kLargePage);
  const auto to = RoundDown(reinterpret_cast<uintptr_t>(start) + bytes, kLargePage);
  // Where the kernel gives huge pages only on request, this is the request.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

// Whole large pages, starting on a large-page boundary so that all of them can be huge:
// one large page more than needed is mapped, and the parts before the first boundary and
// after the block's end are given back.
void* AllocatePageBlock(size_t bytes) {
  const size_t size = RoundUp(bytes, kLargePage);
  if (size < bytes) throw std::bad_alloc();
  void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = RoundUp(start, kLargePage);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const uintptr_t end = start + size + kLargePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  auto* block = reinterpret_cast<void*>(aligned);
  AdviseLargePages(block, size);
  return block;
}

void FreePageBlock(void* block, size_t bytes) noexcept {
  if (block) ::munmap(block, RoundUp(bytes, kLargePage));
}
