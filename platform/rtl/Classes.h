// In-memory streams over whole files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interfaces/FileSystem.h"

// A read-only view into bytes that it keeps alive.
struct SharedBytes {
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> bytes;
};

struct StreamContent;

class TMemoryStream {
 public:
  TMemoryStream();

  // Replaces the content with the whole file; the position goes to 0.
  void LoadFromFile(const std::string& fileName, ShareMode share = ShareMode::DenyWrite);

  // Copies up to count bytes from the position on and advances it; returns the count copied.
  size_t Read(void* buffer, size_t count);

  int64_t Size() const;
  int64_t Position() const { return position_; }
  // Any position may be set; reads from outside the content return nothing.
  void SetPosition(int64_t position) { position_ = position; }
  // The bytes from the position to the end (none when the position lies outside).
  std::span<const uint8_t> Remaining() const;
  // The same, as a view that keeps the content alive after the stream is replaced.
  SharedBytes RemainingShared() const;

 private:
  std::shared_ptr<const StreamContent> data_;
  int64_t position_ = 0;
};
