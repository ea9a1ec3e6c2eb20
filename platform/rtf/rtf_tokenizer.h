// Splits RTF into tokens: groups, control words and symbols, hex bytes, text runs and \binN
// payloads. Never reads past the buffer; CR and LF outside \bin data are dropped. Reads bytes, or
// the characters of a String whose characters stand for the bytes (Windows-1252 widened): RTF's
// syntax is ASCII, and anything beyond it is text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum class RtfTokenKind : std::uint8_t {
  kEnd,
  kGroupOpen,
  kGroupClose,
  kControlWord,    // name, has_param, param
  kControlSymbol,  // symbol
  kHexByte,        // byte
  kText,           // bytes (no CR/LF, no '\\', '{', '}')
  kBinary,         // bytes of a \binN payload
};

template <typename Char>
struct BasicRtfToken {
  RtfTokenKind kind = RtfTokenKind::kEnd;
  bool has_param = false;
  char symbol = 0;  // 0 for a character beyond ASCII
  std::uint8_t byte = 0;
  std::int32_t param = 0;                // clamped to the int32 range
  std::uint64_t head = 0;                // the first eight letters of name, a byte each, zero-padded
  std::basic_string_view<Char> name;     // control word letters
  std::basic_string_view<Char> bytes;    // kText and kBinary
};

template <typename Char>
class BasicRtfTokenizer {
 public:
  using Token = BasicRtfToken<Char>;
  explicit BasicRtfTokenizer(std::basic_string_view<Char> input) : in_(input) {}
  Token Next();

  /// The position of the next token; a reader that takes a text run itself skips past it.
  std::size_t Position() const { return pos_; }
  void SkipTo(std::size_t pos) { pos_ = pos; }
  /// Reads the control word, symbol or \'hh escape at the position, a backslash, into t; false
  /// when it says nothing (a lone backslash at the end, \' without a hex digit).
  bool ReadControl(Token& t);

  /// The position of the first character at or after i that ends a text run, or n.
  static std::size_t FindStop(const Char* s, std::size_t i, std::size_t n);
  /// Characters that end a text run: '\\', '{', '}', CR, LF.
  static bool IsStop(Char c) {
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 0x80 && kStops[u];
  }
  /// The byte that the two hex digits at s spell, or -1 when either is not a hex digit.
  static int HexPair(const Char* s) {
    const int high = HexDigit(s[0]);
    const int low = HexDigit(s[1]);
    return (high | low) < 0 ? -1 : high * 16 + low;
  }
  static int HexDigit(Char c) {
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 0x80 ? kHexDigits[u] : -1;
  }

 private:
  bool ReadHexOrSymbol(Token& t);
  bool ReadWordInBlock(Token& t);
  void ReadBinary(Token& t);
  // The letters of a control word from pos_ on; sets t.name and t.head.
  void ReadName(Token& t);
  static Token Make(RtfTokenKind kind) {
    Token t;
    t.kind = kind;
    return t;
  }
  static bool IsLetter(Char c) {
    // one comparison: setting bit 5 makes capitals small and keeps everything else off 'a'..'z'
    return static_cast<unsigned>((static_cast<std::make_unsigned_t<Char>>(c) | 0x20u) - 'a') < 26u;
  }
  static bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
  static constexpr auto kStops = [] {
    std::array<bool, 128> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
    return t;
  }();
  // The bytes of a name's first n letters within eight, for n = 0..16.
  static constexpr auto kHeadMasks = [] {
    std::array<std::uint64_t, 17> m{};
    for (std::size_t n = 0; n < m.size(); ++n) m[n] = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    return m;
  }();
  static constexpr auto kHexDigits = [] {
    std::array<std::int8_t, 128> t{};
    t.fill(-1);
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) t['a' + i] = t['A' + i] = static_cast<std::int8_t>(10 + i);
    return t;
  }();
  std::basic_string_view<Char> in_;
  std::size_t pos_ = 0;
};

using RtfToken = BasicRtfToken<char>;
using RtfTokenizer = BasicRtfTokenizer<char>;

// Inlined into the reader's loop, so that tokens live in registers.
template <typename Char>
[[gnu::always_inline]] inline BasicRtfToken<Char> BasicRtfTokenizer<Char>::Next() {
  const std::size_t n = in_.size();
  while (pos_ < n) {
    const Char c = in_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        return Make(RtfTokenKind::kGroupOpen);
      case '}':
        ++pos_;
        return Make(RtfTokenKind::kGroupClose);
      case '\\': {
        Token t;
        if (ReadControl(t)) return t;
        continue;
      }
      case '\r':
      case '\n':
        ++pos_;
        continue;
      default: {
        const std::size_t end = FindStop(in_.data(), pos_ + 1, n);
        Token t = Make(RtfTokenKind::kText);
        t.bytes = std::basic_string_view<Char>(in_.data() + pos_, end - pos_);
        pos_ = end;
        return t;
      }
    }
  }
  return {};
}

template <typename Char>
[[gnu::always_inline]] inline std::size_t BasicRtfTokenizer<Char>::FindStop(const Char* s,
                                                                         std::size_t i,
                                                                         std::size_t n) {
#if defined(__SSE2__)
  // sixteen bytes at a time
  constexpr std::size_t kStep = 16 / sizeof(Char);
  const auto eq = [](__m128i v, char c) {
    return sizeof(Char) == 1 ? _mm_cmpeq_epi8(v, _mm_set1_epi8(c)) : _mm_cmpeq_epi16(v, _mm_set1_epi16(c));
  };
  while (n - i >= kStep) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(eq(v, '\\'), eq(v, '{')),
                                     _mm_or_si128(_mm_or_si128(eq(v, '}'), eq(v, '\r')), eq(v, '\n')));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Char);
    i += kStep;
  }
#endif
  while (i < n && !IsStop(s[i])) ++i;
  return i;
}

// Control words are the most frequent tokens after text: their common path is inlined too.
template <typename Char>
[[gnu::always_inline]] inline bool BasicRtfTokenizer<Char>::ReadControl(Token& t) {
  const std::size_t n = in_.size();
  ++pos_;  // the backslash
  if (pos_ >= n) return false;  // a lone backslash at the end says nothing
  if (!IsLetter(in_[pos_])) return ReadHexOrSymbol(t);
  t.kind = RtfTokenKind::kControlWord;
  const Char* const s = in_.data();
#if defined(__SSE2__)
  if (n - pos_ >= 16 && ReadWordInBlock(t)) {
    ReadBinary(t);
    return true;
  }
#endif
  ReadName(t);
  bool negative = false;
  if (pos_ + 1 < n && s[pos_] == '-' && IsDigit(s[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < n && IsDigit(s[pos_])) {
    t.has_param = true;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = 0x7FFFFFFF;
    while (pos_ < n && IsDigit(s[pos_])) {
      value = value * 10 + (s[pos_] - '0');
      if (value > kMax + 1) value = kMax + 1;  // saturate; the digits still get consumed
      ++pos_;
    }
    if (negative) value = -value;
    if (value > kMax) value = kMax;
    t.param = static_cast<std::int32_t>(value);
  }
  if (pos_ < n && s[pos_] == ' ') ++pos_;
  ReadBinary(t);
  return true;
}

// \binN with N > 0: the word is the N bytes that follow.
template <typename Char>
[[gnu::always_inline]] inline void BasicRtfTokenizer<Char>::ReadBinary(Token& t) {
  constexpr std::uint64_t kBin = 'b' | 'i' << 8 | 'n' << 16;
  if (t.head == kBin && t.has_param && t.param > 0 && t.name.size() == 3) {
    const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(t.param), in_.size() - pos_);
    t = Make(RtfTokenKind::kBinary);
    t.bytes = std::basic_string_view<Char>(in_.data() + pos_, len);
    pos_ += len;
  }
}

#if defined(__SSE2__)
// A control word that ends, with its parameter and its delimiting blank, within the sixteen
// characters from pos_ (which the input has), its parameter at most eight digits: read from one
// block, without a branch per letter or digit. False, reading nothing, for any other word.
template <typename Char>
[[gnu::always_inline]] inline bool BasicRtfTokenizer<Char>::ReadWordInBlock(Token& t) {
  const Char* const s = in_.data() + pos_;
  __m128i block;
  if constexpr (sizeof(Char) == 1) {
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  } else {
    // characters beyond 0xFF saturate to 0x00 or 0xFF: no letter, digit, '-' or blank
    block = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)));
  }
  const __m128i folded = _mm_sub_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i zero = _mm_setzero_si128();
  const unsigned letters = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(folded, _mm_set1_epi8(25)), zero)));
  const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
      _mm_subs_epu8(_mm_sub_epi8(block, _mm_set1_epi8('0')), _mm_set1_epi8(9)), zero)));
  const auto mask_of = [&](char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
  };
  // all in registers: the position after the name depends on every step here
  const unsigned name = static_cast<unsigned>(__builtin_ctz(~letters));  // 16: all letters
  unsigned at = name;
  const bool negative = (mask_of('-') & digits >> 1) >> at & 1u;  // a digit follows the '-'
  at += negative;
  const unsigned count = static_cast<unsigned>(__builtin_ctz(~(digits >> at)));  // at <= 16
  if (at + count >= 16 || count > 8) return false;
  const std::uint64_t low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(block));
  const std::uint64_t high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(block, block)));
  t.head = low & kHeadMasks[name];
  t.name = std::basic_string_view<Char>(s, name);
  if (count > 0) {
    // eight digits at once, the first the most significant; the missing ones lead as zeros
    __extension__ using Block = unsigned __int128;
    std::uint64_t v = static_cast<std::uint64_t>(((Block{high} << 64) | low) >> (8 * at));
    v = (v & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - count));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
    t.has_param = true;
    t.param = negative ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v);
  }
  at += count;
  pos_ += at + (mask_of(' ') >> at & 1u);
  return true;
}
#endif

template <typename Char>
[[gnu::always_inline]] inline void BasicRtfTokenizer<Char>::ReadName(Token& t) {
  const Char* const s = in_.data();
  const std::size_t n = in_.size();
  const std::size_t start = pos_;
  std::size_t len = 0;  // letters found
#if defined(__SSE2__)
  // Eight characters at once: which are letters, and their bytes for the head.
  if (n - start >= 8) {
    __m128i bytes;
    if constexpr (sizeof(Char) == 1) {
      bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + start));
    } else {
      // characters beyond 0xFF saturate to 0x00 or 0xFF, neither a letter
      bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + start)),
                               _mm_setzero_si128());
    }
    const __m128i folded = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i letter = _mm_cmpeq_epi8(_mm_subs_epu8(folded, _mm_set1_epi8(25)), _mm_setzero_si128());
    const unsigned not_letter = ~static_cast<unsigned>(_mm_movemask_epi8(letter)) & 0xFFu;
    len = not_letter != 0 ? static_cast<std::size_t>(__builtin_ctz(not_letter)) : 8;
    const std::uint64_t all = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
    t.head = all & kHeadMasks[len];
    pos_ = start + len;
    if (len == 8)
      while (pos_ < n && IsLetter(s[pos_])) ++pos_;
    t.name = std::basic_string_view<Char>(s + start, pos_ - start);
    return;
  }
#endif
  std::uint64_t head = 0;
  while (pos_ < n && IsLetter(s[pos_])) {
    if (len < 8) head |= static_cast<std::uint64_t>(s[pos_]) << (8 * len);
    ++len;
    ++pos_;
  }
  t.head = head;
  t.name = std::basic_string_view<Char>(s + start, pos_ - start);
}

extern template class BasicRtfTokenizer<char>;
extern template class BasicRtfTokenizer<char16_t>;
