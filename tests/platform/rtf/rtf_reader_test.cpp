#include "platform/rtf/rtf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtl/codepage.h"

namespace {

std::string PlainOf(std::string_view rtf) {
  const WpDocument doc = ReadRtf(rtf);
  return StringToUtf8(WritePlainText(doc, {0, doc.text.size()}, false));
}

struct Case {
  const char* name;
  std::string_view rtf;
  const char* plain;  // UTF-8
};

class ReaderTest : public testing::TestWithParam<Case> {};

TEST_P(ReaderTest, PlainText) { EXPECT_EQ(PlainOf(GetParam().rtf), GetParam().plain); }

// Whatever the plain text is read without the document, it is the document's.
void ExpectPlainAsTheDocuments(std::string_view rtf) {
  const std::optional<String> plain = ReadPlainAnsiWide(rtf);
  if (!plain) return;
  const WpDocument doc = ReadRtf(rtf);
  EXPECT_TRUE(*plain == WritePlainAnsiWide(doc, {0, doc.text.size()}, false))
      << rtf << "\n" << StringToUtf8(*plain);
}

TEST_P(ReaderTest, PlainTextWithoutTheDocument) { ExpectPlainAsTheDocuments(GetParam().rtf); }

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Syntax, ReaderTest,
    testing::Values(
        Case{"Plain", "{\\rtf1\\ansi Hello, world}", "Hello, world"},
        Case{"SourceLineEndsIgnored", "{\\rtf1 one\r\ntwo\nthree}", "onetwothree"},
        Case{"Escapes", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
        Case{"HexBothCases", "{\\rtf1 \\'E9\\'e9\\'C4\\'e4\\'aF}", "ééÄä¯"},
        Case{"HexOneDigit", "{\\rtf1 a\\'4gb}", "a\x04gb"},
        Case{"HexWithoutDigits", "{\\rtf1 a\\'xyb}", "axyb"},
        Case{"HexCutByTheEnd", "{\\rtf1 a\\'4", "a\x04"},
        Case{"GroupsOpenBeforeAnything", "{\\rtf1 {\\'e9}{{\\b x}}{y{\\\\}{", "éxy\\"},
        Case{"UnknownWordsIgnored", "{\\rtf1 \\foo12 \\bar a}", "a"},
        Case{"WordsDifferAfterEightLetters", "{\\rtf1 a\\ldblquotx b\\rdblquote\\ldblquote}", "ab\u201D\u201C"},
        Case{"BinPayloadSkipped", "{\\rtf1 a{\\bin5 }}}}}b}", "ab"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Structure, ReaderTest,
    testing::Values(
        Case{"Paragraphs", "{\\rtf1 a\\par b\\sect c\\page d}", "a\r\nb\r\nc\r\nd"},
        Case{"TrailingPar", "{\\rtf1 a\\par }", "a\r\n"},
        Case{"LineAndTab", "{\\rtf1 a\\line b\\tab c}", "a\r\nb\tc"},
        Case{"Table",
             "{\\rtf1 \\trowd\\cellx1\\cellx2 \\intbl a\\cell b\\cell\\row"
             "\\trowd\\cellx1\\cellx2 \\intbl c\\cell d\\cell\\row after}",
             "a\tb\r\nc\td\r\nafter"},
        Case{"NestedTable",
             "{\\rtf1 \\intbl x\\cell \\itap2 y\\nestcell z\\nestcell{\\*\\nesttableprops\\nestrow}"
             "\\cell\\row}",
             "x\ty\tz\r\n\r\n"},
        Case{"EmptyCells", "{\\rtf1 \\cell\\cell\\row}", "\t\r\n"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Destinations, ReaderTest,
    testing::Values(
        Case{"Tables",
             "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
             "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}body}",
             "body"},
        Case{"IgnorableUnknown", "{\\rtf1 a{\\*\\unknowndest secret}b}", "ab"},
        Case{"StarInsideGroupIsNoDestination", "{\\rtf1 {\\f0\\*\\cs7 kept}}", "kept"},
        Case{"Picture", "{\\rtf1 a{\\pict\\wmetafile8 0a0b0c}b}", "ab"},
        Case{"Object", "{\\rtf1 a{\\object{\\*\\objdata 0102}{\\result r}}b}", "ab"},
        Case{"FieldResultOnly",
             "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", "link"},
        Case{"NestedFields",
             "{\\rtf1 {\\field{\\*\\fldinst A}{\\fldrslt x{\\field{\\fldinst B}{\\fldrslt 42}}}}}",
             "x42"},
        Case{"Hidden", "{\\rtf1 a\\v secret\\v0 b{\\v more}c\\v x\\plain d}", "abcd"},
        Case{"HeadersFooters", "{\\rtf1 {\\header h}{\\footerr f}body}", "body"},
        Case{"UprPrefersUd", "{\\rtf1 {\\upr{ansi}{\\*\\ud{\\u955?}}}}", "λ"}),
    CaseName);

// A list item's text starts with its bullet or number as the document shows it, then the TAB
// or blank written behind it.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReaderTest,
    testing::Values(
        Case{"Numbers", "{\\rtf1 {\\listtext\\pard\\plain 1.\\tab}First\\par {\\listtext\\pard\\plain 2.\\tab}Second\\par}",
             "1.\tFirst\r\n2.\tSecond\r\n"},
        Case{"BulletsBetweenTabs", "{\\rtf1\\ansi {\\listtext\t\\uc0\\u8226 \t}one\\\n{\\listtext\t\\uc0\\u8226 \t}two}",
             "\u2022\tone\r\n\u2022\ttwo"},
        Case{"OlderBulletInSymbol", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\pntext\\f1\\'b7\\tab}Item}",
             "\u2022\tItem"},
        Case{"BlankSeparator", "{\\rtf1 {\\listtext   a) }Item}", "a) Item"},
        Case{"NoSeparator", "{\\rtf1 {\\pntext (i)}Item}", "(i)Item"},
        Case{"BlanksOnly", "{\\rtf1 a{\\listtext \\tab }b}", "ab"},
        Case{"HiddenOrSkipped", "{\\rtf1 {\\*\\x{\\listtext 1.\\tab}}{\\listtext\\v 2.\\tab}Item}", "Item"},
        Case{"InACell", "{\\rtf1 \\intbl{\\listtext  1.\\tab}a\\cell{\\listtext\\tab}b\\cell\\row}", "1.\ta\tb\r\n"},
        Case{"InANote", "{\\rtf1 x{\\footnote {\\listtext\\tab -\\tab}n}}", "x\r\n-\tn"}),
    CaseName);

// Notes follow the body, each on its own line behind its mark; automatic marks stay at the anchor.
INSTANTIATE_TEST_SUITE_P(
    Notes, ReaderTest,
    testing::Values(
        Case{"AfterTheBody", "{\\rtf1 a{\\footnote note}b}", "ab\r\nnote"},
        Case{"AutomaticMarks",
             "{\\rtf1\\ansi\\aftnnrlc Alpha{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} First "
             "note.} beta{\\super\\chftn}{\\footnote\\pard{\\super\\chftn }Second\\par note\\par}."
             "\\par Gamma{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} End note.}\\par}",
             "Alpha1 beta2.\r\nGammai\r\n1 First note.\r\n2 Second\r\nnote\r\ni End note."},
        Case{"MarkNotRepeatedInNote", "{\\rtf1 x{\\super\\chftn}{\\footnote Plain note} y}",
             "x1 y\r\n1 Plain note"},
        Case{"TextBetweenAnchorAndNote", "{\\rtf1 a{\\chftn}b{\\footnote n}c\\par}",
             "a1bc\r\n1 n"},
        Case{"CustomMark", "{\\rtf1 See{\\super *}{\\footnote {\\super *} Custom.} here.}",
             "See* here.\r\n* Custom."},
        Case{"EmptyNote", "{\\rtf1 a{\\chftn}{\\footnote \\par}b}", "a1b"},
        Case{"LetterNumbering", "{\\rtf1\\ftnnalc A{\\chftn}{\\footnote x} B{\\chftn}{\\footnote y}}",
             "Aa Bb\r\na x\r\nb y"},
        Case{"UnclosedNote", "{\\rtf1 a{\\footnote n", "a\r\nn"},
        Case{"SkippedNoteText", "{\\rtf1 a{\\footnote {\\*\\x y}{\\v z}n}b}", "ab\r\nn"}),
    CaseName);

TEST(ReaderNotes, RomanNumbers) {
  std::string rtf = "{\\rtf1\\ftnnruc ";
  for (int i = 0; i < 14; ++i) rtf += "{\\chftn}{\\footnote n}";
  rtf += "}";
  EXPECT_EQ(PlainOf(rtf),
            "IIIIIIIVVVIVIIVIIIIXXXIXIIXIIIXIV\r\nI n\r\nII n\r\nIII n\r\nIV n\r\nV n\r\nVI n\r\n"
            "VII n\r\nVIII n\r\nIX n\r\nX n\r\nXI n\r\nXII n\r\nXIII n\r\nXIV n");
}

TEST(ReaderNotes, TableCellsInNotesStayCells) {
  const WpDocument doc = ReadRtf(
      "{\\rtf1 \\intbl a\\cell b\\cell\\row x{\\footnote \\intbl c\\cell d\\cell\\row}{\\footnote "
      "e\\tab f}}");
  EXPECT_EQ(StringToUtf8(WritePlainText(doc, {0, doc.text.size()}, true)),
            "a\r\nb\r\nx\r\nc\r\nd\r\ne\tf");
}

INSTANTIATE_TEST_SUITE_P(
    Characters, ReaderTest,
    testing::Values(
        Case{"Specials",
             "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
             "—–•‘’“”"},
        Case{"Spaces", "{\\rtf1 a\\~b\\emspace c\\enspace d\\qmspace e}", "a\u00A0b\u2003c\u2002d\u2005e"},
        Case{"Hyphens", "{\\rtf1 soft\\-hyphen non\\_breaking}", "soft\u00ADhyphen non\u2011breaking"},
        Case{"Ansi", "{\\rtf1\\ansi caf\\'e9 \\'80}", "café €"},
        Case{"AnsiCpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При"},
        // A font of charset 0 (ANSI) takes the document's code page, not always Windows-1252.
        Case{"AnsiCpgOfACharset0Font",
             "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 \\'cf\\'f0\\'e8}",
             "При"},
        Case{"AnsiCpgOfACharset0FontGreek",
             "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f1\\fcharset0 Times;}}{\\f1 \\'e1\\'e2}}", "αβ"},
        Case{"FontCharsets",
             "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 B;}{\\f2\\fcharset161 "
             "C;}{\\f3\\fcharset162 D;}{\\f4\\fcharset186 E;}{\\f5\\fcharset204 F;}}"
             "\\f0\\'e9\\f1\\'b9\\f2\\'e1\\f3\\'fe\\f4\\'e0\\f5\\'e0}",
             "éąαşąа"},
        Case{"FontCpg", "{\\rtf1{\\fonttbl{\\f0\\cpg850 X;}}\\f0\\'82}", "é"},
        Case{"OemPages", "{\\rtf1\\pc \\'82{\\fonttbl{\\f1\\fcharset255 Y;}}\\f1\\'82}", "éé"},
        Case{"CharsetScopedToGroup",
             "{\\rtf1{\\fonttbl{\\f1\\fcharset204 R;}}{\\f1\\'e0}\\'e0}", "аà"},
        Case{"ShiftJis", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS;}}\\f1\\'82\\'b1\\'82\\'f1}", "こん"},
        Case{"Gbk", "{\\rtf1\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}", "你好"},
        Case{"Big5", "{\\rtf1{\\fonttbl{\\f1\\fcharset136 M;}}\\f1\\'a7\\'41}", "你"},
        Case{"Korean", "{\\rtf1{\\fonttbl{\\f1\\fcharset129 M;}}\\f1\\'be\\'c8}", "안"},
        Case{"RawDoubleByte", "{\\rtf1\\ansicpg932 \x82\xa0}", "あ"},
        Case{"DanglingLeadByte", "{\\rtf1\\ansicpg932 \\'82\\par x}", "\uFFFD\r\nx"},
        Case{"Utf8Page", "{\\rtf1\\ansicpg65001 \\'e2\\'82\\'ac}", "€"},
        Case{"SymbolFont",
             "{\\rtf1{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\f3 \\'61\\'b7\\u-3913?}}", "α••"},
        Case{"OtherSymbolFont", "{\\rtf1{\\fonttbl{\\f4\\fcharset2 Wingdings;}}{\\f4 \\'a7}}",
             "\uF0A7"},
        Case{"OldStyleFontTable",
             "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\fcharset204 T;}\\f1\\'e0}", "а"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Unicode, ReaderTest,
    testing::Values(
        Case{"SkipsOneByDefault", "{\\rtf1 \\u955?x}", "λx"},
        Case{"NegativeValue", "{\\rtf1 \\u-4064?}", "\uF020"},
        Case{"UcZero", "{\\rtf1\\uc0 \\u955 x}", "λx"},
        Case{"UcTwoSkipsHexAndText", "{\\rtf1\\uc2 \\u955\\'e9\\'e9x\\u955 abx}", "λxλx"},
        Case{"UcScopedToGroup", "{\\rtf1 {\\uc2 \\u955 ab}\\u955 ab}", "λλb"},
        Case{"SkipCountsControlWords", "{\\rtf1 \\u8212\\emdash x}", "—x"},
        Case{"SkipEndsAtGroup", "{\\rtf1\\uc3 \\u955{a}b}", "λab"},
        Case{"SurrogatePair", "{\\rtf1 \\u-10240?\\u-8398?}", "𐌲"},
        Case{"UnpairedSurrogates", "{\\rtf1 a\\u-10187?b\\u-8384?c\\u-8384?\\u-10187?}", "a�b�c��"},
        Case{"OutOfRange", "{\\rtf1 \\u99999999?}", "\uFFFD"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Malformed, ReaderTest,
    testing::Values(
        Case{"Empty", "", ""},
        Case{"NotRtf", "foobar", "foobar"},
        Case{"TooManyCloses", "{\\rtf1 a}}}b}", "ab"},
        Case{"TooFewCloses", "{\\rtf1 {\\b a{\\i b", "ab"},
        Case{"TruncatedInDestination", "{\\rtf1 a{\\fonttbl{\\f0 Ari", "a"},
        Case{"TruncatedEscape", "{\\rtf1 a\\'", "a"},
        Case{"TruncatedUnicode", "{\\rtf1 a\\u", "a"},
        Case{"HugeUc", "{\\rtf1\\uc2147483647 \\u955 abc}d", "λd"},
        Case{"HugeFontNumbers", "{\\rtf1{\\fonttbl{\\f2147483647\\fcharset204 X;}}"
                                "\\f2147483647\\'e0\\f-5\\'e0}", "аà"},
        Case{"UnknownCodePage", "{\\rtf1\\ansicpg99999 \\'e9}", "é"}),
    CaseName);

TEST(ReaderLimits, DeepNestingKeepsText) {
  const std::size_t depth = kRtfMaxDepth * 3;
  const std::string rtf =
      "{\\rtf1 a" + std::string(depth, '{') + "b" + std::string(depth, '}') + "c\\v}d";
  EXPECT_EQ(PlainOf(rtf), "abcd");
}

TEST(ReaderLimits, StateBeyondDepthLimitStaysInside) {
  // groups past the limit share one state; closing them must still restore the tracked ones
  const std::size_t depth = kRtfMaxDepth + 10;
  const std::string rtf = "{\\rtf1 " + std::string(depth, '{') + "\\v x" +
                          std::string(depth, '}') + "y}";
  EXPECT_EQ(PlainOf(rtf), "y");
}

TEST(ReaderAppend, AppendsAfterExistingText) {
  WpDocument doc;
  AppendRtf("{\\rtf1 a\\cell b\\row}", doc);
  AppendRtf("{\\rtf1 c\\cell d\\row}", doc);
  EXPECT_EQ(StringToUtf8(WritePlainText(doc, {0, doc.text.size()}, false)), "a\tb\r\nc\td\r\n");
  EXPECT_EQ(StringToUtf8(WritePlainText(doc, {0, doc.text.size()}, true)),
            "a\r\nb\r\nc\r\nd\r\n");
}

// The reader remembers each font's decoder; a font defined, or a code page set, after text was
// read must still count from there on. \'b9 is "¹" in Windows-1252, "ą" in 1250, "№" in 1251.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ReaderTest,
    testing::Values(
        Case{"FontDefinedAfterUse",
             "{\\rtf1\\ansi\\f1 \\'b9{\\fonttbl{\\f1\\fcharset238 CE;}}\\f1 \\'b9}", "¹ą"},
        Case{"CodePageSetAfterUse", "{\\rtf1\\'b9\\ansicpg1250\\'b9{\\'b9}}", "¹ąą"},
        Case{"FontsSwitchInGroups",
             "{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 B;}{\\f2\\fcharset204 C;}}"
             "\\f0\\'b9{\\f1\\'b9}\\'b9{\\f2\\'b9{\\f1\\'b9}\\'b9}\\'b9\\plain\\'b9\\f2\\'b9}",
             "¹ą¹№ą№¹¹№"},
        Case{"ManyFonts",
             "{\\rtf1{\\fonttbl{\\f62\\fcharset238 B;}{\\f63\\fcharset204 C;}{\\f64\\fcharset238 D;}"
             "{\\f1000\\fcharset204 E;}}\\f62\\'b9\\f63\\'b9\\f64\\'b9\\f1000\\'b9\\f62\\'b9\\f5\\'b9}",
             "ą№ą№ą¹"}),
    CaseName);

// Long texts compare by their first difference, which the failure shows with what surrounds it.
testing::AssertionResult SameText(const String& actual, const String& expected) {
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (diff.first == actual.end() && diff.second == expected.end()) return testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(diff.first - actual.begin());
  const std::size_t from = at < 20 ? 0 : at - 20;
  return testing::AssertionFailure()
         << "first difference at " << at << " of " << actual.size() << " / " << expected.size()
         << ": \"" << StringToUtf8(actual.substr(from, 40)) << "\" instead of \""
         << StringToUtf8(expected.substr(from, 40)) << "\"";
}

// A document far longer than the reader's output steps, with table rows (a cell end taken back
// by \row) and a note whose mark goes back into the text already written.
TEST(ReaderLong, TextCellsAndNotesAcrossManySteps) {
  constexpr int kRows = 20000;
  std::string rtf = "{\\rtf1\\ansi ";
  String text;     // the document's text, built alongside
  String as_rows;  // the same, cells as paragraphs
  for (int i = 0; i < kRows; ++i) {
    rtf += "ab{\\i cd}\\'e9\\cell ef\\row gh\\cell\\row ";
    text += u"abcd\u00e9\tef\rgh\r";
    as_rows += u"abcd\u00e9\r\nef\r\ngh\r\n";
    if (i == kRows / 2) {
      rtf += "x{\\super\\chftn}{\\footnote{\\super\\chftn} Note text.}y";
      text += u"x1y";
      as_rows += u"x1y";
    }
  }
  rtf += "z}";
  text += u"z\r1 Note text.";
  as_rows += u"z\r\n1 Note text.";
  String plain;
  for (const char16_t c : text) plain += c == u'\r' ? String(u"\r\n") : String(1, c);

  const WpDocument doc = ReadRtf(rtf);
  EXPECT_TRUE(SameText(doc.text, text));
  EXPECT_EQ(doc.cell_ends.size(), static_cast<std::size_t>(kRows));
  EXPECT_TRUE(SameText(WritePlainText(doc, {0, doc.text.size()}, false), plain));
  EXPECT_TRUE(SameText(WritePlainText(doc, {0, doc.text.size()}, true), as_rows));

  // the same read from a String holding the RTF
  WpDocument wide;
  AppendRtf(std::u16string_view(AnsiToString(rtf)), wide);
  EXPECT_TRUE(SameText(wide.text, text));
  EXPECT_TRUE(wide.cell_ends == doc.cell_ends);
}

// Text runs far longer than the reader's output steps, read from bytes and from a String; the
// String's characters beyond ASCII stand for their Windows-1252 bytes.
TEST(ReaderLong, LongTextRuns) {
  std::string run;
  String expected;
  for (int i = 0; i < 100000; ++i) {
    const char c = i % 1000 == 999 ? '\xe9' : static_cast<char>('a' + i % 26);
    run += c;
    expected += c == '\xe9' ? u'\u00e9' : static_cast<char16_t>(c);
  }
  const std::string rtf = "{\\rtf1\\ansi " + run + "\\par " + run + "}";
  expected = expected + u"\r" + expected;
  EXPECT_TRUE(SameText(ReadRtf(rtf).text, expected));
  WpDocument wide;
  AppendRtf(std::u16string_view(AnsiToString(rtf)), wide);
  EXPECT_TRUE(SameText(wide.text, expected));
}

// Text runs of every length, ended by each kind of token or by the input's end, with characters
// beyond ASCII at every place, read from bytes and from a String. The reader copies runs in blocks
// of sixteen and only where a decoder keeps ASCII as it is.
TEST(ReaderRuns, EveryLengthEndedByEveryToken) {
  struct End {
    const char* rtf;
    const char16_t* text;
  } ends[] = {{"\\par x", u"\rx"}, {"{x}", u"x"}, {"}x", u"x"}, {"\r\nx", u"x"},
              {"\\'e9x", u"\u00e9x"}, {"\\tab x", u"\tx"}, {"", u""}};
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t special = 0; special <= length; ++special) {  // length: none
      for (const End& end : ends) {
        std::string run;
        String text;
        for (std::size_t i = 0; i < length; ++i) {
          const bool high = i == special;
          run += high ? '\x80' : static_cast<char>('a' + i % 26);  // the euro sign in 1252
          text += high ? u'\u20ac' : static_cast<char16_t>('a' + i % 26);
        }
        const std::string rtf = "{\\rtf1\\ansi " + run + end.rtf;
        text += end.text;
        SCOPED_TRACE(rtf);
        EXPECT_TRUE(ReadRtf(rtf).text == text);
        ExpectPlainAsTheDocuments(rtf);
        WpDocument wide;
        AppendRtf(std::u16string_view(AnsiToString(rtf)), wide);
        EXPECT_TRUE(wide.text == text);
        // the same run in a font whose code page does not keep ASCII, and hidden
        EXPECT_TRUE(ReadRtf("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 " + run + "}").text.size() == length);
        EXPECT_TRUE(ReadRtf("{\\rtf1 {\\v " + run + "}y}").text == u"y");
      }
    }
  }
}

// Characters a \u's fallback skips may span runs, CR LF and escapes.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, ReaderTest,
    testing::Values(Case{"SkipAcrossRuns", "{\\rtf1\\uc3\\u955 ab\r\ncd}", "λd"},
                    Case{"SkipStopsAtAGroup", "{\\rtf1\\uc3\\u955 a{b}c}", "λbc"},
                    Case{"SkipCountsEscapes", "{\\rtf1\\uc2\\u955 \\'e9bcd}", "λcd"},
                    Case{"SkipWholeLongRun", "{\\rtf1\\uc20\\u955 abcdefghijklmnopqrstuvwxyz}",
                         "λuvwxyz"}),
    CaseName);

// The plain text is read without building the document where each character stands alone in it;
// where the document is needed (notes, marks that compose, surrogates, multi-byte pages) there is
// none, and the document's own writer answers.
TEST(ReaderPlain, ReadWithoutTheDocumentOrNotAtAll) {
  struct PlainCase {
    const char* rtf;
    const char16_t* plain;  // nullptr: the document is needed
  } cases[] = {
      {"{\\rtf1\\ansi a\\par b\\line c\\tab d}", u"a\r\nb\r\nc\td"},
      {"{\\rtf1 \\'0d\\'0a\\u13?\\u10?x}", u"\r\n\r\n\r\n\r\nx"},  // CR and LF as text end lines too
      {"{\\rtf1 \\intbl a\\cell b\\cell\\row c}", u"a\tb\r\nc"},
      {"{\\rtf1 \\cell\\cell\\row}", u"\t\r\n"},
      {"{\\rtf1 caf\\'e9 \\'80\\'81 \\u955?\\u8364?\\_\\emdash\\emspace\\~}", u"caf\u00e9 \u20ac\u0081 ?\u20ac-\u2014 \u00a0"},
      {"{\\rtf1{\\fonttbl{\\f1\\fcharset238 CE;}{\\f2\\fcharset2 Symbol;}{\\f3\\fcharset204 Cyr;}}"
       "\\f1 \\'b9\\'e9\\f2 a\\'b3\\f3 \\'c0\\'e0 x}",
       u"?\u00e9???? x"},  // ą é, α ≥, А а: what Windows-1252 lacks is '?'
      // raw bytes of a page, in blocks of sixteen and after them
      {"{\\rtf1\\ansicpg1250 abcdefghijklmnop\xb9qrstuvwxyz\xe9\x80 \xb9\xe9}",
       u"abcdefghijklmnop?qrstuvwxyz\u00e9\u20ac ?\u00e9"},
      {"{\\rtf1\\ansicpg1250 \xb9}", u"?"},
      {"{\\rtf1 x{\\chftn}y}", u"xy"},  // a mark with no note after it
      {"{\\rtf1 a{\\footnote n}b}", nullptr},
      {"{\\rtf1 o\\u770?k}", nullptr},
      {"{\\rtf1 \\u-10179?\\u-8704?}", nullptr},
      {"{\\rtf1 \\u-8704?}", nullptr},
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'82\\'a0}", nullptr},
      {"{\\rtf1\\ansicpg1258 a\\'cc}", nullptr},  // the Vietnamese page has combining marks
      {"{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}} ascii only}", u" ascii only"},  // never used
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.rtf);
    const std::optional<String> plain = ReadPlainAnsiWide(c.rtf);
    ASSERT_EQ(plain.has_value(), c.plain != nullptr);
    if (c.plain) {
      EXPECT_TRUE(*plain == c.plain) << StringToUtf8(*plain);
    }
    ExpectPlainAsTheDocuments(c.rtf);
  }
  // a failed reading leaves nothing behind for the next
  EXPECT_FALSE(ReadPlainAnsiWide("{\\rtf1 a{\\footnote n}b}"));
  EXPECT_TRUE(ReadPlainAnsiWide("{\\rtf1 a\\par}") == u"a\r\n");
}

}  // namespace
