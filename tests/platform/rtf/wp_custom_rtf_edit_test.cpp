#include "platform/rtf/wp_custom_rtf_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_error.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtl/codepage.h"

namespace {

// How the conversion routines drive the document, RTF to plain text: as bytes, and as the String
// they take, whose characters must be those bytes widened.
std::string TextOfRtf(std::string_view rtf) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(AnsiToString(rtf), u"RTF-novariables", false);
  edit->CheckHasBody();
  const std::string ansi = edit->AsANSIString(u"ANSI", false, false);
  auto wide = TWPCustomRtfEdit::CreateDynamic();
  wide->LoadFromString(AnsiToString(rtf), u"RTF-novariables", false);
  wide->CheckHasBody();
  EXPECT_TRUE(wide->AsANSIWideString(u"ANSI", false, false) == AnsiToString(ansi)) << rtf;
  return ansi;
}

// ... and plain text to RTF.
std::string RtfOfText(const String& text, const String& font, float size, TColor color,
                      bool bold) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->CheckHasBody();
  edit->Clear();
  edit->SetText(text);
  edit->SetSelStart(0);
  edit->SetSelLength(static_cast<std::int32_t>(text.size()));
  edit->SelectedTextAttr().SetFontName(font);
  edit->SelectedTextAttr().SetFontSize(size);
  edit->SelectedTextAttr().SetColor(color);
  if (bold) edit->SelectedTextAttr().SetFontStyle(TFontStyle::fsBold);
  return edit->AsANSIString(u"RTF-novariables", false, false);
}

TEST(RtfEditPlainText, CrLfLineEndsAndAnsiBytes) {
  EXPECT_EQ(TextOfRtf("{\\rtf1\\ansi Zeile 1\\par Zeile 2\\line Gr\\'fc\\'dfe \\u8364?}"),
            "Zeile 1\r\nZeile 2\r\nGr\xfc\xdf" "e \x80");
}

TEST(RtfEditPlainText, CharactersOutsideAnsiAreSubstituted) {
  // one '?' per character (a surrogate pair is one); RTF's own hyphen and spaces degrade
  EXPECT_EQ(TextOfRtf("{\\rtf1 \\u955?\\u-10240?\\u-8398?x\\_\\emspace\\enspace\\qmspace\\~}"),
            "??x-   \xa0");
}

TEST(RtfEditPlainText, CombiningAccentsComposeBeforeNarrowing) {
  EXPECT_EQ(TextOfRtf("{\\rtf1\\ansi\\uc1 bro\\u770?nquios, No\\u769?dulo, ae\\u769?reos}"),
            "br\xf4nquios, N\xf3" "dulo, a\xe9reos");
}

// Narrowing composes a letter and a combining mark the way Unicode NFC does, where the code page
// holds the composed letter; the rest becomes '?', one per character.
struct ComposeCase {
  const char* name;
  std::u16string_view text;
  std::string_view ansi;
};

class RtfEditCompose : public testing::TestWithParam<ComposeCase> {};

TEST_P(RtfEditCompose, PlainTextAndDocument) {
  const ComposeCase& c = GetParam();
  EXPECT_EQ(PlainTextToAnsi(c.text), c.ansi);
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(String(c.text));
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), c.ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfEditCompose,
    testing::Values(
        ComposeCase{"Circumflex", u"o\u0302", "\xf4"},
        ComposeCase{"CaronUpper", u"S\u030C", "\x8a"},
        ComposeCase{"CaronLower", u"z\u030C", "\x9e"},
        ComposeCase{"DiaeresisY", u"Y\u0308y\u0308", "\x9f\xff"},
        ComposeCase{"Cedilla", u"c\u0327", "\xe7"},
        ComposeCase{"RingAndTilde", u"A\u030An\u0303", "\xc5\xf1"},
        ComposeCase{"ToneMarkIsAcute", u"e\u0341", "\xe9"},
        ComposeCase{"NoSuchLetter", u"x\u0302q\u0301", "x?q?"},
        ComposeCase{"MarkWithoutLetter", u"\u0302a", "?a"},
        ComposeCase{"MarkAfterTab", u"e\t\u0301", "e\t?"},
        ComposeCase{"LetterBeyondTheCodePage", u"\u0416\u0308", "??"},
        ComposeCase{"SecondAcuteLeftOver", u"e\u0301\u0301", "\xe9?"},
        ComposeCase{"MarkBelowDoesNotBlock", u"e\u0316\u0301", "\xe9?"},
        ComposeCase{"SameClassBlocks", u"e\u0305\u0301", "e??"},
        ComposeCase{"GraphemeJoinerBlocks", u"a\u034F\u0301", "a??"},
        ComposeCase{"Singletons", u"\u212B\u212A\u037E", "\xc5K;"},
        ComposeCase{"ShortRun", u"1234567o\u0302", "1234567\xf4"},
        ComposeCase{"EndOfBlock", u"123456789abcdefe\u0301!", "123456789abcdef\xe9!"},
        ComposeCase{"InsideBlock", u"abcde\u0301fghijklmnopqrs\u00e9tuvwxyz0123456789",
                    "abcd\xe9" "fghijklmnopqrs\xe9tuvwxyz0123456789"},
        ComposeCase{"LatinLetterBeforeMark", u"abcdefghijklmno\u00e9\u0301xyz\u00ff\u0080\u00a0",
                    "abcdefghijklmno\xe9?xyz\xff?\xa0"},
        ComposeCase{"BlockEdges", u"abcdefghijkl\u009F\u00A0\u00FF\u0100\u011Fxyzabcdefghijklmnop\u0081",
                    "abcdefghijkl?\xa0\xff??xyzabcdefghijklmnop\x81"},
        ComposeCase{"AfterSurrogatePair", u"\U0001F600\u0301", "??"}),
    [](const testing::TestParamInfo<ComposeCase>& p) { return std::string(p.param.name); });

// A String holding RTF reads as the bytes it was widened from.
TEST(RtfEditLoad, StringReadsAsItsWindows1252Bytes) {
  const std::string_view cases[] = {
      "{\\rtf1\\ansi caf\xe9 \x80 \x9f}",                            // raw bytes of the page
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \x82\xa0\x83\x41}",  // Shift-JIS
      "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 a\xe0}",            // Symbol font
      "{\\rtf1{\\fonttbl{\\f1\\fcharset238 Times \xc9;}}\\f1 \xb9\\'b9}",      // a font name
      "{\\rtf1 a{\\bin3 \x80}}}b\\u8364\x80" "c}",                         // \\bin, \\u fallback
  };
  for (const std::string_view rtf : cases) {
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    edit->LoadFromString(AnsiToString(rtf), u"RTF-novariables", false);
    EXPECT_TRUE(edit->Document().text == ReadRtf(rtf).text) << rtf;
  }
  // spot checks worked out by hand
  EXPECT_EQ(TextOfRtf("{\\rtf1\\ansi caf\xe9 \x80 \x9f}"), "caf\xe9 \x80 \x9f");
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(AnsiToString("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \x82\xa0\x83\x41}"),
                       u"RTF-novariables", false);
  EXPECT_TRUE(edit->Document().text == u"\u3042\u30A2");
}

TEST(RtfEditLoad, CharactersBeyondTheCodePageStandForQuestionMarks) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  // one '?' per UTF-16 unit; after \\u the first is its fallback
  edit->LoadFromString(u"{\\rtf1 a\u0416\U0001F600b\\u955\u0416c}", u"RTF-novariables", false);
  EXPECT_TRUE(edit->Document().text == u"a???b\u03BBc");
}

// Strings of 7-bit RTF and strings with one character beyond ASCII somewhere read alike: the
// character keeps its meaning wherever it stands (first, inside or at the end of a block of
// sixteen, in the tail), and the ASCII text around it is not lost.
TEST(RtfEditLoad, OneCharacterBeyondAsciiAnywhereKeepsItsMeaning) {
  struct Special {
    char16_t in;
    char16_t out;
  } specials[] = {{u'\u00E9', u'\u00E9'}, {u'\u20AC', u'\u20AC'}, {u'\u0416', u'?'}, {u'\u0100', u'?'},
                  {u'\u00FF', u'\u00FF'}, {u'\u0080', u'?'},  {u'\u8000', u'?'},      {char16_t(0xD83D), u'?'},
                  {u'\uFFFD', u'?'},      {u'\uFF41', u'?'}};
  for (const Special& sp : specials) {
    for (std::size_t before = 0; before <= 41; ++before) {  // the String is 50 long: 3 blocks, a tail
      const String letters_before(before, u'b');
      const String letters_after(41 - before, u'c');
      auto edit = TWPCustomRtfEdit::CreateDynamic();
      edit->LoadFromString(u"{\\rtf1 " + letters_before + sp.in + letters_after + u"}", u"RTF-novariables", false);
      EXPECT_TRUE(edit->Document().text == letters_before + sp.out + letters_after)
          << "U+" << std::hex << int(sp.in) << " after " << std::dec << before;
    }
  }
  // the same texts in 7-bit RTF, escaped, of every length around a block's end
  for (std::size_t n = 0; n <= 40; ++n) {
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    edit->LoadFromString(u"{\\rtf1 " + String(n, u'x') + u"\\'e4\\u8364?}", u"RTF-novariables", false);
    EXPECT_TRUE(edit->Document().text == String(n, u'x') + u"\u00E4\u20AC") << n;
  }
}

// The edges of Latin-1 in a String: U+00A0..U+00FF are their own bytes, U+0081 is a byte of the
// code page too, U+0080, U+009F and U+0100 are none.
TEST(RtfEditLoad, LatinOneEdgesOfAString) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(u"{\\rtf1 \u00A0\u00FF\u0100\u009F\u0080\u0081x}", u"RTF-novariables", false);
  EXPECT_TRUE(edit->Document().text == u"\u00A0\u00FF???\u0081x");
}

// Characters of other scripts narrow to '?', except the signs whose canonical form the code page
// holds; the edges of the range taken as a whole, and what lies beyond it.
TEST(RtfEditCompose, OtherScriptsAndTheirSigns) {
  const struct {
    char16_t in;
    char out;
  } cases[] = {{u'\u02FF', '?'}, {u'\u02DC', '\x98'}, {u'\u0300', '?'}, {u'\u037D', '?'},
               {u'\u037E', ';'}, {u'\u037F', '?'},    {u'\u0386', '?'}, {u'\u0387', '\xb7'},
               {u'\u0388', '?'}, {u'\u03BB', '?'},    {u'\u0416', '?'}, {u'\u1FEE', '?'},
               {u'\u1FEF', '`'}, {u'\u1FFD', '\xb4'}, {u'\u2011', '-'}, {u'\u2013', '\x96'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in));
    EXPECT_EQ(PlainTextToAnsi(std::u16string(1, c.in)), std::string(1, c.out));
    EXPECT_EQ(PlainTextToAnsi(std::u16string{u'x', c.in, u'y'}), (std::string{'x', c.out, 'y'}));
  }
}

TEST(RtfEditPlainText, NotRtfIsReadAnyway) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  EXPECT_FALSE(edit->LoadFromString(u"plain", u"RTF-novariables", false));
  EXPECT_TRUE(edit->LoadFromString(u"{\\rtf1 x}", u"RTF-novariables", false));
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "plainx");
}

TEST(RtfEditPlainText, LoadWithAndWithoutClear) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(u"{\\rtf1 a}", u"RTF-novariables", false);
  edit->LoadFromString(u"{\\rtf1 b}", u"RTF-novariables", false);
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "ab");
  edit->LoadFromString(u"{\\rtf1 c}", u"RTF-novariables", true);
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "c");
  edit->Clear();
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "");
}

// A String loaded into an empty document is read when first needed, and the plain text of the
// whole document without it; bytes, the caller's, are read at once. Whatever comes after must find
// the document as a load would have left it.
TEST(RtfEditLoad, ReadWhenFirstNeeded) {
  const std::string_view rtf = "{\\rtf1 ab\\par c\\cell d\\cell\\row}";
  const WpDocument doc = ReadRtf(rtf);
  const String plain = u"ab\r\nc\td\r\n";
  for (const bool from_bytes : {false, true}) {
    SCOPED_TRACE(from_bytes);
    const auto load = [&](TWPCustomRtfEdit& edit, std::string_view text, bool with_clear) {
      if (from_bytes) edit.LoadFromBytes(text, u"RTF", with_clear);
      else edit.LoadFromString(AnsiToString(text), u"RTF", with_clear);
    };
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    load(*edit, rtf, false);
    EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, false) == plain);
    EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, false) == plain);  // again
    EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, true) == u"ab\r\nc\r\nd\r\n");
    EXPECT_TRUE(edit->Document().text == doc.text);
    EXPECT_EQ(edit->Document().cell_ends, doc.cell_ends);
    // a second load goes after the first, read or not
    load(*edit, "{\\rtf1 e}", false);
    EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, false) == plain + u"e");
    auto twice = TWPCustomRtfEdit::CreateDynamic();
    load(*twice, rtf, false);
    load(*twice, "{\\rtf1 e}", false);
    EXPECT_TRUE(twice->AsANSIWideString(u"ANSI", false, false) == plain + u"e");
    // after an empty one, or one cleared, the next is the whole document
    auto cleared = TWPCustomRtfEdit::CreateDynamic();
    load(*cleared, "{\\rtf1}", false);
    load(*cleared, rtf, false);
    EXPECT_TRUE(cleared->AsANSIWideString(u"ANSI", false, false) == plain);
    load(*cleared, "{\\rtf1 e}", true);
    EXPECT_TRUE(cleared->AsANSIWideString(u"ANSI", false, false) == u"e");
    cleared->Clear();
    EXPECT_TRUE(cleared->AsANSIWideString(u"ANSI", false, false).empty());
    EXPECT_TRUE(cleared->Document().text.empty());
    // the selection and its attributes apply to the text loaded
    auto styled = TWPCustomRtfEdit::CreateDynamic();
    load(*styled, rtf, false);
    styled->SetSelStart(1);
    styled->SetSelLength(100);
    EXPECT_EQ(styled->Selection().end, doc.text.size());
    styled->SelectedTextAttr().SetFontStyle(TFontStyle::fsBold);
    const auto runs = styled->Document().RunsIn({0, doc.text.size()});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first.begin, 1u);
    EXPECT_EQ(runs[1].first.end, doc.text.size());
    EXPECT_EQ(runs[1].second.style, TFontStyle::fsBold);
    EXPECT_TRUE(styled->AsANSIWideString(u"ANSI", true, false) == plain.substr(1));
    EXPECT_TRUE(ReadRtf(styled->AsANSIString(u"RTF", false, false)).text == doc.text);
    // a document the plain text cannot be read without
    auto noted = TWPCustomRtfEdit::CreateDynamic();
    load(*noted, "{\\rtf1 a{\\footnote n}b}", false);
    EXPECT_TRUE(noted->AsANSIWideString(u"ANSI", false, false) == u"ab\r\nn");
    EXPECT_TRUE(noted->AsANSIWideString(u"ANSI", false, false) == u"ab\r\nn");
  }
}

TEST(RtfEditPlainText, CellsAsParagraphs) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(u"{\\rtf1 a\\tab b\\cell c\\cell\\row}", u"RTF", false);
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "a\tb\tc\r\n");
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, true), "a\tb\r\nc\r\n");
}

TEST(RtfEditFormats, UnknownFormatNamesFail) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  EXPECT_THROW(edit->AsANSIString(u"HTML", false, false), ERtfError);
  EXPECT_THROW(edit->AsANSIString(u"RTFX", false, false), ERtfError);
  EXPECT_THROW(edit->LoadFromString(u"x", u"ANSI", false), ERtfError);
  EXPECT_THROW(edit->LoadFromString(u"{\\rtf1 x}", u"", false), ERtfError);
  EXPECT_NO_THROW(edit->AsANSIString(u"ansi", false, false));
  EXPECT_NO_THROW(edit->AsANSIString(u"RTF", false, false));
}

TEST(RtfEditText, LineEndsBecomeParagraphs) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(u"a\rb\nc\r\nd\n\re");
  EXPECT_EQ(edit->AsANSIString(u"ANSI", false, false), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  // CR LF, CR and LF each end one paragraph wherever they stand (the document's mark is CR).
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"", u""},           {u"\r", u"\r"},           {u"\n", u"\r"},       {u"\r\n", u"\r"},
      {u"\n\r", u"\r\r"},   {u"\r\r\n\n", u"\r\r\r"}, {u"x\r\n", u"x\r"},   {u"\r\nx", u"\rx"},
      {u"ab\r\n\r\ncd", u"ab\r\rcd"}, {u"\tx\u20ac\n", u"\tx\u20ac\r"},
  };
  for (const auto& [text, want] : cases) {
    edit->SetText(String(text));
    EXPECT_EQ(StringToUtf8(edit->Document().text), StringToUtf8(want)) << StringToUtf8(text);
  }
}

TEST(RtfEditConvert, OneFontSizeColourOverTheText) {
  const std::string rtf = RtfOfText(u"  Zeile 1\r\nZeile 2  ", u"Tahoma", 10, 0, false);
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\plain\\f0\\fs20\\cf1   Zeile 1\\par\r\nZeile 2  }"), std::string::npos)
      << rtf;
  EXPECT_EQ(rtf.find("\\cf1\\b"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("Times"), std::string::npos) << rtf;
  EXPECT_NE(RtfOfText(u"x", u"Tahoma", 10, 0, true).find("\\cf1\\b x}"), std::string::npos);
}

TEST(RtfEditConvert, RtfReadsBackToTheText) {
  const std::string rtf = RtfOfText(u"Grüße €\r\n\u03bb", u"Tahoma", 10, 0, true);
  EXPECT_EQ(TextOfRtf(rtf), "Gr\xfc\xdf" "e \x80\r\n?");
}

struct SizeCase {
  float size;
  const char* fs;
};

class RtfEditFontSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RtfEditFontSize, HalfPoints) {
  const std::string rtf = RtfOfText(u"x", u"Arial", GetParam().size, 0, false);
  EXPECT_NE(rtf.find(std::string("\\fs") + GetParam().fs + "\\"), std::string::npos) << rtf;
}

INSTANTIATE_TEST_SUITE_P(
    All, RtfEditFontSize,
    testing::Values(SizeCase{10, "20"}, SizeCase{10.5f, "21"}, SizeCase{10.3f, "21"},
                    SizeCase{-8, "16"}, SizeCase{0, "1"}, SizeCase{1e9f, "3276"},
                    SizeCase{std::numeric_limits<float>::quiet_NaN(), "24"}));

TEST(RtfEditSelection, AttributesApplyToTheSelectionOnly) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(u"abcdef");
  edit->SetSelStart(4);
  edit->SetSelLength(-2);  // backwards: c and d
  edit->SelectedTextAttr().SetFontStyle(TFontStyle::fsBold | TFontStyle::fsItalic);
  edit->SetSelStart(3);
  edit->SetSelLength(100);  // clipped at the end: d, e, f
  edit->SelectedTextAttr().SetColor(0x0000FF);
  const auto runs = edit->Document().RunsIn({0, 6});
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].first.end, 2u);
  EXPECT_EQ(runs[1].first.end, 3u);
  EXPECT_TRUE(runs[1].second.style.Contains(TFontStyle::fsItalic));
  EXPECT_EQ(runs[1].second.color, 0);
  EXPECT_EQ(runs[2].first.end, 4u);
  EXPECT_TRUE(runs[2].second.style.Contains(TFontStyle::fsBold));
  EXPECT_EQ(runs[2].second.color, 0x0000FF);
  EXPECT_EQ(runs[3].second.style, TFontStyles{});
  EXPECT_EQ(runs[3].second.color, 0x0000FF);

  const std::string rtf = edit->AsANSIString(u"RTF", false, false);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cf1\\b\\i c\\plain"), std::string::npos) << rtf;
  EXPECT_EQ(edit->AsANSIString(u"ANSI", true, false), "def");
  EXPECT_EQ(edit->AsANSIString(u"RTF", true, false).find("abc"), std::string::npos);
}

TEST(RtfEditSelection, EmptySelectionChangesNothing) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(u"abc");
  edit->SetSelStart(1);
  edit->SetSelLength(0);
  edit->SelectedTextAttr().SetFontName(u"Other");
  EXPECT_EQ(edit->AsANSIString(u"RTF", false, false).find("Other"), std::string::npos);
}


// The String the long-text routines take is the old bytes widened back, character for character.
std::string FirstDifference(const String& got, const String& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  return "first difference at " + std::to_string(i) + " of " + std::to_string(got.size()) + "/" +
         std::to_string(want.size()) + ": " +
         (i < got.size() ? std::to_string(int(got[i])) : "end") + " instead of " +
         (i < want.size() ? std::to_string(int(want[i])) : "end");
}

void ExpectWideMatchesBytes(TWPCustomRtfEdit& edit) {
  for (const bool only_selection : {false, true}) {
    for (const bool cells : {false, true}) {
      EXPECT_EQ(FirstDifference(edit.AsANSIWideString(u"ANSI", only_selection, cells),
                                AnsiToString(edit.AsANSIString(u"ANSI", only_selection, cells))),
                "")
          << only_selection << cells;
    }
  }
}

struct WideCase {
  const char* name;
  String text;      // set as the Text property
  String expected;  // worked out by hand; empty: only compared with the bytes widened
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class RtfEditWide : public testing::TestWithParam<WideCase> {};

TEST_P(RtfEditWide, SameAsTheBytesWidened) {
  const WideCase& c = GetParam();
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(c.text);
  edit->SetSelStart(1);
  edit->SetSelLength(static_cast<std::int32_t>(c.text.size()) - 2);
  ExpectWideMatchesBytes(*edit);
  if (!c.expected.empty()) {
    EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, false) == c.expected);
  }
}

String Repeated(std::u16string_view piece, std::size_t times) {
  String s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// plain runs of every length up to 40 each ended by a composing pair, long enough to cross the
// writer's buffer many times
String RunsEndedByMarks() {
  String s;
  for (int round = 0; round < 20; ++round)
    for (std::size_t k = 0; k <= 40; ++k) s += String(k, u'a') + u"e\u0301\u20AC";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfEditWide,
    testing::Values(
        WideCase{"Combining", u"o\u0302 e\u0301\u0301 x\u0302 \u0302a e\u0316\u0301 \u0416\u0308 Y\u0308",
                 u"\u00f4 \u00e9? x? ?a \u00e9? ?? \u0178"},
        WideCase{"BeyondTheCodePage", u"\u0416\u4E2D\u2011\u2002\u2003\u2005\u212B\u212A\u037E\u0387",
                 u"??" u"-   \u00c5K;\u00b7"},
        WideCase{"SurrogatePairs", u"a\U0001F600b\xD800" u"c\xDC00" u"d\U0001F600\u0301\xD800",
                 u"a?b?c?d???"},
        WideCase{"HighBytes",
                 u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                 u"\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                 u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178\u0080\u0082\u009F",
                 u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                 u"\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                 u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178???"},
        WideCase{"ComposedIntoHighBytes", u"S\u030Cz\u030CZ\u030Cs\u030C", u"\u0160\u017E\u017D\u0161"},
        WideCase{"ParagraphEnds", u"a\r\nb\rc\nd\t\u00e9", u"a\r\nb\r\nc\r\nd\t\u00e9"},
        WideCase{"LongPlainRun", Repeated(u"abcdefghij\u00e0\u00ff", 1000) + u"\u0301", u""},
        WideCase{"RunsEndedByMarks", RunsEndedByMarks(), u""},
        WideCase{"ManyMarks", u"e" + String(5000, u'\u0301') + u"x", u""}),
    [](const testing::TestParamInfo<WideCase>& p) { return std::string(p.param.name); });

// Every code unit between letters, before a mark, and in runs of its own: the widened writer takes
// sixteen characters at a time and decides some blocks whole.
TEST(RtfEditWideAll, EveryCodeUnitAloneAndBeforeAMark) {
  String between;
  String before_mark;
  String runs;
  for (std::uint32_t c = 1; c <= 0xFFFF; ++c) {
    const char16_t u = static_cast<char16_t>(c);
    between += {u'x', u, u};
    before_mark += {u'x', u, u, u'\u0301'};
    runs += String(17 + c % 16, u) + u'\u00e9';
  }
  for (const String* text : {&between, &before_mark, &runs}) {
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    edit->SetText(*text);
    ExpectWideMatchesBytes(*edit);
  }
}

TEST(RtfEditWideAll, CellsRowsAndOtherFormats) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(u"{\\rtf1 a\\tab b\\cell c\\u8364?\\cell\\row x\\line y\\par "
                       u"\\'80\\'9f\\u772?e\\u769?\\cell\\row}",
                       u"RTF", false);
  ExpectWideMatchesBytes(*edit);
  EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, false) ==
              u"a\tb\tc\u20AC\r\nx\r\ny\r\n\u20AC\u0178?\u00e9\r\n");
  EXPECT_TRUE(edit->AsANSIWideString(u"ANSI", false, true) ==
              u"a\tb\r\nc\u20AC\r\nx\r\ny\r\n\u20AC\u0178?\u00e9\r\n");
  EXPECT_TRUE(edit->AsANSIWideString(u"RTF", false, false) ==
              AnsiToString(edit->AsANSIString(u"RTF", false, false)));
  EXPECT_THROW(edit->AsANSIWideString(u"HTML", false, false), ERtfError);
  // a second call after a failed one
  EXPECT_TRUE(edit->AsANSIWideString(u"ansi", false, false) ==
              u"a\tb\tc\u20AC\r\nx\r\ny\r\n\u20AC\u0178?\u00e9\r\n");
}

}  // namespace
