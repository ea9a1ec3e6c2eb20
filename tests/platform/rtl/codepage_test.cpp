#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/rtl/codepage.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/string.h"

TEST(Utf8, RoundTripsEveryPlane) {
  String text = u"Grüße € \U0001F600 \u00DF";
  EXPECT_EQ(Utf8ToString(StringToUtf8(text)), text);
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    String expected;
  } cases[] = {
      {"\xC3", u"\uFFFD"},                // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong encoding
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xFFz", u"a\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToString(c.bytes), c.expected) << c.bytes;
  EXPECT_EQ(StringToUtf8(String(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Utf8, AsciiRunsAndOtherCharactersAlternate) {
  struct Case {
    String text;
    std::string utf8;
  } cases[] = {
      {u"abc", "abc"},
      {u"\u00e4", "\xC3\xA4"},
      {u"a\u00e4b", "a\xC3\xA4" "b"},
      {u"\u00e4\u00e4z", "\xC3\xA4\xC3\xA4z"},
      {u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
      {String(u"x") + char16_t(0xD800) + u"y", "x\xEF\xBF\xBDy"},  // lone surrogate between ASCII
      {String(u"x") + char16_t(0xDC00), "x\xEF\xBF\xBD"},
      {String(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToUtf8(c.text), c.utf8) << c.utf8;
  String text;
  std::string utf8;
  for (int i = 0; i < 40000; ++i) text += u"Position 1: \u20ac\r\n", utf8 += "Position 1: \xE2\x82\xAC\r\n";
  EXPECT_EQ(StringToUtf8(text), utf8);
}

// Every kind of unit at every position around blocks of eight ASCII units.
TEST(Utf8, EveryKindOfUnitAtEveryPosition) {
  struct Unit {
    String units;
    std::string utf8;
  } kinds[] = {
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\u8000", "\xE8\x80\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {String(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // lone high surrogate
      {String(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},  // lone low surrogate
  };
  for (const auto& k : kinds) {
    for (size_t before = 0; before <= 40; ++before) {
      const size_t after = 40 - before;
      EXPECT_EQ(StringToUtf8(String(before, u'a') + k.units + String(after, u'z')),
                std::string(before, 'a') + k.utf8 + std::string(after, 'z'))
          << k.utf8 << " after " << before;
    }
  }
}

TEST(Utf8, QuotedLiteralsAreTheQuotedTextInUtf8) {
  // Worked out by hand: apostrophes doubled wherever they stand, everything else as StringToUtf8.
  const std::pair<String, std::string> kHand[] = {
      {u"", "''"},
      {u"'", "''''"},
      {u"it's", "'it''s'"},
      {u"''x''", "'''''x'''''"},
      {u"Gr\u00FC\u00DFe \u20AC'", "'Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC'''"},
      {String(u"a\0'", 3), std::string("'a\0'''", 6)},
      {String(u"x") + char16_t(0xD800) + u"'\U0001F600", "'x\xEF\xBF\xBD''\xF0\x9F\x98\x80'"},
  };
  for (const auto& [text, literal] : kHand) {
    std::string out = "insert (";
    AppendQuotedUtf8(out, text);
    EXPECT_EQ(out, "insert (" + literal);
  }
  // Every kind of unit, the apostrophe among them, at every position around blocks of eight
  // units, once and twice, behind text already there.
  const String kinds[] = {u"'", u"\u007F", u"\u0080", u"\u00E4", u"\u0800", u"\u20AC", u"\uFFFF", u"\U0001F600",
                          String(1, char16_t(0xD83D)), String(1, char16_t(0xDE00)), String(u"\0", 1)};
  for (const auto& k : kinds) {
    for (size_t at = 0; at <= 40; ++at) {
      for (size_t second : {size_t(0), size_t(1), size_t(8), size_t(9)}) {
        String text = String(at, u'a') + k + String(second, u'b') + k + String(40 - at, u'z');
        std::string out = "head";
        AppendQuotedUtf8(out, text);
        ASSERT_EQ(out, "head" + StringToUtf8(QuotedStr(text))) << StringToUtf8(k) << " at " << at << "+" << second;
      }
    }
  }
  // A long text with umlauts and apostrophes spread over it.
  String text;
  for (int i = 0; i < 20000; ++i) {
    text += u"Auftrag ";
    text += char16_t(u'0' + i % 10);
    text += i % 7 ? u" f\u00FCr \u20AC " : u"'s ";
  }
  std::string out;
  AppendQuotedUtf8(out, text);
  EXPECT_EQ(out, StringToUtf8(QuotedStr(text)));
}

TEST(Utf8, ConvertsALetterAfterAnyRunOfPlainAscii) {
  // Plain ASCII runs are copied in bulk: a multi-byte letter must be decoded wherever the run ends.
  for (size_t run = 0; run <= 40; ++run) {
    const std::string ascii(run, 'a');
    const String wide(run, u'a');
    for (const auto& [utf8, utf16] : {std::pair<std::string, String>{"\xC3\xBCz", u"\u00FCz"},
                                      {"\xE2\x82\xAC", u"\u20AC"},
                                      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
                                      {"\xFF", u"\uFFFD"}}) {
      EXPECT_EQ(Utf8ToString(ascii + utf8), wide + utf16) << run;
      if (utf8 != "\xFF") {
        EXPECT_EQ(StringToUtf8(wide + utf16), ascii + utf8) << run;
      }
    }
    EXPECT_EQ(Utf8ToString(ascii), wide);
    EXPECT_EQ(StringToUtf8(wide), ascii);
  }
}

TEST(Utf8, AssignReplacesTheWholeBuffer) {
  std::string buffer = "a much longer text that was there before";
  AssignUtf8(buffer, u"ab");
  EXPECT_EQ(buffer, "ab");
  AssignUtf8(buffer, u"K\u00F6ln");
  EXPECT_EQ(buffer, "K\xC3\xB6ln");
  AssignUtf8(buffer, u"");
  EXPECT_EQ(buffer, "");
}

TEST(Ansi, MapsTheWindows1252HighControls) {
  EXPECT_EQ(AnsiToString("\x80\x84\x9F\xE4\xDF"), u"€„Ÿäß");
  EXPECT_EQ(StringToAnsi(u"€„Ÿäß"), "\x80\x84\x9F\xE4\xDF");
}

// Long texts widen as their bytes one at a time do (each byte's character is checked against
// the code page by TheWholeCodePageBothWays), across every length around the blocks of the
// conversion and with high bytes at their edges.
TEST(Ansi, LongTextsWidenByteByByte) {
  for (size_t n : {0, 1, 15, 16, 17, 31, 511, 512, 513, 1023, 1024, 1025, 1500}) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::string bytes(n, 'a');
      for (size_t i = 0; i < n; ++i) {
        if (pattern == 1) bytes[i] = char((i * 37) & 0xFF);                 // every byte value
        if (pattern == 2 && (i % 512 == 511 || i % 512 == 0 || i % 16 == 15)) bytes[i] = '\x80';
      }
      String expected;
      for (char b : bytes) expected += AnsiToString(std::string_view(&b, 1));
      EXPECT_EQ(AnsiToString(bytes), expected) << n << " " << pattern;
    }
  }
}

TEST(Ansi, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  EXPECT_EQ(StringToAnsi(AnsiToString(all)), all);
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeOneReplacementEach) {
  EXPECT_EQ(StringToAnsi(u"a\u0416b\U0001F600c"), "a?b?c");
  EXPECT_EQ(AnsiByteOf(u'\u0416'), -1);
  EXPECT_EQ(AnsiByteOf(u'€'), 0x80);
}

TEST(Ansi, TheWholeCodePageBothWays) {
  // 0x80..0x9F as the code page defines them, written out; the five undefined bytes stand for
  // the C1 controls of their value. Every other byte is the Latin-1 character of its value.
  const String high = u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";
  ASSERT_EQ(high.size(), 32u);
  std::map<char16_t, int> byte_of;
  for (int b = 0; b < 256; ++b) {
    char16_t ch = b >= 0x80 && b < 0xA0 ? high[size_t(b - 0x80)] : char16_t(b);
    byte_of[ch] = b;
    SCOPED_TRACE(b);
    EXPECT_EQ(AnsiToString(std::string(1, char(b))), String(1, ch));
    EXPECT_EQ(StringToAnsi(String(1, ch)), std::string(1, char(b)));
    EXPECT_EQ(AnsiByteOf(ch), b);
  }
  // Every other code unit of the Basic Multilingual Plane is outside the code page.
  for (int ch = 0; ch < 0x10000; ++ch) {
    if (byte_of.count(char16_t(ch)) || (ch >= 0xD800 && ch <= 0xDFFF)) continue;
    if (AnsiByteOf(char16_t(ch)) != -1) ADD_FAILURE() << std::hex << ch;
  }
}

// Long texts convert as their pieces do one by one (each piece is a whole character or a
// malformed sequence that no neighbour completes), wherever the conversion's output is handed on.
TEST(LongTexts, ConvertAsTheirPiecesDo) {
  const std::pair<std::string, String> pieces[] = {
      {"a", u"a"},
      {"Position 12: it's ", u"Position 12: it's "},
      {"\r\n", u"\r\n"},
      {"\xC3\xA4", u"\u00E4"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC2\x81", u"\u0081"},
      {"\xFF", u"\uFFFD"},
      {"\xC3z", u"\uFFFDz"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {std::string("\0", 1), String(1, u'\0')},
  };
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % std::size(pieces); };
  for (size_t count : {size_t(3000), size_t(60000)}) {
    std::string utf8;
    String wide, widened_each, utf8_of_wide, ansi_of_wide;
    std::string utf8_each, ansi_each;
    for (size_t k = 0; k < count; ++k) {
      const auto& [bytes, text] = pieces[next()];
      utf8 += bytes;
      wide += text;
      widened_each += Utf8ToString(bytes);
      utf8_each += StringToUtf8(text);
      ansi_each += StringToAnsi(text);
    }
    SCOPED_TRACE(count);
    EXPECT_TRUE(Utf8ToString(utf8) == widened_each);
    EXPECT_TRUE(Utf8ToString(utf8) == wide);
    EXPECT_TRUE(StringToUtf8(wide) == utf8_each);
    EXPECT_TRUE(StringToAnsi(wide) == ansi_each);
    String widened_bytes;
    for (char b : ansi_each) widened_bytes += AnsiToString(std::string_view(&b, 1));
    EXPECT_TRUE(AnsiToString(ansi_each) == widened_bytes);
    EXPECT_TRUE(Utf8ToAnsi(utf8) == StringToAnsi(Utf8ToString(utf8)));
  }
}

// The UTF-8 of a text straight to its Windows-1252 bytes: what the two conversions give one after
// the other, for every kind of sequence, whole or malformed, also where a long text is cut into
// pieces (before ASCII bytes only, after runs of other bytes of every length).
TEST(Utf8ToAnsi, IsTheTwoConversionsInOne) {
  const std::string kinds[] = {"a", "\xC3\xB6", "\xE2\x82\xAC", "\xD0\x96", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82",
                               "\xFF", "\x80", "\xED\xA0\x80", "\xC0\xAF", std::string("\0", 1), "'"};
  for (const auto& k : kinds) {
    for (size_t run : {size_t(1), size_t(2), size_t(7), size_t(20000)}) {
      std::string utf8;
      for (size_t r = 0; r < run; ++r) utf8 += k;
      for (const std::string& text : {utf8, "x" + utf8, utf8 + "y", std::string(16383, 'a') + utf8 + "z" + utf8}) {
        ASSERT_EQ(Utf8ToAnsi(text), StringToAnsi(Utf8ToString(text))) << k << " x " << run;
      }
    }
  }
  EXPECT_EQ(Utf8ToAnsi("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xD0\x96 \xF0\x9F\x98\x80"), "Gr\xF6\xDF" "e \x80 ? ?");
}
