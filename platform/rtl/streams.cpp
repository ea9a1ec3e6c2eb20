/*
 * Keeps stream data in a byte buffer with a position that may lie past its end; writing there
 * grows the buffer.
 */
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  // A position at or past the end reads nothing.
  if (count <= 0 || pos_ >= int64_t(data_.size())) return 0;
  int32_t n = int32_t(std::min<int64_t>(count, int64_t(data_.size()) - pos_));
  std::memcpy(buffer, data_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the buffer to pos_ + count; at position 10, 4 bytes onto 6 bytes
  // gives 14.
  if (pos_ + count > int64_t(data_.size())) data_.resize(size_t(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, size_t(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : int64_t(data_.size());
  // A negative result clamps to 0; a position past the end is kept.
  pos_ = std::max<int64_t>(0, base + offset);
  return pos_;
}

void TMemoryStream::SetSize64(int64_t size) {
  data_.resize(size_t(std::max<int64_t>(0, size)));
  // Shrinking pulls the position back to the new end.
  pos_ = std::min(pos_, int64_t(data_.size()));
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  // Writes the whole content, whatever the position.
  if (!data_.empty()) dest.Write(data_.data(), int32_t(data_.size()));
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  // Sizes the buffer from the source's size, then trims it to what one read returned.
  data_.assign(size_t(std::max<int64_t>(0, source.Size())), '\0');
  pos_ = 0;
  int64_t got = data_.empty() ? 0 : source.Read(data_.data(), int32_t(data_.size()));
  data_.resize(size_t(std::max<int64_t>(0, got)));
}
