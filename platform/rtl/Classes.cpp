#include "Classes.h"

#include <algorithm>
#include <cstring>

#include "interfaces/PageMemory.h"

// A file's bytes, read into memory that nothing filled first: an image pack is megabytes,
// and writing it twice (zeros, then the file) would cost as much again as reading it.
struct StreamContent {
  StreamContent() = default;
  explicit StreamContent(size_t capacity) : memory(capacity) {}

  UnfilledMemory memory;
  size_t size = 0;  // the bytes read, at most memory's size

  std::span<const uint8_t> Bytes() const { return {static_cast<const uint8_t*>(memory.data()), size}; }
};

TMemoryStream::TMemoryStream() : data_(std::make_shared<StreamContent>()) {}

void TMemoryStream::LoadFromFile(const std::string& fileName, ShareMode share) {
  std::shared_ptr<StreamContent> content;
  const size_t size = ReadWholeFileInto(fileName, share, [&](size_t capacity) {
    content = std::make_shared<StreamContent>(capacity);
    return static_cast<uint8_t*>(content->memory.data());
  });
  content->size = size;
  data_ = std::move(content);
  position_ = 0;
}

int64_t TMemoryStream::Size() const { return static_cast<int64_t>(data_->size); }

std::span<const uint8_t> TMemoryStream::Remaining() const {
  if (position_ < 0 || position_ >= Size()) return {};
  return data_->Bytes().subspan(static_cast<size_t>(position_));
}

SharedBytes TMemoryStream::RemainingShared() const { return {data_, Remaining()}; }

size_t TMemoryStream::Read(void* buffer, size_t count) {
  const std::span<const uint8_t> rest = Remaining();
  const size_t n = std::min(count, rest.size());
  if (n > 0) std::memcpy(buffer, rest.data(), n);
  position_ += static_cast<int64_t>(n);
  return n;
}
