// Splits RTF bytes into tokens: groups, control words and symbols, hex bytes, text runs and
// \binN payloads. Never reads past the buffer; CR and LF outside \bin data are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class RtfTokenKind : std::uint8_t {
  kEnd,
  kGroupOpen,
  kGroupClose,
  kControlWord,    // name, hasParam, param
  kControlSymbol,  // symbol
  kHexByte,        // byte
  kText,           // bytes (no CR/LF, no '\\', '{', '}')
  kBinary,         // bytes of a \binN payload
};

struct RtfToken {
  RtfTokenKind kind = RtfTokenKind::kEnd;
  bool hasParam = false;
  char symbol = 0;
  std::uint8_t byte = 0;
  std::int32_t param = 0;   // clamped to the int32 range
  std::string_view name;    // control word letters
  std::string_view bytes;   // kText and kBinary
};

class RtfTokenizer {
 public:
  explicit RtfTokenizer(std::string_view input) : in_(input) {}
  RtfToken Next();

 private:
  bool ReadControl(RtfToken& t);  // false: nothing to report, read on
  static RtfToken Make(RtfTokenKind kind) {
    RtfToken t;
    t.kind = kind;
    return t;
  }
  // Bytes that end a text run: '\\', '{', '}', CR, LF.
  static bool IsStop(char c) { return kStops[static_cast<unsigned char>(c)]; }
  static constexpr auto kStops = [] {
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
    return t;
  }();
  std::string_view in_;
  std::size_t pos_ = 0;
};

// Inlined into the reader's loop, so that tokens live in registers.
[[gnu::always_inline]] inline RtfToken RtfTokenizer::Next() {
  const std::size_t n = in_.size();
  while (pos_ < n) {
    const char c = in_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        return Make(RtfTokenKind::kGroupOpen);
      case '}':
        ++pos_;
        return Make(RtfTokenKind::kGroupClose);
      case '\\': {
        RtfToken t;
        if (ReadControl(t)) return t;
        continue;
      }
      case '\r':
      case '\n':
        ++pos_;
        continue;
      default: {
        std::size_t end = pos_ + 1;
        while (end < n && !IsStop(in_[end])) ++end;
        RtfToken t = Make(RtfTokenKind::kText);
        t.bytes = in_.substr(pos_, end - pos_);
        pos_ = end;
        return t;
      }
    }
  }
  return {};
}

