// Splits RTF bytes into tokens: groups, control words and symbols, hex bytes, text runs and
// \binN payloads. Never reads past the buffer; CR and LF outside \bin data are dropped.
#pragma once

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
  std::string_view in_;
  std::size_t pos_ = 0;
};
