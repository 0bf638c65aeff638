/*
 * Gets and frees zero-filled memory pages directly from Windows.
 */
#include <new>

#include "interfaces/PageMemory.h"
#include "Win32Headers.h"

void* AllocatePageBlock(size_t bytes) {
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreePageBlock(void* block, size_t) noexcept {
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}
