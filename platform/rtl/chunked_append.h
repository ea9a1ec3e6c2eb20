// Writing a long string in one pass: the characters go to a small buffer that stays in the
// cache and reach the string a few kilobytes at a time. A string resized first would be written
// twice (zeroed, then filled), and one grown a character at a time checks its room at every
// character; both cost most where the text is too large for the cache.
#pragma once

#include <cstddef>
#include <string>

template <class Str>
class ChunkedAppend {
 public:
  using Char = typename Str::value_type;
  /// Appends to `out`, whose capacity the caller reserves when it knows the size.
  explicit ChunkedAppend(Str& out) : out_(out) {}
  ChunkedAppend(const ChunkedAppend&) = delete;
  ChunkedAppend& operator=(const ChunkedAppend&) = delete;

  /// Room for at least kRoom characters from the position answered; Advance says how many
  /// were written there.
  Char* Room() {
    if (used_ > kChunk) Flush();
    return buf_ + used_;
  }
  void Advance(std::size_t n) { used_ += n; }
  /// Hands what the buffer holds to the string; call it at the end.
  void Flush() {
    out_.append(buf_, used_);
    used_ = 0;
  }

  static constexpr std::size_t kRoom = 64;

 private:
  static constexpr std::size_t kChunk = 4096;
  Str& out_;
  std::size_t used_ = 0;
  Char buf_[kChunk + kRoom];
};
