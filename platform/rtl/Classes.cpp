#include "Classes.h"

#include <algorithm>
#include <cstring>

TMemoryStream::TMemoryStream() : data_(std::make_shared<std::vector<uint8_t>>()) {}

void TMemoryStream::LoadFromFile(const std::string& fileName, ShareMode share) {
  data_ = std::make_shared<std::vector<uint8_t>>(ReadWholeFile(fileName, share));
  position_ = 0;
}

std::span<const uint8_t> TMemoryStream::Remaining() const {
  if (position_ < 0 || position_ >= Size()) return {};
  return std::span<const uint8_t>(*data_).subspan(static_cast<size_t>(position_));
}

SharedBytes TMemoryStream::RemainingShared() const { return {data_, Remaining()}; }

size_t TMemoryStream::Read(void* buffer, size_t count) {
  const std::span<const uint8_t> rest = Remaining();
  const size_t n = std::min(count, rest.size());
  if (n > 0) std::memcpy(buffer, rest.data(), n);
  position_ += static_cast<int64_t>(n);
  return n;
}
