/*
 * Holds the xBase primitives that expression evaluation and index keys rely on: blank padding and
 * trimming, code point comparison, SUBSTR and RIGHT ranges, STR and VAL, date normalisation and
 * parsing, and the fixed-width numeric key. Dates are TDateTime day numbers in which 0 stands for
 * the empty date. NormDate maps non-finite values and days outside the calendar range to 0, and
 * every date helper here passes its input through it first. RaiseExpr builds the message of an
 * expression error.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/xbase/internal.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace qb::xbase {

void RaiseExpr(uint32_t code, std::u16string_view text, int pos, std::string_view what) {
  // Long texts (generated filters) would drown the message.
  String shown(text.substr(0, 120));
  // Texts longer than 120 UTF-16 units are cut and marked with "..."; a position is added only
  // when it is positive, so callers pass 0 when no position applies.
  if (text.size() > 120) shown += u"...";
  String kind = code == engine::kErrExprSyntax ? u"Syntax error" : u"Error";
  String msg = kind + u" in expression '" + shown + u"'";
  if (pos > 0) msg += u" at position " + Utf8ToString(std::to_string(pos));
  msg += u": " + Utf8ToString(what);
  throw EADSDatabaseError(code, msg);
}

namespace core {
namespace {

// Truncation of a double to a bounded integer; NaN counts as 0.
// Positions and lengths are bounded far below SQLite's 32-bit substr() arguments.
int64_t Clamp(double v, int64_t lo, int64_t hi) {
  // v == v is false only for NaN. Examples: Clamp(3.9, 0, 10) is 3 and Clamp(-1e300, -5, 5) is -5.
  if (!(v == v)) return 0;
  if (v <= double(lo)) return lo;
  if (v >= double(hi)) return hi;
  return int64_t(v);
}

// 01.01.0001 and 31.12.9999 as TDateTime.
constexpr double kMinDay = -693593;
constexpr double kMaxDay = 2958465;

}  // namespace

String Blanks(size_t n) { return String(n, u' '); }

String Pad(std::u16string_view s, int width) {
  // A negative width keeps the text as it is; any other width cuts or blank-pads it to exactly
  // that many units: Pad("abc", 5) is "abc  " and Pad("abcdef", 2) is "ab".
  if (width < 0) return String(s);
  String r(s.substr(0, size_t(width)));
  r.resize(size_t(width), u' ');
  return r;
}

String RTrim(std::u16string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return String(s.substr(0, n));
}

String LTrim(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  return String(s.substr(i));
}

String Upper(std::u16string_view s) { return AnsiUpperCase(s); }
String Lower(std::u16string_view s) { return AnsiLowerCase(s); }

int CompareCodePoints(std::u16string_view a, std::u16string_view b) {
  // Surrogates (D800-DFFF) sort after E000-FFFF in code point order.
  auto key = [](char16_t c) -> uint32_t {
    // E000-FFFF drop by 0x800 to D800-F7FF and surrogates rise by 0x2000 to F800-FFFF, so UTF-16
    // units order like the code points they encode.
    if (c >= 0xD800) return c >= 0xE000 ? c - 0x800u : c + 0x2000u;
    return c;
  };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return key(a[i]) < key(b[i]) ? -1 : 1;
  }
  // On a common prefix the shorter text sorts first.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareCutToRight(std::u16string_view a, std::u16string_view b) {
  // The left text is cut to the right one's length, so "ABCD" compares equal to "AB", and any text
  // compares equal to an empty right text.
  return CompareCodePoints(a.substr(0, b.size()), b);
}

bool Contains(std::u16string_view needle, std::u16string_view hay) {
  // An empty needle is contained in no text.
  return !needle.empty() && hay.find(needle) != std::u16string_view::npos;
}

UnitRange SubstrRange(int64_t n, double start, std::optional<double> len) {
  // Example with n = 5: start -2 counts from the end and becomes 4, a length of 10 is limited to
  // 2, giving {3, 2}. Start 0 becomes 1, and start 6 lies past the end and gives an empty range.
  int64_t st = Clamp(start, -kMaxPosition, kMaxPosition);
  if (st < 0) st = n + st + 1;
  if (st < 1) st = 1;
  if (st > n) return {};
  // Lengths clamp at -1, so any negative or zero length gives an empty range; a missing length
  // takes the rest of the text.
  int64_t l = len ? Clamp(*len, -1, kMaxPosition) : n;
  if (l <= 0) return {};
  return {st - 1, std::min(l, n - st + 1)};
}

UnitRange RightRange(int64_t n, double count) {
  int64_t k = Clamp(count, 0, kMaxPosition);
  // A count of at least n takes the whole text; a negative count clamps to 0 and gives an empty
  // range.
  return k >= n ? UnitRange{0, n} : UnitRange{n - k, k};
}

String Substr(std::u16string_view s, double start, std::optional<double> len) {
  UnitRange r = SubstrRange(int64_t(s.size()), start, len);
  return String(s.substr(size_t(r.from), size_t(r.count)));
}

String Right(std::u16string_view s, double n) {
  UnitRange r = RightRange(int64_t(s.size()), n);
  return String(s.substr(size_t(r.from), size_t(r.count)));
}

String ConcatTrim(std::u16string_view a, std::u16string_view b) {
  String t = RTrim(a);
  // The blanks removed from the end of a move behind b, so the length stays the sum of both: "ab
  // " - "cd" gives "abcd  ".
  size_t moved = a.size() - t.size();
  t.append(b);
  t.append(moved, u' ');
  return t;
}

String Str(double n, double width, double decimals) {
  // Width is limited to 1..255 and decimals to 0..15. Infinity, NaN and any result wider than the
  // width fill the width with asterisks.
  int w = int(Clamp(width, 1, 255));
  int d = int(Clamp(decimals, 0, 15));
  if (!std::isfinite(n)) return String(size_t(w), u'*');
  double scale = std::pow(10.0, d);
  double r = n;
  // Half away from zero, as xBase rounds; beyond 1e15 there is no fraction left to round.
  if (std::fabs(n) * scale < 1e15) r = std::round(n * scale) / scale;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, r);
  std::string t = buf;
  // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals prints "0.00", not
  // "-0.00".
  if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
  if (int(t.size()) > w) return String(size_t(w), u'*');
  // Right-aligned: Str(3.14159, 8, 2) rounds to "3.14" and pads it to "    3.14".
  return Blanks(size_t(w) - t.size()) + Utf8ToString(t);
}

double Val(std::u16string_view s) {
  // After leading blanks, reads an optional sign, digits and one fraction and ignores the rest, so
  // "  12.5kg" gives 12.5. Without a digit the value is 0, so "abc" and "-" give 0, and an
  // exponent is not read.
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  std::string t;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) t.push_back(char(s[i++]));
  bool digits = false;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') t.push_back(char(s[i++])), digits = true;
  if (i < s.size() && s[i] == u'.') {
    t.push_back('.');
    ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') t.push_back(char(s[i++])), digits = true;
  }
  if (!digits) return 0;
  return std::strtod(t.c_str(), nullptr);
}

bool IsEmptyText(std::u16string_view s) {
  for (char16_t c : s)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  return true;
}

double NormDate(double days) {
  if (!std::isfinite(days)) return 0;
  double d = std::trunc(days);  // the day of a date-time value, whatever its sign
  return d < kMinDay || d > kMaxDay ? 0 : d;
}

double DateFromIso(std::string_view iso) {
  auto v = IsoToDateTime(iso);
  return v ? NormDate(*v) : 0;
}

std::string DateToIso(double days) {
  days = NormDate(days);
  // The empty date gives an empty string instead of an ISO text.
  return days == 0 ? std::string() : ::DateToIso(days);
}

double DateAdd(double days, double n) {
  days = NormDate(days);
  // Adding to the empty date keeps it empty. Only whole days are added, with n floored, so 1.9
  // adds 1 day and -0.5 subtracts 1.
  if (days == 0) return 0;
  return NormDate(days + std::floor(n));
}

// An empty date counts as 0, so the difference to it is the other date's day number.
double DateDiff(double a, double b) { return NormDate(a) - NormDate(b); }

double Ctod(std::u16string_view s) {
  String t = LTrim(RTrim(s));
  int part[3] = {0, 0, 0};
  int len[3] = {0, 0, 0};
  size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      // Parts are separated by '.', '/' or '-', in any mix; a missing separator or any character
      // left after the year gives the empty date.
      if (i >= t.size() || (t[i] != u'.' && t[i] != u'/' && t[i] != u'-')) return 0;
      ++i;
    }
    // Each part stops after 5 digits, which keeps part[] far from overflow.
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && len[p] < 5) {
      part[p] = part[p] * 10 + (t[i++] - u'0');
      ++len[p];
    }
  }
  // Day and month need 1 or 2 digits and the year 2 or 4, so "1.2.2024" parses and "001.2.2024"
  // does not.
  if (i != t.size() || len[0] < 1 || len[0] > 2 || len[1] < 1 || len[1] > 2) return 0;
  int year = part[2];
  if (len[2] == 2)
    year += year < 50 ? 2000 : 1900;
  else if (len[2] != 4)
    return 0;
  // An impossible day, such as the 31st of a 30-day month, fails TryEncodeDate and gives the empty
  // date.
  auto v = TryEncodeDate(year, part[1], part[0]);
  return v ? NormDate(*v) : 0;
}

String Dtos(double days) {
  std::string iso = DateToIso(days);
  // The empty date keys as eight blanks, which sort before every YYYYMMDD text of digits.
  if (iso.empty()) return Blanks(8);
  return Utf8ToString(iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2));
}

int DatePart(double days, int which) {
  days = NormDate(days);
  if (days == 0) return 0;
  int y, m, d;
  DecodeDate(days, y, m, d);
  // `which` 0 answers the year, 1 the month and any other value the day.
  return which == 0 ? y : which == 1 ? m : d;
}

}  // namespace core

// Writes a text of kNumericKeyWidth hex digits whose character order follows numeric order.
void NumericKey(double n, std::string& out) {
  n = core::Num(n);
  if (n == 0) n = 0;  // -0 keys as 0
  uint64_t bits = std::bit_cast<uint64_t>(n);
  // Positive numbers: set the sign bit so they follow the negatives; negative numbers: invert
  // every bit so that larger magnitudes come first.
  bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
  static const char kHex[] = "0123456789ABCDEF";
  out.resize(kNumericKeyWidth);
  // Digits are written from the right, four bits each, so the most significant bits come first.
  // 1.0 has bits 3FF0000000000000 and keys as BFF0..., while -1.0 inverts to 400F... and so sorts
  // before it.
  for (int i = kNumericKeyWidth - 1; i >= 0; --i, bits >>= 4) out[size_t(i)] = kHex[bits & 15];
}

std::string NumericKey(double n) {
  std::string out;
  NumericKey(n, out);
  return out;
}

// Reverses NumericKey: a set top bit marks a positive number and is cleared, otherwise every bit
// is inverted back. Digits above '9' are read as uppercase A-F.
double NumericKeyValue(std::string_view key) {
  uint64_t bits = 0;
  for (size_t i = 0; i < size_t(kNumericKeyWidth) && i < key.size(); ++i) {
    const char c = key[i];
    bits = bits << 4 | uint64_t(c >= 'A' ? c - 'A' + 10 : c - '0');
  }
  bits = (bits >> 63) ? bits & ~(uint64_t(1) << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

// A text keys by its VAL value, so "abc" keys like 0.
std::string NumericKey(std::u16string_view text) { return NumericKey(core::Val(text)); }

void NumericFormat(const Node& n, int& width, int& decimals) {
  // Only a field with a declared width keeps its width (at most 255) and decimals (0..15); any
  // other expression formats as 10 digits with no decimals.
  if (n.kind == Kind::kField && n.col.width > 0) {
    width = std::min(n.col.width, 255);
    decimals = std::clamp(n.col.decimals, 0, 15);
  } else {
    width = 10;
    decimals = 0;
  }
}

}  // namespace qb::xbase
