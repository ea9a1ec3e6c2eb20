#include "platform/rtf/rtf_tokenizer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

namespace {

template <typename Char>
bool IsLetter(Char c) {
  // one comparison: setting bit 5 makes capitals small and keeps everything else off 'a'..'z'
  return static_cast<unsigned>((static_cast<std::make_unsigned_t<Char>>(c) | 0x20u) - 'a') < 26u;
}
template <typename Char>
bool IsDigit(Char c) { return c >= '0' && c <= '9'; }

template <typename Char>
int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

template <typename Char>
bool BasicRtfTokenizer<Char>::ReadControl(Token& t) {
  const std::size_t n = in_.size();
  ++pos_;  // the backslash
  if (pos_ >= n) return false;  // a lone backslash at the end says nothing
  const Char c = in_[pos_];
  if (!IsLetter(c)) {
    ++pos_;
    if (c == '\'') {
      // \'hh; a truncated or malformed escape yields what hex digits there are
      int value = 0;
      int digits = 0;
      while (digits < 2 && pos_ < n && HexValue(in_[pos_]) >= 0) {
        value = value * 16 + HexValue(in_[pos_]);
        ++pos_;
        ++digits;
      }
      if (digits == 0) return false;
      t = Make(RtfTokenKind::kHexByte);
      t.byte = static_cast<std::uint8_t>(value);
      return true;
    }
    // "\<CR>" and "\<LF>" are paragraph marks, like \par
    if (c == '\r' || c == '\n') {
      static constexpr Char kPar[] = {'p', 'a', 'r'};
      t = Make(RtfTokenKind::kControlWord);
      t.name = std::basic_string_view<Char>(kPar, 3);
      return true;
    }
    t = Make(RtfTokenKind::kControlSymbol);
    t.symbol = static_cast<std::make_unsigned_t<Char>>(c) < 0x80 ? static_cast<char>(c) : 0;
    return true;
  }
  const std::size_t start = pos_;
  while (pos_ < n && IsLetter(in_[pos_])) ++pos_;
  t = Make(RtfTokenKind::kControlWord);
  t.name = std::basic_string_view<Char>(in_.data() + start, pos_ - start);
  bool negative = false;
  if (pos_ + 1 < n && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < n && IsDigit(in_[pos_])) {
    t.has_param = true;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    while (pos_ < n && IsDigit(in_[pos_])) {
      value = value * 10 + (in_[pos_] - '0');
      if (value > kMax + 1) value = kMax + 1;  // saturate; the digits still get consumed
      ++pos_;
    }
    if (negative) value = -value;
    if (value > kMax) value = kMax;
    t.param = static_cast<std::int32_t>(value);
  }
  if (pos_ < n && in_[pos_] == ' ') ++pos_;
  if (t.has_param && t.param > 0 && t.name.size() == 3 && t.name[0] == 'b' && t.name[1] == 'i' &&
      t.name[2] == 'n') {
    const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(t.param), n - pos_);
    t = Make(RtfTokenKind::kBinary);
    t.bytes = std::basic_string_view<Char>(in_.data() + pos_, len);
    pos_ += len;
  }
  return true;
}

template class BasicRtfTokenizer<char>;
template class BasicRtfTokenizer<char16_t>;
