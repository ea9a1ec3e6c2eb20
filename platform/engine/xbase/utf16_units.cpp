// UTF-8 texts measured and cut in the UTF-16 units that evaluation counts, without widening
// them: the SQL functions of the language run on every row a key or filter touches.
#include "platform/engine/xbase/internal.h"

namespace qb::xbase::core {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Char {
  size_t bytes;
  int units;
  bool valid;
};

// The character that begins at s[i], by the rules of Utf8ToString: a byte that begins no
// well-formed, shortest, non-surrogate sequence is a character of its own (U+FFFD).
Utf8Char CharAt(std::string_view s, size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {1, 1, true};
  const size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {1, 1, false};
  char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {1, 1, false};
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {1, 1, false};
  return {len, len == 4 ? 2 : 1, true};
}

size_t AsciiPrefix(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

int64_t Utf16Length(std::string_view s) {
  size_t i = AsciiPrefix(s);
  int64_t n = int64_t(i);
  while (i < s.size()) {
    const Utf8Char c = CharAt(s, i);
    n += c.units;
    i += c.bytes;
  }
  return n;
}

int64_t AppendUtf16Units(std::string_view s, int64_t from, int64_t count, std::string& out) {
  if (count <= 0 || from < 0) return 0;
  const int64_t end = from + count;
  // Nearly every key and field is ASCII, where a unit is a byte.
  const size_t ascii = AsciiPrefix(s);
  if (end <= int64_t(ascii) || ascii == s.size()) {
    if (from >= int64_t(s.size())) return 0;
    const size_t n = size_t(std::min<int64_t>(end, int64_t(s.size())) - from);
    out.append(s.substr(size_t(from), n));
    return int64_t(n);
  }
  int64_t unit = 0;  // units before s[i]
  int64_t written = 0;
  for (size_t i = 0; i < s.size() && unit < end;) {
    const Utf8Char c = CharAt(s, i);
    if (c.units == 1) {
      if (unit >= from) {
        out.append(c.valid ? s.substr(i, c.bytes) : kReplacement);
        ++written;
      }
    } else {
      const bool first = unit >= from, second = unit + 1 >= from && unit + 1 < end;
      if (first && second) {
        out.append(s.substr(i, c.bytes));
        written += 2;
      } else if (first || second) {
        out.append(kReplacement);
        ++written;
      }
    }
    unit += c.units;
    i += c.bytes;
  }
  return written;
}

}  // namespace qb::xbase::core
