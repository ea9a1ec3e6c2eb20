#include "platform/rtl/ansi_compose.h"

#include <bitset>
#include <cstdint>
#include <cstring>

namespace {

// U+0300..U+036F
constexpr std::uint8_t kCombiningClass[112] = {
    230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230,  // U+0300
    230, 230, 230, 230, 230, 232, 220, 220, 220, 220, 232, 216, 220, 220, 220, 220,  // U+0310
    220, 202, 202, 220, 220, 220, 220, 202, 202, 220, 220, 220, 220, 220, 220, 220,  // U+0320
    220, 220, 220, 220, 1,   1,   1,   1,   1,   220, 220, 220, 220, 230, 230, 230,  // U+0330
    230, 230, 230, 230, 230, 240, 230, 220, 220, 220, 230, 230, 230, 220, 220, 0,    // U+0340
    230, 230, 230, 220, 220, 220, 220, 230, 232, 220, 220, 230, 233, 234, 234, 233,  // U+0350
    234, 234, 233, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230, 230,  // U+0360
};

// Every letter of Windows-1252 that has a canonical decomposition is a base letter and one mark.
struct Composition {
  char16_t mark;
  const char* bases;    // ASCII letters
  const char* letters;  // the composed letters, Windows-1252 bytes in the same order
};
constexpr Composition kCompositions[] = {
    {0x0300, "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},            // grave
    {0x0301, "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},  // acute
    {0x0302, "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},            // circumflex
    {0x0303, "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},                                // tilde
    {0x0308, "AEIOUYaeiouy", "\xC4\xCB\xCF\xD6\xDC\x9F\xE4\xEB\xEF\xF6\xFC\xFF"},  // diaeresis
    {0x030A, "Aa", "\xC5\xE5"},                                                    // ring
    {0x030C, "SZsz", "\x8A\x8E\x9A\x9E"},                                          // caron
    {0x0327, "Cc", "\xC7\xE7"},                                                    // cedilla
};

int Compose(char16_t base, char16_t mark) {
  if (base >= 0x80) return -1;
  // the tone marks U+0340 and U+0341 are the grave and acute accents
  if (mark == 0x0340 || mark == 0x0341) mark = static_cast<char16_t>(mark - 0x40);
  for (const Composition& c : kCompositions) {
    if (c.mark != mark) continue;
    const char* at = std::strchr(c.bases, static_cast<char>(base));
    if (base == 0 || !at) return -1;
    return static_cast<unsigned char>(c.letters[at - c.bases]);
  }
  return -1;
}

}  // namespace

int CombiningClass(char16_t c) {
  return c >= 0x0300 && c < 0x0370 ? kCombiningClass[c - 0x0300] : 0;
}

char16_t AnsiCanonicalSingleton(char16_t c) {
  switch (c) {
    case 0x037E: return u';';       // GREEK QUESTION MARK
    case 0x0387: return u'\u00B7';  // GREEK ANO TELEIA
    case 0x1FEF: return u'`';       // GREEK VARIA
    case 0x1FFD: return u'\u00B4';  // GREEK OXIA
    case 0x212A: return u'K';       // KELVIN SIGN
    case 0x212B: return u'\u00C5';  // ANGSTROM SIGN
    default: return c;
  }
}

AnsiCluster ComposeForAnsi(std::u16string_view text) {
  AnsiCluster cluster;
  const char16_t base = AnsiCanonicalSingleton(text[0]);
  if (CombiningClass(base) != 0) return cluster;  // a mark with no letter before it
  while (cluster.length < text.size() && CombiningClass(text[cluster.length]) != 0)
    ++cluster.length;
  // NFC takes the marks in the order of their classes; a mark composes unless an earlier one of
  // the same class stays in between. Of those, the one of the lowest class composes first.
  std::bitset<256> seen;
  int best = 256;
  for (std::size_t i = 1; i < cluster.length; ++i) {
    const int cls = CombiningClass(text[i]);
    if (seen[static_cast<std::size_t>(cls)]) continue;  // blocked
    seen[static_cast<std::size_t>(cls)] = true;
    if (cls >= best) continue;
    if (const int b = Compose(base, text[i]); b >= 0) {
      cluster.composed = b;
      best = cls;
    }
  }
  return cluster;
}
