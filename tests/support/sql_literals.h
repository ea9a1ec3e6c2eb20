// SQL literals for test scripts and statements.
#pragma once

#include <string>
#include <string_view>

/// `bytes` as an SQL blob literal: X'...' with two upper-case hex digits per byte.
inline std::string HexLiteral(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex = "X'";
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex + "'";
}
