#include "platform/rtf/rtf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/codepage.h"

namespace {

enum class TextKind {
  kFontName,  // ';' would end the entry
  kBody,      // a document's text with its marks
  kPlain,     // a plain text: CR LF, CR and LF each end a paragraph, as SetText makes them
};

// The text escaped as `kind` says. Counts the bytes first (kCount) so that the output is sized
// once, then writes them through a small buffer that stays in the cache instead of growing the
// output a character at a time.
template <bool kCount>
std::size_t Escape(std::u16string_view text, TextKind kind, std::string* out) {
  const bool in_font_name = kind == TextKind::kFontName;
  static constexpr char kDigits[] = "0123456789abcdef";
  constexpr std::size_t kBuffer = 4096;
  char buf[kBuffer + 32];  // room for the longest escape past the flush mark
  std::size_t used = 0, size = 0;
  const auto put = [&](const char* s, std::size_t n) {
    if constexpr (kCount) {
      size += n;
    } else {
      std::copy(s, s + n, buf + used);
      used += n;
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (kind == TextKind::kPlain && (c == u'\r' || c == u'\n')) {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      c = kParagraphEnd;
    }
    if constexpr (!kCount) {
      if (used >= kBuffer) {
        out->append(buf, used);
        used = 0;
      }
    }
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' && !(in_font_name && c == ';')) {
      if constexpr (kCount) ++size;
      else buf[used++] = static_cast<char>(c);
    } else if (c == '\\' || c == '{' || c == '}') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      put(escaped, 2);
    } else if (!in_font_name && c == kParagraphEnd) {
      put("\\par\r\n", 6);
    } else if (!in_font_name && c == kLineBreak) {
      put("\\line ", 6);
    } else if (!in_font_name && c == kTab) {
      put("\\tab ", 5);
    } else if (const int b = AnsiByteOf(c); b >= 0) {
      const char hex[4] = {'\\', '\'', kDigits[b >> 4], kDigits[b & 15]};
      put(hex, 4);
    } else {
      const std::string n = std::to_string(c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
      put("\\u", 2);
      put(n.data(), n.size());
      put("?", 1);
    }
  }
  if constexpr (!kCount) out->append(buf, used);
  return size;
}

int HalfPoints(float size) {
  if (!std::isfinite(size)) return 24;
  const double half = std::round(std::fabs(static_cast<double>(size)) * 2.0);
  return static_cast<int>(std::clamp(half, 1.0, 3276.0));
}

}  // namespace

namespace {

// The RTF of runs of text: `escape` counts (kCount) or writes a run's text.
template <class Escaper>
std::string WriteRuns(const std::vector<std::pair<WpRange, WpCharAttr>>& runs, Escaper escape) {
  std::vector<String> fonts;
  std::vector<TColor> colors;
  auto index_of = [](auto& list, const auto& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) it = list.insert(list.end(), value);
    return static_cast<int>(it - list.begin());
  };
  for (const auto& [r, attr] : runs) {
    index_of(fonts, attr.font_name);
    if ((attr.color & 0xFF000000) == 0) index_of(colors, attr.color);
  }

  // The header and the run heads are short; the text is counted first and written once.
  std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    head += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
    Escape<false>(fonts[i], TextKind::kFontName, &head);
    head += ";}";
  }
  head += "}\r\n{\\colortbl;";
  for (const TColor c : colors) {
    head += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
            "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
  }
  head += "}\r\n\\pard";
  std::vector<std::string> run_heads;
  std::size_t size = head.size() + 1;
  for (const auto& [r, attr] : runs) {
    std::string run = "\\plain\\f" + std::to_string(index_of(fonts, attr.font_name));
    run += "\\fs" + std::to_string(HalfPoints(attr.font_size));
    const bool system = (attr.color & 0xFF000000) != 0;
    run += "\\cf" + std::to_string(system ? 0 : index_of(colors, attr.color) + 1);
    if (attr.style.Contains(TFontStyle::fsBold)) run += "\\b";
    if (attr.style.Contains(TFontStyle::fsItalic)) run += "\\i";
    if (attr.style.Contains(TFontStyle::fsUnderline)) run += "\\ul";
    if (attr.style.Contains(TFontStyle::fsStrikeOut)) run += "\\strike";
    run += ' ';
    size += run.size() + escape(r, static_cast<std::string*>(nullptr));
    run_heads.push_back(std::move(run));
  }
  std::string out;
  out.reserve(size);
  out += head;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    out += run_heads[k];
    escape(runs[k].first, &out);
  }
  out += '}';
  return out;
}

}  // namespace

std::string WriteRtf(const WpDocument& doc, WpRange range) {
  range.end = std::min(range.end, doc.text.size());
  range.begin = std::min(range.begin, range.end);
  return WriteRuns(doc.RunsIn(range), [&](WpRange r, std::string* out) {
    const std::u16string_view text = std::u16string_view(doc.text).substr(r.begin, r.end - r.begin);
    return out ? Escape<false>(text, TextKind::kBody, out) : Escape<true>(text, TextKind::kBody, nullptr);
  });
}

std::string WriteRtfOfText(std::u16string_view text, const WpCharAttr& attr) {
  return WriteRuns({{WpRange{0, text.size()}, attr}}, [&](WpRange, std::string* out) {
    return out ? Escape<false>(text, TextKind::kPlain, out) : Escape<true>(text, TextKind::kPlain, nullptr);
  });
}
