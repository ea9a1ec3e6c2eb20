/*
 * Checks the RTF writer in three ways: exact fragments of the output for one character attribute,
 * the shape of the whole output (balanced groups, 7-bit bytes), and round trips of plain text
 * through the editing object, the writer, the reader and the plain-text writer. RtfOf and
 * RoundTrip build the input for the first and third kinds, and NormalizeLineEnds gives the text a
 * round trip must come back as.
 */
#include "platform/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_tokenizer.h"
#include "platform/rtf/wp_custom_rtf_edit.h"

namespace {

// A single run from offset 0 gives the whole text one attribute, and the range written is the
// whole text.
std::string RtfOf(const String& text, const WpCharAttr& attr = {}) {
  WpDocument doc;
  doc.text = text;
  doc.runs.push_back({0, attr});
  return WriteRtf(doc, {0, text.size()});
}

struct FormatCase {
  // A constructor, not aggregate initialisation: GCC at -O3 takes the attributes of a half-built
  // list of aggregates for uninitialised.
  FormatCase(const char* n, String t, WpCharAttr a, std::vector<std::string> c, std::vector<std::string> l)
      : name(n), text(std::move(t)), attr(std::move(a)), contains(std::move(c)), lacks(std::move(l)) {}
  const char* name;
  String text;
  WpCharAttr attr;
  std::vector<std::string> contains;
  std::vector<std::string> lacks;
};

class WriterFormatTest : public testing::TestWithParam<FormatCase> {};

// Each case must start with the RTF header, hold every string in contains and none in lacks;
// failures print the searched string and the whole output.
TEST_P(WriterFormatTest, Output) {
  const std::string rtf = RtfOf(GetParam().text, GetParam().attr);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf;
  for (const auto& s : GetParam().contains) EXPECT_NE(rtf.find(s), std::string::npos) << s << "\n" << rtf;
  for (const auto& s : GetParam().lacks) EXPECT_EQ(rtf.find(s), std::string::npos) << s << "\n" << rtf;
}

// Worked numbers: size 10.5 is written in half points, 10.5 × 2 = \fs21; colour 0x000080FF splits
// low byte first into red 255, green 128, blue 0; a colour with the high bit set (0x80000008) gets
// no table entry and \cf0.
INSTANTIATE_TEST_SUITE_P(
    All, WriterFormatTest,
    testing::Values(
        FormatCase{"FontSizeColour",
                   u"x",
                   {u"Tahoma", 10.0f, 0, {}},
                   {"{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}", "{\\colortbl;\\red0\\green0\\blue0;}",
                    "\\f0\\fs20\\cf1 x}"},
                   {"\\cf1\\b"}},
        FormatCase{"HalfPointSizeBold",
                   u"x",
                   {u"Arial", 10.5f, 0, TFontStyle::fsBold},
                   {"\\fs21\\cf1\\b x"},
                   {}},
        FormatCase{"ColourComponents",
                   u"x",
                   {u"Arial", 12.0f, 0x000080FF, {}},
                   {"\\red255\\green128\\blue0;"},
                   {}},
        FormatCase{"SystemColourIsAuto",
                   u"x",
                   {u"Arial", 12.0f, static_cast<TColor>(0x80000008u), {}},
                   {"{\\colortbl;}", "\\cf0 x"},
                   {"\\red"}},
        FormatCase{"FontNameEscaped",
                   u"x",
                   {u"A;B{}é", 12.0f, 0, {}},
                   {"\\fcharset0 A\\'3bB\\{\\}\\'e9;}"},
                   {}},
        FormatCase{"TextEscapes",
                   u"a\\b{c}d\u00e9\u20ac\u03bb\U00010332\x01",
                   {},
                   {" a\\\\b\\{c\\}d\\'e9\\'80\\u955?\\u-10240?\\u-8398?\\'01}"},
                   {}},
        FormatCase{"Structure",
                   u"a\rb\nc\td",
                   {},
                   {"a\\par\r\nb\\line c\\tab d}"},
                   {}},
        FormatCase{"NoTrailingPar", u"a", {}, {}, {"\\par\r"}}),
    [](const testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

// The input mixes literal braces and backslashes with characters beyond Latin-1, so balance and
// 7-bit output hold only if every one of them is escaped.
TEST(WriterOutput, SevenBitAndBalanced) {
  const std::string rtf = RtfOf(u"{{}\\}}ÄÖÜ€\u4e2d\U0001F600\r");
  int depth = 0;
  int min_depth = 0;
  RtfTokenizer tokens(rtf);
  for (RtfToken t = tokens.Next(); t.kind != RtfTokenKind::kEnd; t = tokens.Next()) {
    if (t.kind == RtfTokenKind::kGroupOpen) ++depth;
    // min_depth records the lowest depth reached, so a close brace coming before its open fails
    // even when the totals match.
    if (t.kind == RtfTokenKind::kGroupClose) min_depth = std::min(min_depth, --depth);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(min_depth, 0);
  // Every output byte must be below 0x80, so nothing outside ASCII is written raw.
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
}

// Plain text -> RTF -> plain text, through the document object like the routines use it.
String RoundTrip(const String& text) {
  // The text is set, fully selected and given one font, size and bold style, as the conversion
  // routines do before asking for RTF.
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->SetText(text);
  edit->SetSelStart(0);
  edit->SetSelLength(static_cast<std::int32_t>(text.size()));
  edit->SelectedTextAttr().SetFontName(u"Tahoma");
  edit->SelectedTextAttr().SetFontSize(10);
  edit->SelectedTextAttr().SetFontStyle(TFontStyle::fsBold);
  const std::string rtf = edit->AsANSIString(u"RTF-novariables", false, false);
  const WpDocument back = ReadRtf(rtf);
  return WritePlainText(back, {0, back.text.size()}, false);
}

// CR LF, a lone CR and a lone LF each become one CR LF, e.g. "a\rb\nc" gives "a\r\nb\r\nc"; the
// round trip is expected to return this form.
String NormalizeLineEnds(const String& text) {
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // The LF of a CR LF pair is skipped so the pair yields one line end, not two.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

class RoundTripTest : public testing::TestWithParam<String> {};

TEST_P(RoundTripTest, SameText) {
  EXPECT_EQ(StringToUtf8(RoundTrip(GetParam())), StringToUtf8(NormalizeLineEnds(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(
    Tricky, RoundTripTest,
    testing::Values(u"", u" ", u"  lead and trail  ", u"a\r\nb", u"a\rb\nc", u"\r\n\r\n",
                    u"ends with break\r\n", u"\\par not a word", u"{\\rtf1 text}", u"}{",
                    u"\\", u"\\u955?", u"tab\there", u"\t\t", u"λ1 digits after a \\u",
                    u"λ?", u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ", u"\u0081\u008d\u008f\u0090\u009d",
                    u"ÄÖÜäöüß ÀÉÎÕÚ ÿ", u"中文 日本語 한국어", u"𐌲𐌿𐍄𐌹𐍃𐌺", u"\U0001F600",
                    u"\x01\x02\x0b\x0c\x1f", String(1, u'\0') + u"nul", u"\uFFFF\uF020",
                    u"; semicolon;", u"\u00a0\u00ad\u2011"));

// Random texts over an alphabet that stresses escapes, code pages and line ends.
TEST(RoundTripRandom, GeneratedTexts) {
  const std::vector<String> pieces = {
      u"a", u"Z", u"0", u"9", u" ", u"  ", u"\\", u"{", u"}", u";", u"?", u"'", u"\r\n",
      u"\r", u"\n", u"\t", u"é", u"€", u"\u0081", u"\x01", u"\x0b", u"λ", u"中", u"\uF0B7",
      u"\U00010332", u"\u2014", u"\u00a0", u"\\par", u"\\u", u"\\'e9"};
  // A fixed seed makes the same texts each run, so a failing text number can be reproduced.
  std::mt19937 rng(20240605);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  // Each text has 0 to 60 pieces, and a piece may be several characters long.
  for (int i = 0; i < 400; ++i) {
    String text;
    for (int n = length(rng); n > 0; --n) text += pieces[pick(rng)];
    ASSERT_EQ(StringToUtf8(RoundTrip(text)), StringToUtf8(NormalizeLineEnds(text)))
        << "text #" << i;
  }
  // Texts of many kilobytes: every kind of escape also where the writer's output is flushed.
  std::uniform_int_distribution<int> long_length(2000, 9000);
  // These texts run to thousands of pieces, enough to put escapes at the points where the writer
  // flushes its output.
  for (int i = 0; i < 12; ++i) {
    String text;
    for (int n = long_length(rng); n > 0; --n) text += pieces[pick(rng)];
    ASSERT_EQ(StringToUtf8(RoundTrip(text)), StringToUtf8(NormalizeLineEnds(text))) << "long text #" << i;
  }
}

}  // namespace
