#include "platform/rtl/codepage.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/chunked_append.h"

namespace {

// Writes the sixteen bytes at in to out as characters; returns how many of them, from the first,
// are ASCII (and so right).
inline std::size_t WidenAscii16(const unsigned char* in, char16_t* out) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
  return high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
#else
  std::size_t n = 0;
  while (n < 16 && in[n] < 0x80) {
    out[n] = in[n];
    ++n;
  }
  return n;
#endif
}

}  // namespace

String AnsiToString(std::string_view ansi) {
  String out;
  out.reserve(ansi.size());
  ChunkedAppend<String> sink(out);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(ansi.data());
  const std::size_t n = ansi.size();
  constexpr std::size_t kRound = ChunkedAppend<String>::kRoom - 16;  // a round may write 16 more
  std::size_t i = 0;
  while (i < n) {
    char16_t* const o = sink.Room();
    std::size_t k = 0;
    while (k < kRound && i < n) {
      // the ASCII bytes ahead, sixteen at a time
      if (n - i >= 16) {
        const std::size_t ascii = WidenAscii16(in + i, o + k);
        i += ascii;
        k += ascii;
        if (ascii == 16) continue;
      }
      o[k++] = AnsiCharOf(in[i++]);
    }
    sink.Advance(k);
  }
  sink.Flush();
  return out;
}

int AnsiByteOf(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  switch (ch) {
    case 0x20AC: return 0x80;
    case 0x0081: return 0x81;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x008D: return 0x8D;
    case 0x017D: return 0x8E;
    case 0x008F: return 0x8F;
    case 0x0090: return 0x90;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x009D: return 0x9D;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return -1;
  }
}

std::string StringToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  ChunkedAppend<std::string> sink(out);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    char* const o = sink.Room();
    std::size_t k = 0;
    for (; k < ChunkedAppend<std::string>::kRoom && i < n; ++i) {
      const char16_t ch = text[i];
      if (ch < 0x80) {
        o[k++] = char(ch);
        continue;
      }
      if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;  // one character, one replacement
        o[k++] = kAnsiReplacement;
        continue;
      }
      const int b = AnsiByteOf(ch);
      o[k++] = b < 0 ? kAnsiReplacement : char(b);
    }
    sink.Advance(k);
  }
  sink.Flush();
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());  // every byte gives at most one
  // A piece at a time, each ending before an ASCII byte: no sequence, whole or malformed, goes on
  // into one, so the pieces convert as the whole does.
  constexpr std::size_t kPiece = 16 * 1024;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = std::min(utf8.size(), at + kPiece);
    while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x80) ++end;
    out += StringToAnsi(Utf8ToString(utf8.substr(at, end - at)));
    at = end;
  }
  return out;
}
