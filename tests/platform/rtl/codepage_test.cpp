#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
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

TEST(Ansi, MapsTheWindows1252HighControls) {
  EXPECT_EQ(AnsiToString("\x80\x84\x9F\xE4\xDF"), u"€„Ÿäß");
  EXPECT_EQ(StringToAnsi(u"€„Ÿäß"), "\x80\x84\x9F\xE4\xDF");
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
