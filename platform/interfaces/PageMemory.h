// Large blocks of memory taken straight from the system's virtual memory, each backend its
// own way. Pixel buffers of screen size live in them: the system hands out their pages on
// first touch, and each page touched for the first time costs a fault, so large pages,
// where the system has them, make a new buffer much cheaper to fill.
#pragma once

#include <cstddef>

// Smaller blocks are not worth a mapping of their own.
inline constexpr size_t kPageBlockMinimum = size_t{2} << 20;

// A block of at least bytes bytes, aligned for any pixel type; its content is undefined.
// Throws std::bad_alloc when the system has no room.
void* AllocatePageBlock(size_t bytes);
// Returns a block with the size that it was asked for.
void FreePageBlock(void* block, size_t bytes) noexcept;

// Memory for a buffer that is written before it is read (pixels, a file's bytes): a page
// block from kPageBlockMinimum on, the heap below. Nothing is written to it here, so
// each page is first touched by whatever fills it for real.
class UnfilledMemory {
 public:
  UnfilledMemory() = default;
  explicit UnfilledMemory(size_t bytes);
  UnfilledMemory(const UnfilledMemory&) = delete;
  UnfilledMemory& operator=(const UnfilledMemory&) = delete;
  ~UnfilledMemory();

  void* data() const { return data_; }
  size_t size() const { return bytes_; }

 private:
  size_t bytes_ = 0;
  void* data_ = nullptr;
};
