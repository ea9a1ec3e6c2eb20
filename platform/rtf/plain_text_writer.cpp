#include "platform/rtf/plain_text_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/ansi_compose.h"
#include "platform/rtl/codepage.h"

namespace {

// Walks the plain text of range: plain calls run(begin, end) for spans of ordinary characters and
// line_end() or ch(c) for the rest.
template <typename Run, typename LineEnd, typename Char>
void WalkPlainText(const WpDocument& doc, WpRange range, bool cells_as_paragraphs, Run run,
                   LineEnd line_end, Char ch) {
  range.end = std::min(range.end, doc.text.size());
  const char16_t* in = doc.text.data();
  auto cell = std::lower_bound(doc.cell_ends.begin(), doc.cell_ends.end(), range.begin);
  std::size_t i = range.begin;
  while (i < range.end) {
    // the run up to the next character that may be a mark (all marks are <= CR)
    std::size_t j = i;
    while (j < range.end && in[j] > kParagraphEnd) ++j;
    if (j > i) run(in + i, in + j);
    if (j == range.end) break;
    const char16_t c = in[j];
    if (c == kParagraphEnd || c == kLineBreak) {
      line_end();
    } else if (c == kTab && cell != doc.cell_ends.end() && *cell == j) {
      ++cell;
      if (cells_as_paragraphs)
        line_end();
      else
        ch(kTab);
    } else {
      ch(c);
    }
    i = j + 1;
  }
}

// An output string written through a pointer. Its room grows a chunk at a time within the
// capacity reserved up front: a chunk is zero-filled just before it is written, while it is in
// the cache, and the string is never copied.
template <typename S>
class Output {
 public:
  using Char = typename S::value_type;
  explicit Output(std::size_t expected) {
    s_.reserve(expected + expected / 16 + 16);
    o_ = limit_ = s_.data();
  }
  // Room for n more characters.
  Char* Room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - o_) < n) Grow(n);
    return o_;
  }
  void Advance(Char* to) { o_ = to; }
  void Put(Char c) { *Room(1) = c, ++o_; }
  S Take() {
    s_.resize(static_cast<std::size_t>(o_ - s_.data()));
    return std::move(s_);
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t n) {
    constexpr std::size_t kChunk = 1 << 13;
    const std::size_t used = static_cast<std::size_t>(o_ - s_.data());
    s_.resize(std::max(used + n, std::min(s_.size() + kChunk, s_.capacity())));
    o_ = s_.data() + used;
    limit_ = s_.data() + s_.size();
  }
  S s_;
  Char* o_;
  Char* limit_;
};

std::size_t Length(const WpDocument& doc, WpRange range) {
  range.end = std::min(range.end, doc.text.size());
  return range.begin < range.end ? range.end - range.begin : 0;
}

// The characters of U+0100..U+1FEE that Windows-1252 holds: Œ œ Š š Ÿ Ž ž ƒ ˆ ˜.
constexpr auto kAnsiLatinExtendedHeld = [] {
  std::array<char16_t, 10> held{};
  std::size_t n = 0;
  for (const char16_t h : kAnsiHighControls)
    if (h >= 0x0100 && h < 0x1FEF) held[n++] = h;
  return held;
}();

// Whether c is one of them.
bool AnsiLatinExtended(char16_t c) {
  static constexpr auto kHeld = [] {
    std::array<std::uint64_t, 8> bits{};  // U+0100..U+02FF
    for (const char16_t h : kAnsiLatinExtendedHeld) bits[(h - 0x0100) >> 6] |= std::uint64_t{1} << (h & 63);
    return bits;
  }();
  return c >= 0x0100 && c < 0x0300 && (kHeld[(c - 0x0100) >> 6] >> (c & 63) & 1);
}

// The Windows-1252 byte of the character c, or its stand-in; *next is past it (and past the low
// half of a surrogate pair).
char AnsiOf(const char16_t* p, const char16_t* end, const char16_t** next) {
  const char16_t c = *p;
  *next = p + 1;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // from Latin Extended to U+1FEE (the combining marks, Greek, Cyrillic and the other scripts)
  // only the code page's own few letters and two Greek signs stand for a character of it
  if (c >= 0x0100 && c < 0x1FEF && c != 0x037E && c != 0x0387 && !AnsiLatinExtended(c))
    return kAnsiReplacement;
  if (const int b = AnsiByteOf(c); b >= 0) return static_cast<char>(b);
  if (c == u'\u2011') return '-';
  if (c == u'\u2002' || c == u'\u2003' || c == u'\u2005') return ' ';
  if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
    *next = p + 2;
  if (const char16_t s = AnsiCanonicalSingleton(c); s != c) return static_cast<char>(AnsiByteOf(s));
  return kAnsiReplacement;
}

// Narrows the character at p, composed with the combining marks behind it where the code page
// holds the result, into o; returns the end of the output and sets *next past what it narrowed.
char* AppendAnsiCluster(const char16_t* p, const char16_t* end, char* o, const char16_t** next) {
  if (end - p > 1 && MayBeCombiningMark(p[1])) {
    const AnsiCluster cluster = ComposeForAnsi({p, static_cast<std::size_t>(end - p)});
    if (cluster.length > 1) {
      const char16_t* after = nullptr;
      *o++ = cluster.composed >= 0 ? static_cast<char>(cluster.composed) : AnsiOf(p, end, &after);
      // each mark left over is a character the code page lacks
      const std::size_t left = cluster.length - (cluster.composed >= 0 ? 2 : 1);
      o = std::fill_n(o, left, kAnsiReplacement);
      *next = p + cluster.length;
      return o;
    }
  }
  *o++ = AnsiOf(p, end, next);
  return o;
}

#if defined(__SSE2__)
// Bit i set when character i of a (0..7) and b (8..15) is ASCII above CR or a Latin-1 letter or
// sign (U+00A0..U+00FF).
inline unsigned PlainLanes(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [zero](__m128i v) {
    // 0x0E..0x7F: neither above 0x7F nor below 0x0E
    const __m128i ascii = _mm_or_si128(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)),
                                       _mm_subs_epu16(_mm_set1_epi16(0x0E), v));
    // 0xA0..0xFF: v - 0xA0 (wrapping below) at most 0x5F
    const __m128i latin1 =
        _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(0xA0)), _mm_set1_epi16(0x5F));
    return _mm_or_si128(_mm_cmpeq_epi16(ascii, zero), _mm_cmpeq_epi16(latin1, zero));
  };
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lanes(a), lanes(b))));
}
#endif

// Writes the sixteen characters at p to o as bytes and returns how many of them, from the first,
// are ASCII above CR or Latin-1 letters and signs (U+00A0..U+00FF): no structure marks, nothing
// to look up, their bytes are right. One that a combining mark follows is left out, for the mark
// to compose with it. end - p >= 16.
inline std::size_t NarrowPlainPrefix(const char16_t* p, const char16_t* end, char* o) {
  std::size_t n = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const unsigned plain = PlainLanes(a, b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
  n = plain == 0xFFFF ? 16 : static_cast<std::size_t>(__builtin_ctz(~plain));
#else
  while (n < 16 && ((p[n] > 0x0D && p[n] < 0x80) || (p[n] >= 0xA0 && p[n] <= 0xFF))) {
    o[n] = static_cast<char>(p[n]);
    ++n;
  }
#endif
  if (n > 0 && p + n < end && MayBeCombiningMark(p[n])) --n;
  return n;
}

// Narrows [p, end) into o; returns the end of the output.
char* AppendAnsi(const char16_t* p, const char16_t* end, char* o) {
  while (p < end) {
    while (end - p >= 16) {
      const std::size_t n = NarrowPlainPrefix(p, end, o);
      o += n;
      p += n;
      if (n < 16) break;
    }
    if (p == end) break;
    o = AppendAnsiCluster(p, end, o, &p);
  }
  return o;
}

#if defined(__SSE2__)
// A block of sixteen characters that are not all plain (see PlainLanes), stored at o as they are.
// Where each of them is plain or a letter of Latin Extended, Greek, Cyrillic or another script up
// to U+1FEE, those the code page lacks become '?' in place and all sixteen are done: the widened
// output of such a character is itself or '?'. Returns how many are done: 16, or the plain ones
// before the first other character.
inline std::size_t OtherScriptsBlock(__m128i a, __m128i b, unsigned plain, char16_t* o) {
  const __m128i zero = _mm_setzero_si128();
  const auto within = [zero](__m128i v, short first, short span) {  // first <= v <= first + span
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(first)), _mm_set1_epi16(span)), zero);
  };
  const auto eq = [](__m128i v, char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(c))); };
  // U+0100..U+1FEE but the combining marks and the two Greek signs that stand for ';' and '·'
  const auto other = [&](__m128i v) {
    const __m128i excluded = _mm_or_si128(within(v, 0x0300, 0x6F), _mm_or_si128(eq(v, 0x037E), eq(v, 0x0387)));
    return _mm_andnot_si128(excluded, within(v, 0x0100, 0x1EEE));
  };
  const __m128i other_a = other(a);
  const __m128i other_b = other(b);
  const unsigned done = plain | static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(other_a, other_b)));
  if (done != 0xFFFF) return static_cast<std::size_t>(__builtin_ctz(~plain));
  // of those, the code page holds a few letters of Latin Extended
  const auto lacked = [&](__m128i v, __m128i others) {
    const __m128i held = [&]<std::size_t... i>(std::index_sequence<i...>) {
      return (eq(v, kAnsiLatinExtendedHeld[i]) | ...);
    }(std::make_index_sequence<kAnsiLatinExtendedHeld.size()>());
    return _mm_andnot_si128(held, others);
  };
  const __m128i question = _mm_set1_epi16(kAnsiReplacement);
  const auto replace = [&](__m128i v, __m128i lacked_lanes) {
    return _mm_or_si128(_mm_andnot_si128(lacked_lanes, v), _mm_and_si128(lacked_lanes, question));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), replace(a, lacked(a, other_a)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), replace(b, lacked(b, other_b)));
  return 16;
}
#endif

// Copies the sixteen characters at p to o and returns how many of them, from the first, are
// ASCII above CR or Latin-1 letters and signs: their Windows-1252 bytes stand for themselves. A
// block of those and letters of other scripts is done whole (see OtherScriptsBlock). One that a
// combining mark follows is left out, for the mark to compose with it. end - p >= 16.
inline std::size_t CopyPlainPrefix(const char16_t* p, const char16_t* end, char16_t* o) {
  std::size_t n = 0;
#if defined(__SSE2__)
  const auto block = [&](const char16_t* in, char16_t* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    const unsigned plain = PlainLanes(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), b);
    return plain == 0xFFFF ? 16 : OtherScriptsBlock(a, b, plain, out);
  };
  n = block(p, o);
  if (n == 16 && end - p >= 32) n += block(p + 16, o + 16);
#else
  while (n < 16 && ((p[n] > 0x0D && p[n] < 0x80) || (p[n] >= 0xA0 && p[n] <= 0xFF))) {
    o[n] = p[n];
    ++n;
  }
#endif
  if (n > 0 && p + n < end && MayBeCombiningMark(p[n])) --n;
  return n;
}

// AppendAnsiCluster, each byte widened back to its character.
void PutAnsiClusterWide(const char16_t* p, const char16_t* end, Output<String>& out,
                        const char16_t** next) {
  if (end - p > 1 && MayBeCombiningMark(p[1])) {
    const AnsiCluster cluster = ComposeForAnsi({p, static_cast<std::size_t>(end - p)});
    if (cluster.length > 1) {
      const char16_t* after = nullptr;
      const char b =
          cluster.composed >= 0 ? static_cast<char>(cluster.composed) : AnsiOf(p, end, &after);
      out.Put(AnsiCharOf(static_cast<unsigned char>(b)));
      const std::size_t left = cluster.length - (cluster.composed >= 0 ? 2 : 1);
      for (std::size_t k = 0; k < left; ++k) out.Put(char16_t(kAnsiReplacement));
      *next = p + cluster.length;
      return;
    }
  }
  out.Put(AnsiCharOf(static_cast<unsigned char>(AnsiOf(p, end, next))));
}

}  // namespace

String WritePlainText(const WpDocument& doc, WpRange range, bool cells_as_paragraphs) {
  Output<String> out(Length(doc, range));
  WalkPlainText(
      doc, range, cells_as_paragraphs,
      [&](const char16_t* b, const char16_t* e) {
        out.Advance(std::copy(b, e, out.Room(static_cast<std::size_t>(e - b))));
      },
      [&] {
        char16_t* o = out.Room(2);
        o[0] = u'\r';
        o[1] = u'\n';
        out.Advance(o + 2);
      },
      [&](char16_t c) {
        char16_t* o = out.Room(1);
        *o = c;
        out.Advance(o + 1);
      });
  return out.Take();
}

// The same walk as WalkPlainText, fused with the narrowing: one pass over the text. Plain runs
// go through `prefix` sixteen characters at a time, every other cluster through `cluster`.
template <class Out, class Prefix, class Cluster>
void WalkPlainAnsi(const WpDocument& doc, WpRange range, bool cells_as_paragraphs, Out& out, Prefix prefix,
                   Cluster cluster) {
  range.end = std::min(range.end, doc.text.size());
  const char16_t* p = doc.text.data() + std::min(range.begin, range.end);
  const char16_t* const end = doc.text.data() + range.end;
  auto cell = std::lower_bound(doc.cell_ends.begin(), doc.cell_ends.end(), range.begin);
  while (p < end) {
    while (end - p >= 16) {
      auto* o = out.Room(32);
      const std::size_t n = prefix(p, end, o);
      out.Advance(o + n);
      p += n;
      if (n < 16) break;
    }
    if (p == end) break;
    const char16_t c = *p;
    const std::size_t at = static_cast<std::size_t>(p - doc.text.data());
    const bool cell_end = c == kTab && cell != doc.cell_ends.end() && *cell == at;
    if (cell_end) ++cell;
    if (c == kParagraphEnd || c == kLineBreak || (cell_end && cells_as_paragraphs)) {
      auto* o = out.Room(2);
      o[0] = '\r';
      o[1] = '\n';
      out.Advance(o + 2);
      ++p;
      continue;
    }
    cluster(p, end, &p);
  }
}

std::string WritePlainAnsi(const WpDocument& doc, WpRange range, bool cells_as_paragraphs) {
  Output<std::string> out(Length(doc, range));
  WalkPlainAnsi(doc, range, cells_as_paragraphs, out, NarrowPlainPrefix,
                [&](const char16_t* p, const char16_t* end, const char16_t** next) {
                  // a cluster narrows to at most as many bytes as it has characters
                  out.Advance(AppendAnsiCluster(p, end, out.Room(static_cast<std::size_t>(end - p)), next));
                });
  return out.Take();
}

std::string PlainTextToAnsi(std::u16string_view text) {
  std::string out(text.size(), '\0');
  char* o = AppendAnsi(text.data(), text.data() + text.size(), out.data());
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

char16_t PlainAnsiWideChar(char16_t c) {
  const char16_t* next = nullptr;
  return AnsiCharOf(static_cast<unsigned char>(AnsiOf(&c, &c + 1, &next)));
}

String WritePlainAnsiWide(const WpDocument& doc, WpRange range, bool cells_as_paragraphs) {
  Output<String> out(Length(doc, range));
  WalkPlainAnsi(doc, range, cells_as_paragraphs, out, CopyPlainPrefix,
                [&](const char16_t* p, const char16_t* end, const char16_t** next) {
                  PutAnsiClusterWide(p, end, out, next);
                });
  return out.Take();
}
