#include "platform/rtf/plain_text_writer.h"

#include <algorithm>

#include "platform/rtl/ansi_compose.h"
#include "platform/rtl/codepage.h"

namespace {

// Walks the plain text of range: plain calls run(begin, end) for spans of ordinary characters and
// lineEnd() or ch(c) for the rest.
template <typename Run, typename LineEnd, typename Char>
void WalkPlainText(const WpDocument& doc, WpRange range, bool cellsAsParagraphs, Run run,
                   LineEnd lineEnd, Char ch) {
  range.end = std::min(range.end, doc.text.size());
  const char16_t* in = doc.text.data();
  auto cell = std::lower_bound(doc.cellEnds.begin(), doc.cellEnds.end(), range.begin);
  std::size_t i = range.begin;
  while (i < range.end) {
    // the run up to the next character that may be a mark (all marks are <= CR)
    std::size_t j = i;
    while (j < range.end && in[j] > kParagraphEnd) ++j;
    if (j > i) run(in + i, in + j);
    if (j == range.end) break;
    const char16_t c = in[j];
    if (c == kParagraphEnd || c == kLineBreak) {
      lineEnd();
    } else if (c == kTab && cell != doc.cellEnds.end() && *cell == j) {
      ++cell;
      if (cellsAsParagraphs)
        lineEnd();
      else
        ch(kTab);
    } else {
      ch(c);
    }
    i = j + 1;
  }
}

// An output buffer written through a pointer; grows when a write would pass its end.
template <typename S>
class Output {
 public:
  explicit Output(std::size_t expected) : s_(expected + expected / 16 + 16, 0), o_(s_.data()) {}
  // Room for n more characters.
  typename S::value_type* Room(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(o_ - s_.data());
    if (s_.size() - used < n) {
      s_.resize(std::max(s_.size() * 2, used + n));
      o_ = s_.data() + used;
    }
    return o_;
  }
  void Advance(typename S::value_type* to) { o_ = to; }
  S Take() {
    s_.resize(static_cast<std::size_t>(o_ - s_.data()));
    return std::move(s_);
  }

 private:
  S s_;
  typename S::value_type* o_;
};

std::size_t Length(const WpDocument& doc, WpRange range) {
  range.end = std::min(range.end, doc.text.size());
  return range.begin < range.end ? range.end - range.begin : 0;
}

bool MayBeMark(char16_t c) { return static_cast<char16_t>(c - 0x0300) < 0x70; }

// The Windows-1252 byte of the character c, or its stand-in; *next is past it (and past the low
// half of a surrogate pair).
char AnsiOf(const char16_t* p, const char16_t* end, const char16_t** next) {
  const char16_t c = AnsiCanonicalSingleton(*p);
  *next = p + 1;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  if (const int b = AnsiByteOf(c); b >= 0) return static_cast<char>(b);
  if (c == u'\u2011') return '-';
  if (c == u'\u2002' || c == u'\u2003' || c == u'\u2005') return ' ';
  if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
    *next = p + 2;
  return kAnsiReplacement;
}

// Narrows the character at p, composed with the combining marks behind it where the code page
// holds the result, into o; returns the end of the output and sets *next past what it narrowed.
char* AppendAnsiCluster(const char16_t* p, const char16_t* end, char* o, const char16_t** next) {
  if (end - p > 1 && MayBeMark(p[1])) {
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

// Narrows [p, end) into o; returns the end of the output.
char* AppendAnsi(const char16_t* p, const char16_t* end, char* o) {
  while (p < end) {
    // ASCII in blocks of eight, which the compiler turns into vector code; a block followed by a
    // combining mark goes the slow way, which composes its last letter with the mark
    while (end - p >= 8) {
      char16_t any = 0;
      for (int k = 0; k < 8; ++k) any |= p[k];
      if (any >= 0x80 || (end - p > 8 && MayBeMark(p[8]))) break;
      for (int k = 0; k < 8; ++k) o[k] = static_cast<char>(p[k]);
      o += 8;
      p += 8;
    }
    if (p == end) break;
    o = AppendAnsiCluster(p, end, o, &p);
  }
  return o;
}

}  // namespace

String WritePlainText(const WpDocument& doc, WpRange range, bool cellsAsParagraphs) {
  Output<String> out(Length(doc, range));
  WalkPlainText(
      doc, range, cellsAsParagraphs,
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

std::string WritePlainAnsi(const WpDocument& doc, WpRange range, bool cellsAsParagraphs) {
  Output<std::string> out(Length(doc, range));
  WalkPlainText(
      doc, range, cellsAsParagraphs,
      [&](const char16_t* b, const char16_t* e) {
        out.Advance(AppendAnsi(b, e, out.Room(static_cast<std::size_t>(e - b))));
      },
      [&] {
        char* o = out.Room(2);
        o[0] = '\r';
        o[1] = '\n';
        out.Advance(o + 2);
      },
      [&](char16_t c) { out.Advance(AppendAnsi(&c, &c + 1, out.Room(1))); });
  return out.Take();
}

std::string PlainTextToAnsi(std::u16string_view text) {
  std::string out(text.size(), '\0');
  char* o = AppendAnsi(text.data(), text.data() + text.size(), out.data());
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}
