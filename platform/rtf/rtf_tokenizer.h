// Splits RTF into tokens: groups, control words and symbols, hex bytes, text runs and \binN
// payloads. Never reads past the buffer; CR and LF outside \bin data are dropped. Reads bytes, or
// the characters of a String whose characters stand for the bytes (Windows-1252 widened): RTF's
// syntax is ASCII, and anything beyond it is text.
#pragma once

#include <array>
#include <cstdint>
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
  std::basic_string_view<Char> name;     // control word letters
  std::basic_string_view<Char> bytes;    // kText and kBinary
};

template <typename Char>
class BasicRtfTokenizer {
 public:
  using Token = BasicRtfToken<Char>;
  explicit BasicRtfTokenizer(std::basic_string_view<Char> input) : in_(input) {}
  Token Next();

 private:
  bool ReadControl(Token& t);  // false: nothing to report, read on
  static Token Make(RtfTokenKind kind) {
    Token t;
    t.kind = kind;
    return t;
  }
  // The position of the first character at or after i that ends a text run, or n.
  static std::size_t FindStop(const Char* s, std::size_t i, std::size_t n);
  // Characters that end a text run: '\\', '{', '}', CR, LF.
  static bool IsStop(Char c) {
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 0x80 && kStops[u];
  }
  static constexpr auto kStops = [] {
    std::array<bool, 128> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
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

extern template class BasicRtfTokenizer<char>;
extern template class BasicRtfTokenizer<char16_t>;
