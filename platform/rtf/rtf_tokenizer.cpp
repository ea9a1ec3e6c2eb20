/*
 * Reads what follows a backslash that is not followed by a letter (a hex byte, an escaped CR or
 * LF, a control symbol), and builds the tokenizer for bytes and for String characters.
 */
#include "platform/rtf/rtf_tokenizer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

template <typename Char>
bool BasicRtfTokenizer<Char>::ReadHexOrSymbol(Token& t) {
  const std::size_t n = in_.size();
  const Char c = in_[pos_];
  ++pos_;
  if (c == '\'') {
    // \'hh; a truncated or malformed escape yields what hex digits there are
    int value = 0;
    int digits = 0;
    // At most two digits are taken: \'4g gives byte 4 and leaves g as text.
    while (digits < 2 && pos_ < n && HexDigit(in_[pos_]) >= 0) {
      value = value * 16 + HexDigit(in_[pos_]);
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
    // Packed a letter per byte, as ReadName packs the head of \par.
    t.head = 'p' | 'a' << 8 | 'r' << 16;
    return true;
  }
  t = Make(RtfTokenKind::kControlSymbol);
  // Characters at or above 0x80 give 0; narrowing U+015C would otherwise give 0x5C, a backslash.
  t.symbol = static_cast<std::make_unsigned_t<Char>>(c) < 0x80 ? static_cast<char>(c) : 0;
  return true;
}

template class BasicRtfTokenizer<char>;
template class BasicRtfTokenizer<char16_t>;
