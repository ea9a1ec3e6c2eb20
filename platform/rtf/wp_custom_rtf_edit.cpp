/*
 * Holds a document behind a selection, loads it and writes it out as RTF or as plain Windows-1252
 * text. Each load goes through StartLoad, which first reads any pending RTF through Doc(). An
 * all-ASCII String loaded into an empty document is only narrowed to bytes and kept in unread_.
 * Doc() reads those bytes into doc_ the first time anything needs the document. The attribute
 * setters act through Selection() and WpDocument::ChangeAttr, so they change nothing while the
 * selection is empty.
 */
#include "platform/rtf/wp_custom_rtf_edit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_error.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"
#include "platform/rtl/codepage.h"

namespace {

enum class Format { kAnsi, kRtf };

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(s[i]) != prefix[i]) return false;
  return true;
}

// Names compare case-insensitively in ASCII: "ansi" is kAnsi, and "RTF" and "rtf-novariables" are
// kRtf, while "RTFX" or "AN" throw.
Format ParseFormat(std::u16string_view name) {
  if (name.size() == 4 && StartsWithNoCase(name, u"ANSI")) return Format::kAnsi;
  if (StartsWithNoCase(name, u"RTF") && (name.size() == 3 || name[3] == u'-'))
    return Format::kRtf;
  throw ERtfError("unknown document format \"" + StringToUtf8(name) + "\"");
}

// RTF is 7-bit text as a rule; such a String is read as its bytes, which the byte reader takes
// faster than the widened characters. o has room for s.size() bytes; false (and o unusable) when
// any character is not ASCII.
bool NarrowAscii(std::u16string_view s, char* o) {
  const char16_t* in = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time; none may have a bit above the lowest seven.
  const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 16 <= n; i += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    // Or-ing both halves lets one test cover sixteen characters; the saturating pack is exact
    // because every lane is already below 0x80.
    const __m128i high = _mm_and_si128(_mm_or_si128(lo, hi), high_bits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    if (in[i] >= 0x80) return false;
    o[i] = char(in[i]);
  }
  return true;
}

}  // namespace

void TWPAbstractCharAttrInterface::SetFontName(const String& name) {
  edit_.Doc().ChangeAttr(edit_.Selection(), [&](WpCharAttr& a) { a.font_name = name; });
}

// A size of -14 gives 14 and 0 gives 0.5; NaN and the infinities give false, so SetFontSize leaves
// the document untouched.
bool DocumentFontSize(float size, float& points) {
  if (!std::isfinite(size)) return false;
  points = std::clamp(std::fabs(size), 0.5f, 1638.0f);
  return true;
}

void TWPAbstractCharAttrInterface::SetFontSize(float size) {
  float points = 0;
  if (!DocumentFontSize(size, points)) return;
  edit_.Doc().ChangeAttr(edit_.Selection(), [&](WpCharAttr& a) { a.font_size = points; });
}

void TWPAbstractCharAttrInterface::SetColor(TColor color) {
  edit_.Doc().ChangeAttr(edit_.Selection(), [&](WpCharAttr& a) { a.color = color; });
}

void TWPAbstractCharAttrInterface::SetFontStyle(TFontStyles styles) {
  edit_.Doc().ChangeAttr(edit_.Selection(), [&](WpCharAttr& a) { a.style = styles; });
}

// The constructor is private, so std::make_unique cannot reach it.
std::unique_ptr<TWPCustomRtfEdit> TWPCustomRtfEdit::CreateDynamic() {
  return std::unique_ptr<TWPCustomRtfEdit>(new TWPCustomRtfEdit());
}

void TWPCustomRtfEdit::StartLoad(std::u16string_view format_name, bool with_clear) {
  if (ParseFormat(format_name) != Format::kRtf)
    throw ERtfError("documents load from RTF only");
  if (with_clear) Clear();
  // RTF still kept unread is read before the new content, so the two stay in order. The default
  // run pushed at the end keeps the new text from taking over the last run's attributes.
  Doc();
  const std::size_t old = doc_.text.size();
  if (!doc_.runs.empty() && !(doc_.runs.back().attr == WpCharAttr{}))
    doc_.runs.push_back({old, WpCharAttr{}});
}

bool TWPCustomRtfEdit::LoadFromString(const String& x, std::u16string_view format_name,
                                      bool with_clear) {
  StartLoad(format_name, with_clear);
  // not zero-filled: every byte is written before it is read
  auto bytes = std::make_unique_for_overwrite<char[]>(x.size());
  // Non-ASCII content is read from the widened text as it is. An ASCII text is kept unread only
  // when nothing precedes it; otherwise its bytes are read at once.
  if (!NarrowAscii(x, bytes.get())) {
    AppendRtf(std::u16string_view(x), doc_);
  } else if (IsEmpty()) {
    unread_ = std::move(bytes);
    unread_size_ = x.size();
  } else {
    AppendRtf(std::string_view(bytes.get(), x.size()), doc_);
  }
  // The result only reports the prefix; the content has been read or kept either way.
  return x.starts_with(u"{\\rtf");
}

bool TWPCustomRtfEdit::LoadFromBytes(std::string_view bytes, std::u16string_view format_name,
                                     bool with_clear) {
  StartLoad(format_name, with_clear);
  AppendRtf(bytes, doc_);  // the bytes are the caller's: read now
  return bytes.starts_with("{\\rtf");
}

bool TWPCustomRtfEdit::IsEmpty() const {
  return doc_.text.empty() && doc_.cell_ends.empty() && doc_.runs.empty();
}

WpDocument& TWPCustomRtfEdit::Doc() {
  // The unread bytes are read once and dropped, so later calls return doc_ directly.
  if (unread_) {
    AppendRtf(std::string_view(unread_.get(), unread_size_), doc_);
    unread_.reset();
  }
  return doc_;
}

bool TWPCustomRtfEdit::CheckHasBody() {
  sel_start_ = 0;
  sel_length_ = 0;
  return true;
}

void TWPCustomRtfEdit::Clear() {
  doc_ = WpDocument{};
  unread_.reset();
  sel_start_ = 0;
  sel_length_ = 0;
}

void TWPCustomRtfEdit::SetText(const String& text) {
  Clear();
  String& out = doc_.text;
  out.reserve(text.size());
  // The lines are copied whole; only their ends are looked at one by one.
  const char16_t* const begin = text.data();
  const char16_t* const end = begin + text.size();
  for (const char16_t* p = begin; p < end;) {
    const char16_t* line_end = std::find_if(p, end, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    out.append(p, line_end);
    if (line_end == end) break;
    // CR LF counts as one end, and a trailing end still closes its paragraph: "a\r\nb\nc\r"
    // becomes "a", CR, "b", CR, "c", CR.
    p = line_end + (*line_end == u'\r' && line_end + 1 < end && line_end[1] == u'\n' ? 2 : 1);
    out += kParagraphEnd;
  }
}

void TWPCustomRtfEdit::SetSelStart(std::int32_t start) { sel_start_ = start; }
void TWPCustomRtfEdit::SetSelLength(std::int32_t length) { sel_length_ = length; }

WpRange TWPCustomRtfEdit::Selection() {
  // a negative length selects backwards from the start
  const std::int64_t a = sel_start_;
  // The sum is widened to 64 bits because start plus length can overflow int32. Start 5 with
  // length -3 gives [2, 5), and on a 4-character text that clips to [2, 4).
  const std::int64_t b = a + sel_length_;
  const std::int64_t size = static_cast<std::int64_t>(Doc().text.size());
  const auto clip = [&](std::int64_t v) { return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, size)); };
  return {clip(std::min(a, b)), clip(std::max(a, b))};
}

std::string TWPCustomRtfEdit::AsANSIString(std::u16string_view format_name, bool only_selection,
                                           bool cells_as_paragraphs) {
  // Selection() or Doc() reads any unread RTF before the writer takes doc_ directly.
  const WpRange range = only_selection ? Selection() : WpRange{0, Doc().text.size()};
  if (ParseFormat(format_name) == Format::kAnsi)
    return WritePlainAnsi(doc_, range, cells_as_paragraphs);
  return WriteRtf(doc_, range);
}

String TWPCustomRtfEdit::AsANSIWideString(std::u16string_view format_name, bool only_selection,
                                          bool cells_as_paragraphs) {
  const Format format = ParseFormat(format_name);
  // Only the whole document as plain text can come straight from the unread bytes. When
  // ReadPlainAnsiWide gives nothing, the general path reads them into the document.
  if (format == Format::kAnsi && unread_ && !only_selection && !cells_as_paragraphs)
    if (auto plain = ReadPlainAnsiWide(std::string_view(unread_.get(), unread_size_))) return *std::move(plain);
  const WpRange range = only_selection ? Selection() : WpRange{0, Doc().text.size()};
  if (format == Format::kAnsi)
    return WritePlainAnsiWide(doc_, range, cells_as_paragraphs);
  return AnsiToString(WriteRtf(doc_, range));
}
