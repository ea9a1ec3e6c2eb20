#include "server/result_set.h"

#include <fmt/format.h>

#include "platform/rtl/codepage.h"

namespace qb::server {

namespace {

// Blobs of the system usually hold Windows-1252 text (RTF, long texts); show those as text and
// anything else as a hex literal.
bool LooksLikeText(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

}  // namespace

std::string Cell::Display() const {
  switch (kind) {
    case Kind::kNull: return "";
    case Kind::kInteger: return std::to_string(integer);
    case Kind::kReal: return fmt::format("{}", real);
    case Kind::kText: return bytes;
    case Kind::kBlob: {
      if (LooksLikeText(bytes)) return StringToUtf8(AnsiToString(bytes));
      std::string hex = "X'";
      for (unsigned char c : bytes) hex += fmt::format("{:02X}", c);
      return hex + "'";
    }
  }
  return "";
}

}  // namespace qb::server
