// Character attributes of a document run: what the RTF writer can express for a plain text.
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

/// 0x00BBGGRR; values with the high byte set name system colours, which a document cannot
/// resolve and writes as the automatic colour.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0;

enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

/// A set of TFontStyle values, as a bit mask.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle style) : bits_(static_cast<std::uint8_t>(style)) {}
  constexpr TFontStyles operator|(TFontStyles other) const { return FromBits(bits_ | other.bits_); }
  constexpr bool Contains(TFontStyle style) const {
    return (bits_ & static_cast<std::uint8_t>(style)) != 0;
  }
  constexpr bool operator==(const TFontStyles&) const = default;

 private:
  static constexpr TFontStyles FromBits(unsigned bits) {
    TFontStyles s;
    s.bits_ = static_cast<std::uint8_t>(bits);
    return s;
  }
  std::uint8_t bits_ = 0;
};

constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) {
  return TFontStyles(a) | TFontStyles(b);
}

/// The size a document takes for `size` points: its magnitude within 0.5 to 1638 points.
/// False for a size that is no number, which leaves a document's size as it was.
bool DocumentFontSize(float size, float& points);

struct WpCharAttr {
  String font_name = u"Times New Roman";
  float font_size = 12.0f;  // points
  TColor color = clBlack;
  TFontStyles style;
  bool operator==(const WpCharAttr&) const = default;
};
