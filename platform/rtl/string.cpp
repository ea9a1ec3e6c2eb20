#include "platform/rtl/string.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/chunked_append.h"

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Writes the UTF-8 form of cp at o; answers the position behind it.
char* PutUtf8(char* o, char32_t cp) {
  if (cp < 0x80) {
    *o++ = char(cp);
  } else if (cp < 0x800) {
    *o++ = char(0xC0 | (cp >> 6));
    *o++ = char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = char(0xE0 | (cp >> 12));
    *o++ = char(0x80 | ((cp >> 6) & 0x3F));
    *o++ = char(0x80 | (cp & 0x3F));
  } else {
    *o++ = char(0xF0 | (cp >> 18));
    *o++ = char(0x80 | ((cp >> 12) & 0x3F));
    *o++ = char(0x80 | ((cp >> 6) & 0x3F));
    *o++ = char(0x80 | (cp & 0x3F));
  }
  return o;
}

}  // namespace

String Utf8ToString(std::string_view s) {
  String out;
  out.reserve(s.size());  // never more units than bytes
  ChunkedAppend<String> sink(out);
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  constexpr size_t kRound = ChunkedAppend<String>::kRoom - 8;  // a round may write 8 + 2 units
  size_t i = 0;
  while (i < n) {
    char16_t* const o = sink.Room();
    size_t k = 0;
    while (k < kRound && i < n) {
      // Nearly every text is mostly ASCII: eight bytes at a time where they are.
      if (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          for (size_t j = 0; j < 8; ++j) o[k + j] = char16_t(in[i + j]);
          k += 8;
          i += 8;
          continue;
        }
      }
      const unsigned char b = in[i];
      if (b < 0x80) {
        o[k++] = char16_t(b);
        ++i;
        continue;
      }
      const int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (len == 0 || i + size_t(len) > n) {
        o[k++] = char16_t(kReplacement);
        ++i;
        continue;
      }
      char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      bool ok = true;
      for (int j = 1; j < len; ++j) {
        const unsigned char c = in[i + size_t(j)];
        if ((c & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3F);
      }
      static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        o[k++] = char16_t(kReplacement);
        ++i;
        continue;
      }
      if (cp < 0x10000) {
        o[k++] = char16_t(cp);
      } else {
        cp -= 0x10000;
        o[k++] = char16_t(0xD800 + (cp >> 10));
        o[k++] = char16_t(0xDC00 + (cp & 0x3FF));
      }
      i += size_t(len);
    }
    sink.Advance(k);
  }
  sink.Flush();
  return out;
}

namespace {

// Writes the UTF-8 form of s at `out` from position `at` on, growing `out` first and cutting it
// to what was written after; with kQuoted as an SQL literal, its apostrophes doubled.
template <bool kQuoted>
void PutUtf8Text(std::string& out, size_t at, std::u16string_view s) {
  // Sized first (a surrogate pair is counted as six bytes and written as four), then written once.
  size_t size = (kQuoted ? 2 : 0) + s.size();
  size_t k = 0;
#if defined(__SSE2__)
  {
    // Eight units at a time: each lane adds -1 for a unit below 0x80, -1 below 0x800 and +1 for
    // an apostrophe, so it holds the extra bytes minus two per unit; flushed before it can overflow.
    const __m128i high7 = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i high11 = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i apostrophe = _mm_set1_epi16(static_cast<short>(u'\''));
    const __m128i zero = _mm_setzero_si128();
    while (k + 8 <= s.size()) {
      __m128i acc = zero;
      const size_t end = std::min(s.size() & ~size_t(7), k + 8 * 4096);
      const size_t blocks = (end - k) / 8;
      for (; k < end; k += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k));
        acc = _mm_add_epi16(acc, _mm_cmpeq_epi16(_mm_and_si128(u, high7), zero));
        acc = _mm_add_epi16(acc, _mm_cmpeq_epi16(_mm_and_si128(u, high11), zero));
        if (kQuoted) acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(u, apostrophe));
      }
      alignas(16) int32_t sums[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(acc, _mm_set1_epi16(1)));
      size = size_t(int64_t(size) + int64_t(16 * blocks) + sums[0] + sums[1] + sums[2] + sums[3]);
    }
  }
#endif
  for (; k < s.size(); ++k) {
    const char16_t c = s[k];
    size += (c >= 0x80) + (c >= 0x800) + (kQuoted && c == u'\'');
  }
  out.resize(at);
  out.reserve(at + size);
  ChunkedAppend<std::string> sink(out);
  if (kQuoted) {
    *sink.Room() = '\'';
    sink.Advance(1);
  }
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    char* const start = sink.Room();
    char* o = start;
    // A round ends with room for eight bytes of a block and four of a character.
    char* const stop = start + ChunkedAppend<std::string>::kRoom - 8;
    while (i < n && o < stop) {
#if defined(__SSE2__)
      // Runs of ASCII (most of any text) eight units at a time.
      if (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
        unsigned plain = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
        if (kQuoted)
          plain &= ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(u'\'')))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
        // the units before the first that is not plain ASCII are written; that one is done below
        const size_t run = plain == 0xFFFF ? 8 : size_t(__builtin_ctz(~plain)) / 2;
        i += run;
        o += run;
        if (run == 8) continue;
      }
#endif
      char32_t cp = s[i++];
      if (cp < 0x80) {
        *o++ = char(cp);
        if (kQuoted && cp == U'\'') *o++ = '\'';
        continue;
      }
      if (cp >= 0xD800 && cp <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i++] - 0xDC00);
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = kReplacement;
      }
      o = PutUtf8(o, cp);
    }
    sink.Advance(size_t(o - start));
  }
  if (kQuoted) {
    *sink.Room() = '\'';
    sink.Advance(1);
  }
  sink.Flush();
}

}  // namespace

void AssignUtf8(std::string& out, std::u16string_view s) {
  // A short text of plain ASCII (most field values) is narrowed in one pass into the buffer it
  // replaces; the sizing of the general writer would cost more than the copy.
  constexpr size_t kShort = 64;
  if (s.size() <= kShort) {
    out.resize(s.size());
    char* o = out.data();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= s.size(); i += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(units, units));
    }
#endif
    for (; i < s.size() && s[i] < 0x80; ++i) o[i] = char(s[i]);
    if (i == s.size()) return;
  }
  PutUtf8Text<false>(out, 0, s);
}

void AppendQuotedUtf8(std::string& out, std::u16string_view s) { PutUtf8Text<true>(out, out.size(), s); }

std::string StringToUtf8(std::u16string_view s) {
  std::string out;
  AssignUtf8(out, s);
  return out;
}
