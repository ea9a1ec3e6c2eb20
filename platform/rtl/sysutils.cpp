/*
 * Delphi-style string routines over UTF-16 Strings: trimming, case mapping, SQL quoting, search
 * and replace, number conversion and a small Format. Number parsing narrows the text to UTF-8 and
 * hands it to the C library after its own strict character checks; every rejection goes through
 * RaiseConvert, which builds the EConvertError message with Format. Case mapping works one code
 * unit at a time, so a mapped text always has the input's length, which StringReplace relies on.
 */
#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/exceptions.h"

namespace {

// Only ASCII, Latin-1 and Latin Extended-A letters are mapped; anything else comes back unchanged.
char16_t AnsiUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  // Latin-1 lower-case letters, but not ß (0xDF) and ÷ (0xF7); ÿ goes to Ÿ.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs (Œ/œ, Š/š, Ž/ž and the rest) alternate upper, lower.
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Most Extended-A pairs put the lower case at the odd code; in 0x139–0x148 and 0x179–0x17E it
    // is the even one. E.g. 0x101 → 0x100, but 0x13A → 0x139.
    bool odd_is_lower = !((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E));
    if (odd_is_lower ? (c & 1) : !(c & 1)) return c - 1;
  }
  return c;
}

// Mirror of AnsiUpper: Latin-1 0xC0–0xDE except × (0xD7) go up by 32, Ÿ goes to ÿ, Extended-A
// pairs by parity.
char16_t AnsiLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
    bool odd_is_lower = !((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E));
    if (odd_is_lower ? !(c & 1) : (c & 1)) return c + 1;
  }
  return c;
}

template <typename F>
String MapChars(std::u16string_view s, F f) {
  String out(s);
  for (auto& c : out) c = f(c);
  return out;
}

// Any unit up to U+0020 counts as blank; since e never passes b, an all-blank text gives the empty
// String.
String Trimmed(std::u16string_view s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] <= u' ') ++b;
  if (right)
    while (e > b && s[e - 1] <= u' ') --e;
  return String(s.substr(b, e - b));
}

[[noreturn]] void RaiseConvert(const char16_t* pattern, std::u16string_view s) {
  throw EConvertError(Format(pattern, {String(s)}));
}

// s.find(u'\'', from), eight characters at a time.
size_t FindApostrophe(std::u16string_view s, size_t from) {
#if defined(__SSE2__)
  const __m128i apostrophe = _mm_set1_epi16(u'\'');
  for (; from + 8 <= s.size(); from += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
    const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, apostrophe)));
    // movemask yields two bits per 16-bit lane, so the lowest set bit halved is the lane: bit 6
    // means offset 3. The tail under eight units falls to find.
    if (hits != 0) return from + size_t(__builtin_ctz(hits)) / 2;
  }
#endif
  return s.find(u'\'', from);
}

}  // namespace

// Each stretch ends with the apostrophe it found, then a second one is pushed: a'b becomes 'a''b'.
void AppendQuotedStr(String& out, std::u16string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back(u'\'');
  // Whole stretches between apostrophes go in one append; long texts are quoted this way.
  for (size_t at = 0; at < s.size();) {
    size_t quote = FindApostrophe(s, at);
    size_t end = quote == std::u16string_view::npos ? s.size() : quote + 1;
    out.append(s.substr(at, end - at));
    if (quote != std::u16string_view::npos) out.push_back(u'\'');
    at = end;
  }
  out.push_back(u'\'');
}

String QuotedStr(std::u16string_view s) {
  String out;
  AppendQuotedStr(out, s);
  return out;
}

String Trim(std::u16string_view s) { return Trimmed(s, true, true); }
String TrimLeft(std::u16string_view s) { return Trimmed(s, true, false); }
String TrimRight(std::u16string_view s) { return Trimmed(s, false, true); }

String UpperCase(std::u16string_view s) {
  return MapChars(s, [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; });
}
String AnsiUpperCase(std::u16string_view s) { return MapChars(s, AnsiUpper); }
String AnsiLowerCase(std::u16string_view s) { return MapChars(s, AnsiLower); }

int CompareStr(std::u16string_view a, std::u16string_view b) { return a.compare(b); }

int Pos(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  return p == std::u16string_view::npos ? 0 : int(p) + 1;
}

String StringReplace(std::u16string_view s, std::u16string_view old_pattern,
                     std::u16string_view new_pattern, ReplaceFlags flags) {
  // An empty needle would be found at `from` forever without advancing, so the text is returned as
  // it is.
  if (old_pattern.empty()) return String(s);
  bool all = flags == ReplaceFlags::kAll || flags == ReplaceFlags::kAllIgnoreCase;
  bool ignore_case = flags == ReplaceFlags::kAllIgnoreCase || flags == ReplaceFlags::kFirstIgnoreCase;
  // Positions found in the upper-cased copies cut the original s; this holds because AnsiUpperCase
  // keeps every unit's position.
  String hay = ignore_case ? AnsiUpperCase(s) : String(s);
  String needle = ignore_case ? AnsiUpperCase(old_pattern) : String(old_pattern);
  String out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == String::npos) break;
    out.append(s.substr(from, p - from));
    out.append(new_pattern);
    from = p + needle.size();
    if (!all) break;
  }
  out.append(s.substr(from));
  return out;
}

String IntToStr(int64_t value) { return Utf8ToString(std::to_string(value)); }

int64_t StrToInt(std::u16string_view s) {
  String t = Trim(s);
  std::string u = StringToUtf8(t);
  size_t i = 0;
  if (i < u.size() && (u[i] == '+' || u[i] == '-')) ++i;
  bool digits = i < u.size();
  for (size_t k = i; k < u.size(); ++k) digits = digits && u[k] >= '0' && u[k] <= '9';
  // Over 19 digits is rejected outright; 19-digit values beyond the int64 range are caught by
  // ERANGE below.
  if (!digits || u.size() - i > 19) RaiseConvert(u"'%s' ist kein gültiger Integerwert", s);
  errno = 0;
  long long v = std::strtoll(u.c_str(), nullptr, 10);
  if (errno == ERANGE) RaiseConvert(u"'%s' ist kein gültiger Integerwert", s);
  return v;
}

double StrToFloat(std::u16string_view s) {
  std::string u = StringToUtf8(Trim(s));
  for (auto& c : u)
    if (c == ',') c = '.';
  bool ok = !u.empty();
  // Only digits, '.', signs and e/E pass, which rules out "inf", "nan" and hex forms that strtod
  // would take.
  for (char c : u) ok = ok && ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E');
  char* end = nullptr;
  double v = ok ? std::strtod(u.c_str(), &end) : 0;
  // The end check rejects a partly read text such as "1.2.3"; isfinite rejects an overflow such as
  // 1e999.
  if (!ok || end != u.c_str() + u.size() || !std::isfinite(v))
    RaiseConvert(u"'%s' ist kein gültiger Gleitkommawert", s);
  return v;
}

// Raises the precision until the text reads back as the same double: 0.1 stops at "0.1". "1E+20"
// loses its plus and becomes "1E20".
String FloatToStr(double value) {
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*G", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::string s = buf;
  if (auto e = s.find("E+"); e != std::string::npos) s.erase(e + 1, 1);
  return Utf8ToString(s);
}

// %s and %d both take the next argument whatever its type: a String is appended as it is, an
// integer goes through IntToStr. A lone trailing % is copied; any other % is kept and the
// character after it is copied on the next pass.
String Format(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  String out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c != u'%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    char16_t spec = pattern[i + 1];
    if (spec == u'%') {
      out.push_back(u'%');
      ++i;
    } else if ((spec == u's' || spec == u'd') && next != args.end()) {
      if (auto* str = std::get_if<String>(&*next)) {
        out.append(*str);
      } else {
        out.append(IntToStr(std::get<int64_t>(*next)));
      }
      ++next;
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}
