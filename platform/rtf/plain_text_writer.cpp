#include "platform/rtf/plain_text_writer.h"

#include <algorithm>

#include "platform/rtl/codepage.h"

String WritePlainText(const WpDocument& doc, WpRange range, bool cellsAsParagraphs) {
  range.end = std::min(range.end, doc.text.size());
  String out;
  if (range.begin >= range.end) return out;
  out.reserve(range.end - range.begin + (range.end - range.begin) / 16);
  auto cell = std::lower_bound(doc.cellEnds.begin(), doc.cellEnds.end(), range.begin);
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const char16_t c = doc.text[i];
    if (c == kParagraphEnd || c == kLineBreak) {
      out += u"\r\n";
    } else if (c == kTab && cell != doc.cellEnds.end() && *cell == i) {
      ++cell;
      out += cellsAsParagraphs ? u"\r\n" : u"\t";
    } else {
      out += c;
    }
  }
  return out;
}

std::string PlainTextToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const int b = AnsiByteOf(c);
    if (b >= 0) {
      out += static_cast<char>(b);
    } else if (c == u'\u2011') {
      out += '-';
    } else if (c == u'\u2002' || c == u'\u2003' || c == u'\u2005') {
      out += ' ';
    } else {
      out += kAnsiReplacement;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF)
        ++i;
    }
  }
  return out;
}
