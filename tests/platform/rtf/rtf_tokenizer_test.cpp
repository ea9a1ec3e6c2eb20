#include "platform/rtf/rtf_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line per token, so a failure shows the whole stream.
std::string Dump(std::string_view rtf) {
  std::string out;
  RtfTokenizer tokens(rtf);
  for (RtfToken t = tokens.Next(); t.kind != RtfTokenKind::kEnd; t = tokens.Next()) {
    switch (t.kind) {
      case RtfTokenKind::kGroupOpen: out += "{ "; break;
      case RtfTokenKind::kGroupClose: out += "} "; break;
      case RtfTokenKind::kControlWord:
        out += "w:" + std::string(t.name);
        if (t.has_param) out += "=" + std::to_string(t.param);
        out += ' ';
        break;
      case RtfTokenKind::kControlSymbol: out += "s:" + std::string(1, t.symbol) + ' '; break;
      case RtfTokenKind::kHexByte: out += "x:" + std::to_string(t.byte) + ' '; break;
      case RtfTokenKind::kText: out += "t:[" + std::string(t.bytes) + "] "; break;
      case RtfTokenKind::kBinary: out += "b:[" + std::string(t.bytes) + "] "; break;
      case RtfTokenKind::kEnd: break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string_view rtf;
  std::string_view tokens;
};

class TokenizerTest : public testing::TestWithParam<Case> {};

TEST_P(TokenizerTest, Tokens) { EXPECT_EQ(Dump(GetParam().rtf), GetParam().tokens); }

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    All, TokenizerTest,
    testing::Values(
        Case{"Words", "{\\rtf1\\ansi x}", "{ w:rtf=1 w:ansi t:[x] } "},
        Case{"LettersOnlyMakeNames", "\\AZaz[x\\b@\\i`", "w:AZaz t:[[x] w:b t:[@] w:i t:[`] "},
        Case{"OneDelimiterSpaceOnly", "\\b  two", "w:b t:[ two] "},
        Case{"NegativeParam", "\\u-3913?", "w:u=-3913 t:[?] "},
        Case{"MinusWithoutDigitIsText", "\\li-x", "w:li t:[-x] "},
        Case{"HugeParamsClamp", "\\fs99999999999999 \\fs-99999999999999 ",
             "w:fs=2147483647 w:fs=-2147483648 "},
        Case{"Symbols", "\\{\\}\\\\\\~\\*", "s:{ s:} s:\\ s:~ s:* "},
        Case{"Hex", "a\\'e9b\\'A0", "t:[a] x:233 t:[b] x:160 "},
        Case{"TruncatedHex", "\\'4\\'", "x:4 "},
        Case{"HexWithoutDigits", "\\'zz", "t:[zz] "},
        Case{"CrLfDropped", "a\r\nb\rc\n", "t:[a] t:[b] t:[c] "},
        Case{"EscapedNewlineIsPar", "a\\\nb", "t:[a] w:par t:[b] "},
        Case{"BinSkipsBraces", "\\bin3 }{\\x}", "b:[}{\\] t:[x] } "},
        Case{"BinKeepsCrLf", "\\bin2 \r\n.", "b:[\r\n] t:[.] "},
        Case{"BinClampedToEnd", "\\bin99 ab", "b:[ab] "},
        Case{"BinWithoutParam", "\\bin 0a", "w:bin t:[0a] "},
        Case{"LoneBackslashAtEnd", "x\\", "t:[x] "},
        Case{"Nul", "a\0b"sv, "t:[a\0b] "sv}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// A String's characters beyond ASCII are text, never letters, digits or syntax, whatever their
// low byte.
TEST(TokenizerWide, CharactersBeyondAsciiAreText) {
  std::string out;
  BasicRtfTokenizer<char16_t> tokens(u"\\b\u0161\\fs2\u0131 \\\u015C\u017B\u017D{");
  for (auto t = tokens.Next(); t.kind != RtfTokenKind::kEnd; t = tokens.Next()) {
    if (t.kind == RtfTokenKind::kControlWord)
      out += "w:" + std::string(t.name.begin(), t.name.end()) +
             (t.has_param ? std::to_string(t.param) : "") + " ";
    else if (t.kind == RtfTokenKind::kText)
      out += "t:" + std::to_string(t.bytes.size()) + " ";
    else if (t.kind == RtfTokenKind::kControlSymbol)
      out += "s:" + std::to_string(static_cast<int>(t.symbol)) + " ";
    else if (t.kind == RtfTokenKind::kGroupOpen)
      out += "{ ";
  }
  // U+0161 ends \b (its low byte is 'a'), U+0131 ends \fs2 (low byte '1'), U+015C after a
  // backslash is no '\\' but a symbol with no text, U+017B and U+017D are no braces
  EXPECT_EQ(out, "w:b t:1 w:fs2 t:2 s:0 t:2 { ");
}

}  // namespace
