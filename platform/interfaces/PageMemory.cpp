/*
 * Picks the allocator by size and frees by the same test, as bytes_ keeps its constructed value.
 */
#include "interfaces/PageMemory.h"

#include <new>

UnfilledMemory::UnfilledMemory(size_t bytes)
    : bytes_(bytes), data_(bytes >= kPageBlockMinimum ? AllocatePageBlock(bytes) : ::operator new(bytes)) {}

UnfilledMemory::~UnfilledMemory() {
  if (bytes_ >= kPageBlockMinimum)
    FreePageBlock(data_, bytes_);
  else
    ::operator delete(data_);
}
