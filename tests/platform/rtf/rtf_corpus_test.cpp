// Reads every file of the shared RTF corpus (real documents from other readers' test suites) and
// checks our text against the expectations shipped beside each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/wp_custom_rtf_edit.h"
#include "platform/rtl/codepage.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = QB_RTF_CORPUS_DIR;
constexpr std::size_t kCorpusFiles = 65;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kCorpus, ec))
    if (entry.path().extension() == ".rtf") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (i < text.size() || !line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  return lines;
}

std::string CollapseWhitespace(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
    } else {
      if (space && !out.empty()) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

// Words: runs of ASCII letters and digits or of characters beyond ASCII that are not spaces or
// general punctuation; ASCII folded to lower case.
std::vector<String> Words(const String& text) {
  std::vector<String> words;
  String word;
  auto is_word_char = [](char16_t c) {
    if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c != 0xA0 && c != 0xAD && c != 0x3000 && !(c >= 0x2000 && c <= 0x206F);
  };
  for (char16_t c : text) {
    if (is_word_char(c)) {
      word += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Dice coefficient of the two word multisets: falls with lost text and with leaked text alike.
double Similarity(const std::vector<String>& a, const std::vector<String>& b) {
  if (a.empty() && b.empty()) return 1.0;
  std::map<String, long> count;
  for (const auto& w : a) ++count[w];
  long common = 0;
  for (const auto& w : b)
    if (auto it = count.find(w); it != count.end() && it->second > 0) {
      --it->second;
      ++common;
    }
  return 2.0 * static_cast<double>(common) / static_cast<double>(a.size() + b.size());
}

// The text of pandoc's AST: the literals of its Str nodes, Haskell escapes decoded.
String NativeText(const std::string& native) {
  String out;
  const std::string key = "Str \"";
  for (std::size_t pos = native.find(key); pos != std::string::npos; pos = native.find(key, pos)) {
    pos += key.size();
    while (pos < native.size() && native[pos] != '"') {
      if (native[pos] != '\\') {
        // bytes of UTF-8 text; decode them as a run
        std::size_t end = pos;
        while (end < native.size() && native[end] != '"' && native[end] != '\\') ++end;
        out += Utf8ToString(native.substr(pos, end - pos));
        pos = end;
        continue;
      }
      if (++pos >= native.size()) break;
      if (std::isdigit(static_cast<unsigned char>(native[pos]))) {
        long code = 0;
        while (pos < native.size() && std::isdigit(static_cast<unsigned char>(native[pos])))
          code = code * 10 + (native[pos++] - '0');
        if (code >= 0x10000) {
          code -= 0x10000;
          out += static_cast<char16_t>(0xD800 + (code >> 10));
          out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
          out += static_cast<char16_t>(code);
        }
      } else if (native[pos] == 'n') {
        out += u'\n';
        ++pos;
      } else if (native[pos] == '&') {
        ++pos;
      } else {
        out += static_cast<char16_t>(native[pos++]);
      }
    }
    out += u' ';
  }
  return out;
}

// The text of an HTML page: tags dropped (each as a space), entities decoded.
String HtmlText(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      i = end;
      text += ' ';
    } else if (html[i] == '&') {
      const std::size_t end = html.find(';', i);
      const std::string entity = end == std::string::npos ? "" : html.substr(i + 1, end - i - 1);
      static const std::map<std::string, std::string> named = {
          {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xc2\xa0"}};
      if (auto it = named.find(entity); it != named.end()) {
        text += it->second;
        i = end;
      } else if (entity.size() > 1 && entity[0] == '#') {
        const long code = entity[1] == 'x' ? std::stol(entity.substr(2), nullptr, 16)
                                           : std::stol(entity.substr(1));
        String ch;
        if (code >= 0x10000) {
          ch += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
          ch += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
          ch += static_cast<char16_t>(code);
        }
        text += StringToUtf8(ch);
        i = end;
      } else {
        text += '&';
      }
    } else {
      text += html[i];
    }
  }
  return Utf8ToString(text);
}


// Minimum word similarity (Similarity above) against another reader's output, which follows that
// reader's own conventions. Files not listed reach 1.0 today; they must stay at 0.98 or more
// (the same words, a word of drift allowed in the long ones). The others, each a little under
// what we reach, and why they differ:
//   file                       min   reached  why
//   pandoc_formatting          0.78  0.82     pandoc adds the \info author and splits "x" from
//                                             its superscript/subscript into separate words
//   pandoc_image               0.00  0.00     the only word in pandoc's tree is its own alt text
//                                             "image" for the picture, which has no text
//   pandoc_list_legacy         0.85  0.86     pandoc leaves the list number "1." out; a list
//                                             item's text starts with it here
//   rtfpipe_images             0.00  0.02     the shipped HTML belongs to another document
//                                             (nested tables); none of its words are in the RTF
//   rtfpipe_japanese           0.75  0.78     RtfPipe leaks \uc fallback bytes into words
//                                             ("オIープン") and splits runs at its tags; a CJK run
//                                             is one word, so each split costs a whole run
//   striprtf_hyperlinks        0.45  0.50     striprtf writes each link as result("URL"): the
//                                             URL words exist only on its side
constexpr double kDefaultMinSimilarity = 0.98;
const std::map<std::string, double> kMinSimilarity = {
    {"pandoc_formatting.rtf", 0.78},   {"pandoc_image.rtf", 0.0},
    {"pandoc_list_legacy.rtf", 0.85},  {"rtfpipe_images.rtf", 0.0},
    {"rtfpipe_japanese.rtf", 0.75},    {"striprtf_hyperlinks.rtf", 0.45},
};

// Expected lines of files whose reference leaves list bullets and numbers out: our lines of
// list items start with the label and its TAB, which are taken off before the comparison.
struct ListLabel {
  const char* file;
  const char* label;
};
constexpr ListLabel kListLabels[] = {
    {"kota7_special-chars.rtf", "\u27A2\t"},  // the document's bullet, an arrowhead
};

// "contains:" lines that other readers' conventions put in the text and we leave out on
// purpose; for these we assert the opposite, so the text cannot leak in unnoticed.
struct Excluded {
  const char* file;
  const char* text;
  const char* why;
};
constexpr Excluded kExcluded[] = {
    {"tika_testRTFVarious.rtf", "This is the header text.", "headers are not body text"},
    {"tika_testRTFVarious.rtf", "This is the footer text.", "footers are not body text"},
};

// Windows-1252 texts that the long-text path must give for a file, in our own conventions:
// notes follow the body behind their marks, letters written with combining accents arrive
// composed, and a list item starts with its bullet or number (the hyphen bullet U+2043 has no
// Windows-1252 character).
struct AnsiText {
  const char* file;
  std::string_view ansi;
};
constexpr AnsiText kAnsiTexts[] = {
    {"tika_testRTFVarious.rtf", "Footnote appears here1\r\n"},
    {"tika_testRTFVarious.rtf", "\r\n1 This is a footnote."},
    {"tika_testRTFVarious.rtf", "\x95\tBullet 1\r\n\x95\tBullet 2\r\n\x95\tBullet 3\r\n"},
    {"tika_testRTFVarious.rtf", "1)\tNumber bullet 1\r\n2)\tNumber bullet 2\r\n3)\tNumber bullet 3\r\n"},
    {"pandoc_list_simple.rtf", "\x95\tone\r\n\x95\ttwo\r\n?\tsub\r\n\x95\tnew list\r\n"},
    {"rtfpipe_ListWord.rtf", "\x95\tBullet\r\n\x95\tBullet 2\r\n"},
    {"rtfpipe_ListWord.rtf", "1.\tList 1\r\n2.\tList 2\r\n"},
    {"striprtf_encoding.rtf", "associado 'e0 br\xF4nquios com leve"},
    {"striprtf_encoding.rtf", "algumas \xE1reas com bronquiectasias de tra\xE7\xE3o e"},
    {"striprtf_encoding.rtf", "N\xF3" "dulo pulmonar s\xF3lido"},
    {"striprtf_encoding.rtf", "cistos a\xE9reos"},
};

bool IsExcluded(const std::string& file, const std::string& text) {
  return std::any_of(std::begin(kExcluded), std::end(kExcluded),
                     [&](const Excluded& e) { return file == e.file && text == e.text; });
}

std::string PlainUtf8(const String& text) { return StringToUtf8(text); }

class CorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(CorpusTest, ReadsAndMeetsExpectations) {
  const fs::path path = kCorpus / GetParam();
  const std::string rtf = ReadFile(path);
  const WpDocument doc = ReadRtf(rtf);
  const String plain = WritePlainText(doc, {0, doc.text.size()}, false);
  const std::string text = PlainUtf8(plain);

  // the path the long-text routines take reads the same document from the widened bytes and gives
  // the same text, as Windows-1252
  auto edit = TWPCustomRtfEdit::CreateDynamic();
  edit->LoadFromString(AnsiToString(rtf), u"RTF-novariables", false);
  edit->CheckHasBody();
  EXPECT_TRUE(edit->Document().text == doc.text);
  EXPECT_EQ(edit->Document().cell_ends, doc.cell_ends);
  // and from the bytes themselves, unwidened, the same document
  auto from_bytes = TWPCustomRtfEdit::CreateDynamic();
  EXPECT_EQ(from_bytes->LoadFromBytes(rtf, u"RTF-novariables", false), rtf.starts_with("{\\rtf"));
  EXPECT_TRUE(from_bytes->Document().text == doc.text);
  EXPECT_EQ(from_bytes->Document().cell_ends, doc.cell_ends);
  EXPECT_TRUE(from_bytes->AsANSIWideString(u"ANSI", false, false) == edit->AsANSIWideString(u"ANSI", false, false));
  // the plain text the long-text routines take, asked for first, is the document's
  const String whole = WritePlainAnsiWide(doc, {0, doc.text.size()}, false);
  for (const bool bytes : {false, true}) {
    auto first = TWPCustomRtfEdit::CreateDynamic();
    if (bytes) first->LoadFromBytes(rtf, u"RTF-novariables", false);
    else first->LoadFromString(AnsiToString(rtf), u"RTF-novariables", false);
    EXPECT_TRUE(first->AsANSIWideString(u"ANSI", false, false) == whole) << "from bytes " << bytes;
  }
  if (const std::optional<String> direct = ReadPlainAnsiWide(rtf)) {
    EXPECT_TRUE(*direct == whole);
  }
  const std::string ansi = edit->AsANSIString(u"ANSI", false, false);
  EXPECT_EQ(ansi, PlainTextToAnsi(plain));
  for (const AnsiText& t : kAnsiTexts) {
    if (GetParam() == t.file) {
      EXPECT_NE(ansi.find(t.ansi), std::string::npos) << "missing: " << t.ansi;
    }
  }
  EXPECT_EQ(WritePlainAnsi(doc, {0, doc.text.size()}, true),
            PlainTextToAnsi(WritePlainText(doc, {0, doc.text.size()}, true)));
  // the String the long-text routines take is those bytes widened back, character for character
  for (const bool cells : {false, true}) {
    const String wide = edit->AsANSIWideString(u"ANSI", false, cells);
    const String widened = AnsiToString(edit->AsANSIString(u"ANSI", false, cells));
    EXPECT_TRUE(wide == widened) << "cells " << cells << ", lengths " << wide.size() << "/"
                                 << widened.size();
  }

  const fs::path base = path.string();
  if (const fs::path p = base.string() + ".expected-contains.txt"; fs::exists(p)) {
    for (std::string line : Lines(ReadFile(p))) {
      if (line.empty() || line[0] == '#') continue;
      // a note in parentheses after two blanks is not part of the text
      if (auto note = line.find("  ("); note != std::string::npos && line.back() == ')')
        line.erase(note);
      const auto colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << line;
      const std::string kind = line.substr(0, colon);
      const std::string value = line.substr(colon + 2);
      if (kind == "contains" && IsExcluded(GetParam(), value))
        EXPECT_EQ(text.find(value), std::string::npos) << "excluded text present: " << value;
      else if (kind == "contains")
        EXPECT_NE(text.find(value), std::string::npos) << "missing: " << value;
      else if (kind == "contains-ws")
        EXPECT_NE(CollapseWhitespace(text).find(CollapseWhitespace(value)), std::string::npos)
            << "missing: " << value;
      else if (kind == "not")
        EXPECT_EQ(text.find(value), std::string::npos) << "leaked: " << value;
      else
        ADD_FAILURE() << "unknown expectation: " << line;
    }
  }
  if (const fs::path p = base.string() + ".expected-lines.txt"; fs::exists(p)) {
    auto ours = Lines(text);
    for (const ListLabel& l : kListLabels)
      if (GetParam() == l.file)
        for (std::string& line : ours)
          if (line.starts_with(l.label)) line.erase(0, std::string_view(l.label).size());
    auto at = ours.begin();
    for (const std::string& line : Lines(ReadFile(p))) {
      auto found = std::find(at, ours.end(), line);
      EXPECT_NE(found, ours.end()) << "line missing or out of order: [" << line << "]";
      if (found != ours.end()) at = found + 1;
    }
  }
  for (const char* suffix : {".expected.txt", ".expected.native", ".expected.html"}) {
    const fs::path p = base.string() + suffix;
    if (!fs::exists(p)) continue;
    const std::string reference = ReadFile(p);
    const String theirs = std::string(suffix) == ".expected.native" ? NativeText(reference)
                          : std::string(suffix) == ".expected.html" ? HtmlText(reference)
                                                                     : Utf8ToString(reference);
    const double similarity = Similarity(Words(plain), Words(theirs));
    auto it = kMinSimilarity.find(GetParam());
    const double min = it == kMinSimilarity.end() ? kDefaultMinSimilarity : it->second;
    RecordProperty("similarity", std::to_string(similarity));
    EXPECT_GE(similarity, min) << suffix << "\n--- ours:\n" << text << "\n--- theirs:\n"
                               << StringToUtf8(theirs);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusTest, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param.substr(0, p.param.size() - 4);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTest);

// Under CI (CI=true) the corpus is required; elsewhere a missing corpus skips, visibly.
TEST(Corpus, IsPresent) {
  if (!fs::exists(kCorpus)) {
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "RTF corpus not found at " << kCorpus << ", required under CI";
    GTEST_SKIP() << "RTF corpus not found at " << kCorpus << " (configure with -DQB_RTF_CORPUS_DIR=...)";
  }
  EXPECT_EQ(CorpusFiles().size(), kCorpusFiles);
}

}  // namespace
