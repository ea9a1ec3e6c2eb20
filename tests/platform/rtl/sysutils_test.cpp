/*
 * Checks string helpers of the runtime layer: quoting for SQL literals, trimming, case mapping,
 * searching, replacing, number conversion with a comma decimal separator and German error
 * messages, and Format placeholders.
 */
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

TEST(SysUtils, QuotedStrDoublesApostrophes) {
  EXPECT_EQ(QuotedStr(u""), u"''");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  // Two apostrophes become four inside, plus the outer pair: six in all.
  EXPECT_EQ(QuotedStr(u"''"), u"''''''");
}

TEST(SysUtils, TrimRemovesBlanksAndControlsOnly) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimRight(u"  x  "), u"  x");
  EXPECT_EQ(TrimLeft(u"  x  "), u"x  ");
  // Trimming removes blanks and control characters; U+00A0 is neither and stays.
  EXPECT_EQ(Trim(u"\u00A0x"), u"\u00A0x");  // no-break space is not trimmed
}

TEST(SysUtils, UpperCaseTouchesAToZOnlyAnsiUpperCaseAllLetters) {
  // UpperCase maps only a to z. ß has no single-character capital, so it stays even under
  // AnsiUpperCase.
  EXPECT_EQ(UpperCase(u"abc äöü ß"), u"ABC äöü ß");
  EXPECT_EQ(AnsiUpperCase(u"abc äöü ß œ š ÿ"), u"ABC ÄÖÜ ß Œ Š Ÿ");
  EXPECT_EQ(AnsiLowerCase(u"ÄÖÜ ABC Ł"), u"äöü abc ł");
}

TEST(SysUtils, PosAndCompare) {
  // Positions are 1-based: "ads.exe" starts at the 4th character of c:\ads.exe. 0 means not found,
  // and an empty pattern also gives 0.
  EXPECT_EQ(Pos(u"ads.exe", u"c:\\ads.exe"), 4);
  EXPECT_EQ(Pos(u"x", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  // Ordinal comparison: 'A' (65) sorts before 'a' (97).
  EXPECT_LT(CompareStr(u"A", u"a"), 0);
  EXPECT_EQ(CompareStr(u"a", u"a"), 0);
}

TEST(SysUtils, StringReplaceFlags) {
  // Matching is case-sensitive by default, so the capital X stays.
  EXPECT_EQ(StringReplace(u"aXbxc", u"x", u"-"), u"aXb-c");
  EXPECT_EQ(StringReplace(u"aXbxc", u"x", u"-", ReplaceFlags::kAllIgnoreCase), u"a-b-c");
  EXPECT_EQ(StringReplace(u"xx", u"x", u"y", ReplaceFlags::kFirst), u"yx");
  EXPECT_EQ(StringReplace(u"abc", u"", u"y"), u"abc");
}

TEST(SysUtils, NumberConversions) {
  EXPECT_EQ(IntToStr(-42), u"-42");
  EXPECT_EQ(StrToInt(u" 17 "), 17);
  // The comma is the decimal separator when reading.
  EXPECT_DOUBLE_EQ(StrToFloat(u"1,5"), 1.5);
  EXPECT_EQ(FloatToStr(1.5), u"1.5");
  EXPECT_EQ(FloatToStr(3), u"3");
  EXPECT_EQ(FloatToStr(0.1), u"0.1");
  // Empty text, trailing letters, a doubled sign and a value beyond int range each throw
  // EConvertError.
  for (const char16_t* bad : {u"", u"12a", u"--1", u"99999999999999999999"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << StringToUtf8(bad);
  }
  try {
    StrToInt(u"x");
    // Reached only if StrToInt did not throw.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x' ist kein gültiger Integerwert");
  }
}

TEST(SysUtils, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(Format(kSFieldNotFound, {String(u"BelegBis")}), u"Das Feld 'BelegBis' wurde nicht gefunden");
  EXPECT_EQ(Format(kSListIndexError, {int64_t(-1)}), u"Listenindex außerhalb des gültigen Bereichs (-1)");
  // %% gives one percent sign; a %d with no argument left stays as written.
  EXPECT_EQ(Format(u"100%% %s %d", {String(u"a")}), u"100% a %d");
}

TEST(SysUtils, QuotedStrKeepsLongTextsWhole) {
  struct Case {
    String text, quoted;
  } cases[] = {
      {u"'a'", u"'''a'''"},
      {u"a''b", u"'a''''b'"},
      {u"\u00e4'\U0001F600", u"'\u00e4''\U0001F600'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedStr(c.text), c.quoted);
  String text, quoted = u"'";
  // 50000 blocks of 4 characters: 200000 characters with 50000 apostrophes to double.
  for (int i = 0; i < 50000; ++i) text += u"ab'\u00e4", quoted += u"ab''\u00e4";
  EXPECT_EQ(QuotedStr(text), quoted + u"'");
  // one or two apostrophes at every position around blocks of eight characters (and characters
  // that share a byte with the apostrophe)
  for (size_t at = 0; at < 20; ++at) {
    String one(20, u'\u2700'), two(20, u'x');
    one[at] = u'\'';
    two[at] = u'\'';
    // 19 is odd, so 19 - at never equals at: two always holds exactly two apostrophes, adjacent
    // when at is 9 or 10.
    two[19 - at] = u'\'';
    // Built by hand: the characters before position at, the doubled apostrophe, the rest, then the
    // closing quote.
    String one_quoted = String(u"'").append(one, 0, at).append(u"''").append(one, at + 1).append(u"'");
    EXPECT_EQ(QuotedStr(one), one_quoted) << at;
    String two_quoted = u"'";
    for (char16_t c : two) two_quoted += c == u'\'' ? String(u"''") : String(1, c);
    EXPECT_EQ(QuotedStr(two), two_quoted + u"'") << at;
  }
  // appended behind what a string holds already
  String statement = u"insert into t Values (";
  // Adds the opening quote, the doubled text and the closing quote after what statement already
  // holds.
  AppendQuotedStr(statement, u"it's");
  EXPECT_EQ(statement, u"insert into t Values ('it''s'");
}
