#include "platform/rtf/rtf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/rtl/codepage.h"

namespace {

void AppendHex(std::string& out, unsigned b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\'";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// Text of the font table or the body; in names ';' would end the entry.
void AppendEscaped(std::string& out, std::u16string_view text, bool in_font_name) {
  for (const char16_t c : text) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (!in_font_name && c == kParagraphEnd) {
      out += "\\par\r\n";
    } else if (!in_font_name && c == kLineBreak) {
      out += "\\line ";
    } else if (!in_font_name && c == kTab) {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x7F && !(in_font_name && c == ';')) {
      out += static_cast<char>(c);
    } else if (const int b = AnsiByteOf(c); b >= 0) {
      AppendHex(out, static_cast<unsigned>(b));
    } else {
      out += "\\u";
      out += std::to_string(c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
      out += '?';
    }
  }
}

int HalfPoints(float size) {
  if (!std::isfinite(size)) return 24;
  const double half = std::round(std::fabs(static_cast<double>(size)) * 2.0);
  return static_cast<int>(std::clamp(half, 1.0, 3276.0));
}

}  // namespace

std::string WriteRtf(const WpDocument& doc, WpRange range) {
  range.end = std::min(range.end, doc.text.size());
  range.begin = std::min(range.begin, range.end);
  const auto runs = doc.RunsIn(range);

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

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
    AppendEscaped(out, fonts[i], true);
    out += ";}";
  }
  out += "}\r\n{\\colortbl;";
  for (const TColor c : colors) {
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
           "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
  }
  out += "}\r\n\\pard";
  for (const auto& [r, attr] : runs) {
    out += "\\plain\\f" + std::to_string(index_of(fonts, attr.font_name));
    out += "\\fs" + std::to_string(HalfPoints(attr.font_size));
    const bool system = (attr.color & 0xFF000000) != 0;
    out += "\\cf" + std::to_string(system ? 0 : index_of(colors, attr.color) + 1);
    if (attr.style.Contains(TFontStyle::fsBold)) out += "\\b";
    if (attr.style.Contains(TFontStyle::fsItalic)) out += "\\i";
    if (attr.style.Contains(TFontStyle::fsUnderline)) out += "\\ul";
    if (attr.style.Contains(TFontStyle::fsStrikeOut)) out += "\\strike";
    out += ' ';
    AppendEscaped(out, std::u16string_view(doc.text).substr(r.begin, r.end - r.begin), false);
  }
  out += '}';
  return out;
}
