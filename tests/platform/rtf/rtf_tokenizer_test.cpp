#include "platform/rtf/rtf_tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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

// Control words of every length, at every distance from the end of the input: names are read
// several letters at once where the input allows, one by one near its end.
template <typename Char>
void CheckNamesOfEveryLength() {
  using View = std::basic_string_view<Char>;
  const std::string letters = "AbCdEfGhIjKlMn";
  for (std::size_t length = 1; length <= letters.size(); ++length) {
    for (std::size_t tail = 0; tail <= 10; ++tail) {
      for (const std::string after : {"", "7", " ", "-3", "\\i"}) {
        const std::string name = letters.substr(0, length);
        std::string ascii = "\\" + name + after + std::string(tail, '.');
        std::basic_string<Char> rtf(ascii.begin(), ascii.end());
        BasicRtfTokenizer<Char> tokens{View(rtf)};
        const auto t = tokens.Next();
        SCOPED_TRACE(ascii);
        ASSERT_EQ(t.kind, RtfTokenKind::kControlWord);
        EXPECT_EQ(std::string(t.name.begin(), t.name.end()), name);
        EXPECT_EQ(t.has_param, after == "7" || after == "-3");
        std::uint64_t head = 0;  // the first eight letters, a byte each
        for (std::size_t i = 0; i < std::min<std::size_t>(length, 8); ++i)
          head |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
        EXPECT_EQ(t.head, head);
        const auto next = tokens.Next();
        if (after == "\\i") {
          EXPECT_EQ(next.kind, RtfTokenKind::kControlWord);
        } else if (tail > 0) {
          ASSERT_EQ(next.kind, RtfTokenKind::kText);
          EXPECT_EQ(next.bytes.size(), tail);
        } else {
          EXPECT_EQ(next.kind, RtfTokenKind::kEnd);
        }
      }
    }
  }
}

TEST(TokenizerNames, EveryLengthAtEveryDistanceFromTheEnd) {
  CheckNamesOfEveryLength<char>();
  CheckNamesOfEveryLength<char16_t>();
}

// Characters beyond ASCII end a name wherever they stand: U+0161 and U+0141 have letters as low
// bytes, U+8061 one as its low byte and a high bit set.
TEST(TokenizerNames, WideCharactersEndNamesAtEveryPosition) {
  for (const char16_t wide : {u'\u0161', u'\u0141', u'\u8061', u'\u00e1'}) {
    for (std::size_t length = 1; length <= 10; ++length) {
      for (std::size_t tail = 0; tail <= 8; ++tail) {
        std::u16string rtf(1, u'\\');
        rtf.append(length, u'q').append(1, wide).append(tail, u'.');
        BasicRtfTokenizer<char16_t> tokens(rtf);
        const auto t = tokens.Next();
        SCOPED_TRACE(std::to_string(static_cast<int>(wide)) + " " + std::to_string(length) + " " +
                     std::to_string(tail));
        ASSERT_EQ(t.kind, RtfTokenKind::kControlWord);
        EXPECT_EQ(t.name.size(), length);
        const auto text = tokens.Next();
        ASSERT_EQ(text.kind, RtfTokenKind::kText);
        EXPECT_EQ(text.bytes.size(), 1 + tail);
      }
    }
  }
}

// Parameters of every length and sign, at every distance from the end of the input: read from one
// block of the input where it holds the whole word, digit by digit elsewhere; too long ones
// saturate either way.
template <typename Char>
void CheckParamsOfEveryLength() {
  const std::string digits = "918273645091827";
  for (std::size_t count = 1; count <= digits.size(); ++count) {
    for (const std::string sign : {"", "-"}) {
      for (const std::string name : {"f", "fs", "cellx", "abcdefgh", "abcdefghijk"}) {
        for (std::size_t tail = 0; tail <= 16; ++tail) {
          const std::string number = digits.substr(0, count);
          const std::string ascii = "\\" + name + sign + number + " " + std::string(tail, 'x');
          const std::basic_string<Char> rtf(ascii.begin(), ascii.end());
          BasicRtfTokenizer<Char> tokens{std::basic_string_view<Char>(rtf)};
          const auto t = tokens.Next();
          SCOPED_TRACE(ascii);
          ASSERT_EQ(t.kind, RtfTokenKind::kControlWord);
          EXPECT_EQ(std::string(t.name.begin(), t.name.end()), name);
          EXPECT_TRUE(t.has_param);
          const long long value = std::stoll(sign + number);
          EXPECT_EQ(t.param, std::clamp<long long>(value, INT32_MIN, INT32_MAX));
          const auto text = tokens.Next();  // the blank is the word's own
          if (tail == 0) {
            EXPECT_EQ(text.kind, RtfTokenKind::kEnd);
          } else {
            ASSERT_EQ(text.kind, RtfTokenKind::kText);
            EXPECT_EQ(text.bytes.size(), tail);
          }
        }
      }
    }
  }
}

TEST(TokenizerNames, ParamsOfEveryLengthAtEveryDistanceFromTheEnd) {
  CheckParamsOfEveryLength<char>();
  CheckParamsOfEveryLength<char16_t>();
}

// What ends a word inside a block: a second blank is text, a minus without a digit is text, a
// digit after the minus makes the parameter negative, \bin reads its bytes.
TEST(TokenizerNames, DelimitersInsideABlock) {
  const std::string pad(20, '.');
  const auto dump = [&](std::string rtf) {
    std::string out;
    RtfTokenizer tokens(rtf += pad);
    for (auto t = tokens.Next(); t.kind != RtfTokenKind::kEnd; t = tokens.Next()) {
      if (t.kind == RtfTokenKind::kControlWord)
        out += "w:" + std::string(t.name) + (t.has_param ? "=" + std::to_string(t.param) : "") + " ";
      else if (t.kind == RtfTokenKind::kText)
        out += "t:" + std::string(t.bytes.substr(0, t.bytes.size() - pad.size())) + " ";
      else if (t.kind == RtfTokenKind::kBinary)
        out += "b:" + std::string(t.bytes) + " ";
    }
    return out;
  };
  EXPECT_EQ(dump("\\li  x"), "w:li t: x ");
  EXPECT_EQ(dump("\\li-x"), "w:li t:-x ");
  EXPECT_EQ(dump("\\li--5"), "w:li t:--5 ");
  EXPECT_EQ(dump("\\li-5x"), "w:li=-5 t:x ");
  EXPECT_EQ(dump("\\li0005 x"), "w:li=5 t:x ");
  EXPECT_EQ(dump("\\bin3 {}\\x"), "b:{}\\ t:x ");
}

}  // namespace
