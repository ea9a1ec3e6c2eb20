// The long-text conversions between RTF and plain text, in both forms.
#include "procedures/long_texts/procs_wp4aep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtf/wp_custom_rtf_edit.h"
#include "platform/rtl/codepage.h"

namespace {

// Converts to UTF-8 only so that a failing expectation prints the text in readable form.
std::string Utf8(const String& s) { return StringToUtf8(s); }

// True when needle occurs anywhere in haystack. The RTF tests use it to check single pieces of the
// written RTF without fixing the whole output.
bool Has(const String& haystack, const std::u16string_view needle) {
  return haystack.find(needle) != String::npos;
}

// IsRTF is case sensitive and anchored at the first character. The text must begin with exactly
// brace, backslash, r, t, f. A leading blank or newline, other letter case, or a space after the
// brace all fail. The bare prefix "{\rtf" already counts, while "{\rt" does not.
TEST(IsRtfTest, OnlyTheExactOpeningAtTheFirstCharacterCounts) {
  struct Case {
    const char16_t* text;
    bool want;
  } cases[] = {
      {u"", false},        {u"{\\rtf", true},          {u"{\\rtf1\\ansi x}", true},
      {u" {\\rtf1 x}", false}, {u"{\\RTF1 x}", false}, {u"{\\Rtf1 x}", false},
      {u"{\\rt", false},   {u"x{\\rtf1 x}", false},    {u"\n{\\rtf1 x}", false},
      {u"{ \\rtf1", false},
  };
  // The text is streamed after each expectation so that a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(IsRTF(c.text), c.want) << Utf8(c.text);
}

// A text that fails IsRTF comes back unchanged from the text form, from the editor form, and from
// the editor form given a null editor. This covers empty and blank texts, near-miss openings, and
// characters beyond Windows-1252 including a surrogate pair.
TEST(GetTextFromRtfTest, TextsThatAreNotRtfComeBackUnchangedInBothForms) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  for (const char16_t* text : {u"", u"   ", u"Hallo Welt", u" {\\rtf1 x}", u"{\\RTF1 x}", u"\u20ac \U0001F600 \u00e4"}) {
    EXPECT_EQ(GetTextFromRTF(text), String(text)) << Utf8(text);
    EXPECT_EQ(GetTextFromRTF(edit.get(), text), String(text)) << Utf8(text);
    EXPECT_EQ(GetTextFromRTF(nullptr, text), String(text)) << Utf8(text);
  }
  // After all six texts the shared editor's document must still be empty, so the editor form
  // checks IsRTF before it loads anything.
  EXPECT_TRUE(edit->Document().text.empty()) << "a text that is not RTF never reaches the document";
}

// Paragraph and line breaks come back as CR LF and tabs as a tab. Font tables leave no text, and a
// truncated or bare opening gives the empty text.
TEST(GetTextFromRtfTest, RtfGivesItsPlainTextWithWindowsLineEnds) {
  struct Case {
    const char16_t* rtf;
    const char16_t* want;
  } cases[] = {
      {u"{\\rtf1 Hallo}", u"Hallo"},
      {u"{\\rtf1\\ansi\\ansicpg1252 Gr\\'fc\\'dfe\\par zwei\\line drei}", u"Grüße\r\nzwei\r\ndrei"},
      {u"{\\rtf1 it's}", u"it's"},
      {u"{\\rtf1 a\\tab b}", u"a\tb"},
      {u"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 x}", u"x"},
      // Characters Windows-1252 lacks do not survive; the euro sign and umlauts do.
      {u"{\\rtf1\\uc1 \\u8364? \\u228? \\u1046? \\u20013?}", u"€ ä ? ?"},
      {u"{\\rtf1 ", u""},
      {u"{\\rtf", u""},
  };
  // Each case gets a new editor because the editor form appends to what its document already
  // holds, as the next test shows.
  for (const auto& c : cases) {
    EXPECT_EQ(GetTextFromRTF(c.rtf), String(c.want)) << Utf8(c.rtf);
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    EXPECT_EQ(GetTextFromRTF(edit.get(), c.rtf), String(c.want)) << Utf8(c.rtf);
  }
  // Real RTF with a null editor gives the empty text, unlike non-RTF input, which passes through
  // even with a null editor.
  EXPECT_EQ(GetTextFromRTF(nullptr, u"{\\rtf1 Hallo}"), u"") << "no document, no text";
}

// The editor form does not clear its document. The second call returns the first call's "eins\r\n"
// followed by "zwei", while the text form returns only "zwei".
TEST(GetTextFromRtfTest, TheEditorFormAddsToWhatTheDocumentHolds) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  EXPECT_EQ(GetTextFromRTF(edit.get(), u"{\\rtf1 eins\\par}"), u"eins\r\n");
  EXPECT_EQ(GetTextFromRTF(edit.get(), u"{\\rtf1 zwei}"), u"eins\r\nzwei");
  // The text form starts from a fresh document every time.
  EXPECT_EQ(GetTextFromRTF(u"{\\rtf1 zwei}"), u"zwei");
}

// A blob's value is read as its bytes; the text must be the one its widened String gives.
TEST(GetTextFromRtfTest, BytesGiveTheTextTheirWidenedStringGives) {
  using namespace std::string_literals;
  // Builds each byte from 1 to 255 twice, once as the raw character and once as its \'xx escape;
  // byte 0xE9, for example, adds the raw byte and then "\'e9". Backslash and the braces are
  // skipped because they would change the RTF structure.
  std::string every_byte;  // every byte value as text, hex escape and \bin data
  for (int b = 1; b < 256; ++b) {
    if (b == '\\' || b == '{' || b == '}') continue;
    every_byte += char(b);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\'%02x", b);
    every_byte += hex;
  }
  // The s suffix keeps the embedded NUL and everything after it; a plain literal would end the
  // string at the NUL.
  const std::string bin = "{\\rtf1 a{\\*\\blipuid \\bin3 \x81\x00}b}"s;
  const std::string high = "caf\xe9 \x80 \x8d\x81\x9f \xff";
  const std::vector<std::string> cases = {
      "",
      "Hallo Welt",
      high,                                   // not RTF: widened as it is
      " {\\rtf1 x}",                          // not RTF either: leading blank
      "{\\rtf1 a\0b}"s,                      // a NUL inside
      "{\\rtf1\\ansi " + high + "\\par " + every_byte + "}",
      "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 X;}}\\f0 " + high + "}",
      "{\\rtf1 \\u955\\'e9 \\uc2\\u8364\\'80\\'81 x\\cell y\\row z}",
      bin,
      "{\\rtf1 unclosed \\'e",
  };
  for (const std::string& bytes : cases) {
    EXPECT_TRUE(GetTextFromRTF(std::string_view(bytes)) == GetTextFromRTF(AnsiToString(bytes)))
        << bytes.substr(0, 60);
  }
  // A raw 0xE9 and the escape \'80 decode like their widened String forms. The non-RTF byte 0x80
  // on the next line widens to the euro sign as well.
  EXPECT_EQ(GetTextFromRTF(std::string_view("{\\rtf1 caf\xe9\\par \\'80}")), String(u"caf\u00e9\r\n\u20ac"));
  EXPECT_EQ(GetTextFromRTF(std::string_view("not \x80")), String(u"not \u20ac"));
}

// Texts made only of blanks, tabs, line ends or control characters up to 0x1F give the empty text
// in both forms instead of an RTF document.
TEST(ConvertTextToRtfTest, EmptyOrBlankTextsGiveTheEmptyText) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  for (const char16_t* text : {u"", u" ", u"  \t\r\n ", u"\x01\x1f "}) {
    EXPECT_EQ(ConvertTextToRTF(text, u"Tahoma", 10, clBlack, false), u"") << Utf8(text);
    EXPECT_EQ(ConvertTextToRTF(edit.get(), text, u"Tahoma", 10, clBlack, false), u"") << Utf8(text);
  }
  // A null editor gives the empty text even for a real text.
  EXPECT_EQ(ConvertTextToRTF(nullptr, u"x", u"Tahoma", 10, clBlack, false), u"");
}

// The size is written as \fs in half points, so 10 gives fs20, 12.5 gives fs25 and 8 gives fs16.
// Bold appends \b, and the run sits directly in front of the text and its closing brace.
TEST(ConvertTextToRtfTest, WritesTheWholeTextInOneFontSizeColourAndWeight) {
  struct Case {
    const char16_t* font;
    float size;
    TColor color;
    bool bold;
    const char16_t* font_entry;  // the font table's entry
    const char16_t* run;         // the formatting in front of the text
  } cases[] = {
      {u"Tahoma", 10, clBlack, false, u"{\\f0\\fnil\\fcharset0 Tahoma;}", u"\\plain\\f0\\fs20\\cf1 "},
      {u"Courier New", 12.5f, clBlack, true, u"{\\f0\\fnil\\fcharset0 Courier New;}", u"\\plain\\f0\\fs25\\cf1\\b "},
      {u"Arial", 8, 0x0000FF, false, u"{\\f0\\fnil\\fcharset0 Arial;}", u"\\plain\\f0\\fs16\\cf1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.font));
    const String rtf = ConvertTextToRTF(u"Zeile", c.font, c.size, c.color, c.bold);
    EXPECT_TRUE(IsRTF(rtf)) << Utf8(rtf);
    EXPECT_TRUE(Has(rtf, c.font_entry)) << Utf8(rtf);
    EXPECT_TRUE(Has(rtf, String(c.run) + u"Zeile}")) << Utf8(rtf);
    // The expected colour-table entry takes only the low byte of the colour as red, so clBlack
    // expects red0 and 0x0000FF expects red255. Green and blue are 0 in every case here.
    const String red = u"\\red" + Utf8ToString(std::to_string(c.color & 0xFF)) + u"\\green0\\blue0;";
    EXPECT_TRUE(Has(rtf, red)) << Utf8(rtf);
    // The control word "\b " appears exactly when bold is requested.
    EXPECT_EQ(Has(rtf, u"\\b "), c.bold) << Utf8(rtf);
    EXPECT_EQ(GetTextFromRTF(rtf), u"Zeile");
  }
}

// Leading and trailing blanks, empty lines, braces, backslashes, umlauts, the euro sign and tabs
// must all survive a round trip through the RTF unchanged.
TEST(ConvertTextToRtfTest, TheTextComesBackWithItsBlanksBreaksAndCharacters) {
  const char16_t* texts[] = {
      u"  eingerückt und ausgerückt  ",
      u"eins\r\nzwei\r\n\r\nvier",
      u"it's {braced} and \\back\\slashed",
      u"Grüße aus Köln: 5 € für Äpfel, Öl, Übermaß",
      u"a\tb",
  };
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  for (const char16_t* text : texts) {
    const String rtf = ConvertTextToRTF(text, u"Tahoma", 10, clBlack, false);
    EXPECT_EQ(GetTextFromRTF(rtf), String(text)) << Utf8(rtf);
    // One editor is reused across all texts. This only matches the text form because the editor
    // form clears its document before writing.
    EXPECT_EQ(ConvertTextToRTF(edit.get(), text, u"Tahoma", 10, clBlack, false), rtf) << "same in both forms";
  }
  // A lone CR or LF ends a line as well; it comes back as CR LF.
  EXPECT_EQ(GetTextFromRTF(ConvertTextToRTF(u"a\nb\rc", u"Tahoma", 10, clBlack, false)), u"a\r\nb\r\nc");
}

TEST(ConvertTextToRtfTest, CharactersOutsideWindows1252TravelAsUnicodeEscapes) {
  const String text = u"Ж \u20ac \U0001F600";
  const String rtf = ConvertTextToRTF(text, u"Tahoma", 10, clBlack, false);
  // Every character of the output must be below 0x80, so anything else is escaped.
  for (char16_t c : rtf) EXPECT_LT(c, 0x80) << "RTF is 7-bit text here";
  EXPECT_TRUE(Has(rtf, u"\\u1046?")) << Utf8(rtf);
  EXPECT_TRUE(Has(rtf, u"\\'80")) << "the euro sign is in the code page: " << Utf8(rtf);
  // U+1F600 splits into the surrogates 0xD83D and 0xDE00, which are written as signed 16-bit
  // values: 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
  EXPECT_TRUE(Has(rtf, u"\\u-10179?\\u-8704?")) << "a surrogate pair as two escapes: " << Utf8(rtf);
  // A reader of the RTF gets them back; plain text from it holds only Windows-1252.
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  // Loading the RTF into an editor directly keeps full Unicode in the document text.
  edit->LoadFromString(rtf, u"RTF-novariables", false);
  EXPECT_EQ(edit->Document().text, text);
  // GetTextFromRTF maps each character outside Windows-1252 to a single "?", and the surrogate
  // pair also yields only one.
  EXPECT_EQ(GetTextFromRTF(rtf), u"? € ?");
}

// The text form writes the RTF without a document: it must be what a fresh document writes.
TEST(ConvertTextToRtfTest, TheTextFormWritesWhatAFreshDocumentWrites) {
  // 3000 lines, each with braces, a backslash, the euro sign and a Cyrillic letter, so the output
  // runs long and is escape-heavy.
  String long_text;
  for (int i = 0; i < 3000; ++i) long_text += u"Zeile " + Utf8ToString(std::to_string(i)) + u" {\\} \u20ac\u0416\r\n";
  // The String(ptr, 5) form keeps the embedded NUL and the x after it, which a plain literal would
  // cut off.
  const String texts[] = {
      u"x", u" x ", u"a\rb\nc\r\nd\n\re", u"\r\n\r\nx\r", u"\n", u"\t\x01z\x1f",
      u"it's {braced} and \\back\\slashed; € ä \u0081 \U0001F600 \uFFFF",
      String(u"nul\0x", 5), long_text,
  };
  // The attributes include awkward ones: a font name with semicolon, braces and backslash, an
  // empty name, and negative, tiny, huge, NaN and infinite sizes. The colours include one with the
  // top bit set.
  struct Attr {
    const char16_t* font;
    float size;
    TColor color;
    bool bold;
  } attrs[] = {
      {u"Tahoma", 10, clBlack, false},  {u"Courier New", 12.5f, 0x0000FF, true},
      {u"A;b{c}\\ \u00e4\u0416", -7, TColor(0x80000005u), false},  {u"", 0.1f, 0x00FFFFFF, true},
      {u"Arial", 5000, clBlack, false}, {u"Arial", std::nanf(""), clBlack, false},
      {u"Arial", INFINITY, 0x10203, true},
  };
  for (const String& text : texts) {
    for (const auto& a : attrs) {
      SCOPED_TRACE(Utf8(text.substr(0, 30)) + " in " + Utf8(a.font) + " " + std::to_string(a.size));
      auto edit = TWPCustomRtfEdit::CreateDynamic();
      // The document path runs on a freshly created editor after CheckHasBody. The free path must
      // reproduce its bytes exactly.
      edit->CheckHasBody();
      const std::string by_document =
          long_texts::ConvertTextToRtfBytes(edit.get(), text, a.font, a.size, a.color, a.bold);
      // ASSERT stops at the first of the 9 × 7 combinations that differs instead of printing every
      // long mismatch.
      ASSERT_EQ(long_texts::ConvertTextToRtfBytes(text, a.font, a.size, a.color, a.bold), by_document);
      // The String form must be those very bytes widened by AnsiToString.
      ASSERT_EQ(ConvertTextToRTF(text, a.font, a.size, a.color, a.bold), AnsiToString(by_document));
    }
  }
}

// The document is first filled with "alt". Converting "neu" must then give RTF that reads back as
// "neu" alone.
TEST(ConvertTextToRtfTest, TheEditorFormClearsTheDocumentFirst) {
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  GetTextFromRTF(edit.get(), u"{\\rtf1 alt}");
  const String rtf = ConvertTextToRTF(edit.get(), u"neu", u"Tahoma", 10, clBlack, false);
  EXPECT_EQ(GetTextFromRTF(rtf), u"neu");
}

}  // namespace
