// GetLangText and SetLangText through the quillbex program: a text stored as RTF and read back,
// an RTF document of the shared corpus, and input that must not take the server down.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/sql_dialect.h"
#include "platform/rtf/plain_text_writer.h"
#include "platform/rtl/codepage.h"
#include "schema/declarations.h"
#include "tests/server/server_fixture.h"
#include "tests/support/sql_literals.h"

namespace {

const std::string kDeclarations =
    std::string(qb::schema::kGetLangTextDeclaration) + qb::schema::kSetLangTextDeclaration;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A text as an SQL string literal of the script.
std::string Literal(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::vector<nlohmann::json> results;  // one per statement that answered
  std::string err;

  // The one value of the only column of result `i`.
  std::string Value(size_t i, const char* column) const {
    if (i >= results.size() || !results[i].is_array() || results[i].size() != 1) return "<no single row>";
    return results[i][0].value(column, std::string("<no ") + column + ">");
  }
};

class LongTextsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUILLBEX_REGISTRY", dir_.File("registry").c_str(), 1);
    Outcome declared = Run(kDeclarations);
    ASSERT_EQ(declared.status, 0) << declared.err;
  }
  void TearDown() override { unsetenv("QUILLBEX_REGISTRY"); }

  Outcome Run(const std::string& script) {
    std::ofstream(dir_.File("script.sql"), std::ios::binary) << script;
    std::string cmd = Quote(QB_QUILLBEX_BIN) + " run " + Quote(dir_.File("app.db")) + " " +
                      Quote(dir_.File("script.sql")) + " --format json >" + Quote(dir_.File("stdout")) + " 2>" +
                      Quote(dir_.File("stderr"));
    int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = ReadFile(dir_.File("stderr"));
    std::istringstream out(ReadFile(dir_.File("stdout")));
    for (std::string line; std::getline(out, line);) {
      auto doc = nlohmann::json::parse(line, nullptr, false);
      if (doc.is_array()) o.results.push_back(std::move(doc));  // rows, not a "changes" status
    }
    return o;
  }

  // SetLangText of `text`, then GetLangText of the RTF it answered: the RTF and the plain text.
  std::pair<std::string, std::string> RoundTrip(const std::string& text) {
    Outcome set = Run("EXECUTE PROCEDURE SetLangText(" + Literal(text) +
                      ");\nSELECT text FROM #txdata;\n");
    EXPECT_EQ(set.status, 0) << set.err;
    std::string rtf = set.Value(0, "Res");
    EXPECT_EQ(set.Value(1, "text"), rtf) << "#txdata holds what __output answered";
    Outcome get = Run("EXECUTE PROCEDURE GetLangText(" + Literal(rtf) + ");\nSELECT text FROM #Langtext;\n");
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.Value(0, "Res"), "LANGTEXTOK");
    return {rtf, get.Value(1, "text")};
  }

  ScratchDir dir_;
};

TEST_F(LongTextsCliTest, StoredTextsComeBackAsTheyWere) {
  String long_text;  // counted in characters: ü, ö, Ä and € take more than one byte in UTF-8
  for (int line = 0; long_text.size() < 100000; ++line)
    long_text += Utf8ToString("Zeile " + std::to_string(line) + ": it's Grüße aus Köln, Äpfel für 5 €\r\n");
  long_text.resize(100000);
  if (long_text.back() == u'\r') long_text.back() = u'x';  // no line end cut in half
  const std::string hundred_thousand = StringToUtf8(long_text);
  struct Case {
    std::string text, want;
  } cases[] = {
      {"eins\r\nzwei\r\n\r\nvier", "eins\r\nzwei\r\n\r\nvier"},
      {"it's O'Brien's 'quoted' text", "it's O'Brien's 'quoted' text"},
      {"Grüße: Äpfel, Öl, Übermaß; ä ö ü ß €", "Grüße: Äpfel, Öl, Übermaß; ä ö ü ß €"},
      // #Langtext is a character column: it keeps leading blanks, not trailing ones.
      {"  Blanks around, {braces} and \\backslashes\\  ", "  Blanks around, {braces} and \\backslashes\\"},
      {hundred_thousand, hundred_thousand},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    auto [rtf, back] = RoundTrip(text);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf.substr(0, 80);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}"), std::string::npos) << rtf.substr(0, 200);
    EXPECT_NE(rtf.find("\\fs20\\cf1 "), std::string::npos) << "10 points, black, not bold";
    EXPECT_EQ(back.size(), want.size());
    EXPECT_TRUE(back == want) << "first difference at byte "
                              << std::mismatch(back.begin(), back.end(), want.begin(), want.end()).first - back.begin();
  }
}

TEST_F(LongTextsCliTest, LoneLineFeedsComeBackAsLineEndsAndForeignLettersAsQuestionMarks) {
  EXPECT_EQ(RoundTrip("a\nb").second, "a\r\nb");
  auto [rtf, back] = RoundTrip("Жук € ok");
  EXPECT_NE(rtf.find("\\u1046?"), std::string::npos) << rtf;
  EXPECT_EQ(back, "??? € ok");
}

TEST_F(LongTextsCliTest, CorpusDocumentsComeBackAsTheirPlainText) {
  // Documents without tables: the expectations separate cells their own way.
  for (const char* name : {"striprtf_ansicpg1250.rtf", "striprtf_french.rtf", "striprtf_TX_RTF32_18.0.541.501.rtf"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path rtf_file = std::filesystem::path(QB_RTF_CORPUS_DIR) / name;
    if (!std::filesystem::exists(rtf_file)) GTEST_SKIP() << "no RTF corpus at " << QB_RTF_CORPUS_DIR;
    std::string expected = ReadFile(rtf_file.string() + ".expected.txt");
    Outcome o = Run("EXECUTE PROCEDURE GetLangText(" + HexLiteral(ReadFile(rtf_file)) +
                    ");\nSELECT text FROM #Langtext;\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.Value(0, "Res"), "LANGTEXTOK");
    // The expectation ends lines with LF and the file with one line end; ours end with CR LF.
    std::string text;
    for (char c : o.Value(1, "text"))
      if (c != '\r') text += c;
    // Plain text holds only Windows-1252, with the reader's replacement for everything else.
    expected = StringToUtf8(AnsiToString(PlainTextToAnsi(Utf8ToString(expected))));
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text, expected);
  }
}

TEST_F(LongTextsCliTest, BadInputNeverTakesTheServerDown) {
  std::string fifty_mb = "{\\rtf1\\ansi ";
  while (fifty_mb.size() < 50u * 1024 * 1024) fifty_mb += "Langer Text mit \\'e4 und \\par ";
  fifty_mb += "Ende}";
  const size_t paragraphs = (fifty_mb.size() - 17) / 30;
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) & 0xFF);
  struct Case {
    const char* what;
    std::string arg;
    std::string text;  // what #Langtext holds; "*" for anything
  } cases[] = {
      {"not RTF", Literal("Nur Text, it's plain"), "Nur Text, it's plain"},
      {"truncated", Literal("{\\rtf1\\ansi{\\b fett"), "fett"},
      {"unbalanced", Literal("{\\rtf1 a}}}}{{{b"), "*"},
      {"truncated escape", Literal("{\\rtf1 x\\'"), "x"},
      {"binary", HexLiteral(binary), "*"},
      {"binary behind the RTF opening", HexLiteral("{\\rtf1 " + binary), "*"},
      {"empty", "X''", ""},
      {"NULL", "NULL", ""},
      {"50 MB", Literal(fifty_mb), "*"},
  };
  std::string script;
  for (const auto& k : cases)
    script += "EXECUTE PROCEDURE GetLangText(" + k.arg + ");\nSELECT length(text) AS n, text FROM #Langtext;\n";
  script += "EXECUTE PROCEDURE GetLangText('{\\rtf1 noch da}');\nSELECT text FROM #Langtext;\n";
  Outcome o = Run(script);
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(o.results.size(), 2 * std::size(cases) + 2) << o.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto& answer = o.results[2 * i];
    const auto& langtext = o.results[2 * i + 1];
    ASSERT_TRUE(answer.is_array() && !answer.empty());
    EXPECT_EQ(answer[0]["Res"], "LANGTEXTOK");
    if (answer.size() == 1) {
      // The marker and the text.
      ASSERT_EQ(langtext.size(), 1u);
      if (cases[i].text != "*") {
        EXPECT_EQ(langtext[0]["text"], cases[i].text);
      }
    } else {
      // A text the #langtext row cannot hold (a NUL byte ends the statement): the marker, then
      // the empty answer, and no row.
      EXPECT_EQ(cases[i].text, "*");
      EXPECT_EQ(answer.size(), 2u);
      EXPECT_EQ(answer[1]["Res"], "");
      EXPECT_TRUE(langtext.empty());
    }
  }
  // The 50 MB document: every paragraph whole, "Langer Text mit ä und " and a line end.
  const auto& big = o.results[2 * 8 + 1];
  ASSERT_TRUE(big.is_array() && big.size() == 1);
  EXPECT_EQ(big[0]["n"].get<int64_t>(), int64_t(paragraphs * 24 + 4));
  EXPECT_EQ(o.Value(2 * std::size(cases) + 1, "text"), "noch da");
}

TEST_F(LongTextsCliTest, MissingConnectionTablesGiveAnErrorRow) {
  Outcome o = Run("EXECUTE PROCEDURE SetLangText('x');\n"
                  "DROP TABLE #Langtext;\n"
                  "EXECUTE PROCEDURE GetLangText('{\\rtf1 x}');\n"
                  "DROP TABLE #txdata;\n"
                  "EXECUTE PROCEDURE SetLangText('x');\n"
                  "SELECT 'still serving' AS s;\n");
  EXPECT_NE(o.status, 0);
  std::istringstream err(o.err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << o.err;
  EXPECT_TRUE(lines[0].starts_with("statement 3: Error ")) << lines[0];
  EXPECT_NE(lines[0].find("#Langtext"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("statement 5: Error ")) << lines[1];
  EXPECT_NE(lines[1].find("#txdata"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("Error -1"), std::string::npos) << "not the store's own failure row";
  EXPECT_EQ(o.Value(o.results.size() - 1, "s"), "still serving");
}

// Startup makes #Langtext and #txdata at the connection's first call, often inside a transaction
// of the client's. Whatever the client then does to its transactions and settings, the long-text
// procedures answer as on a fresh connection; only a table the client dropped itself stays gone,
// and the call that needs it names it.
TEST_F(LongTextsCliTest, TheConnectionTablesOutliveWhatTheClientDoesToItsTransactions) {
  struct Case {
    const char* what;
    std::string script;
    std::string dropped;  // the table the client dropped, "" for none
  } cases[] = {
      {"rolled back", "BEGIN; EXECUTE PROCEDURE GetServerID(); ROLLBACK;", ""},
      {"rolled back after an error",
       "BEGIN; EXECUTE PROCEDURE SetLangText('x'); INSERT INTO Missing VALUES (1); ROLLBACK;", ""},
      {"rolled back after a failed call", "BEGIN; EXECUTE PROCEDURE GetLangText('x'); EXECUTE PROCEDURE Nope(); ROLLBACK;",
       ""},
      {"rolled back to a savepoint", "BEGIN; SAVEPOINT s; EXECUTE PROCEDURE GetServerID(); ROLLBACK TO s; COMMIT;", ""},
      {"rolled back twice", "BEGIN; EXECUTE PROCEDURE GetServerID(); ROLLBACK; BEGIN; SELECT 1; ROLLBACK;", ""},
      {"temporary storage changed", "EXECUTE PROCEDURE GetServerID(); PRAGMA temp_store = FILE;", ""},
      {"temporary storage changed after a rollback",
       "BEGIN; EXECUTE PROCEDURE GetServerID(); ROLLBACK; PRAGMA temp_store = FILE; PRAGMA temp_store = MEMORY;", ""},
      {"a drop rolled back with the call", "BEGIN; EXECUTE PROCEDURE SetLangText('x'); DROP TABLE #txdata; ROLLBACK;", ""},
      {"a drop rolled back", "EXECUTE PROCEDURE GetServerID(); BEGIN; DROP TABLE #Langtext; ROLLBACK;", ""},
      {"a drop rolled back after an error",
       "EXECUTE PROCEDURE GetServerID(); BEGIN; DROP TABLE #Langtext; SELECT * FROM Missing; ROLLBACK;", ""},
      {"dropped", "EXECUTE PROCEDURE GetServerID(); DROP TABLE #Langtext; BEGIN; ROLLBACK; PRAGMA temp_store = FILE;",
       "#Langtext"},
      {"dropped and committed",
       "BEGIN; EXECUTE PROCEDURE GetServerID(); COMMIT; BEGIN; DROP TABLE #txdata; COMMIT; BEGIN; ROLLBACK;", "#txdata"},
  };
  const std::string check =
      "SELECT 'check' AS marker;\n"
      "EXECUTE PROCEDURE GetLangText('{\\rtf1 hello}');\n"
      "SELECT text FROM #Langtext;\n"
      "EXECUTE PROCEDURE SetLangText('hello');\n"
      "SELECT text FROM #txdata;\n";
  ASSERT_EQ(Run(qb::schema::kGetServerIdDeclaration).status, 0);
  const Outcome fresh = Run(check);
  ASSERT_EQ(fresh.err, "");
  ASSERT_EQ(fresh.results.size(), 5u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = qb::engine::SplitStatements(c.script).size();
    Outcome o = Run(c.script + "\n" + check);
    // The results and errors of the check, by the check's statement (0 is the marker).
    auto marker = std::find(o.results.begin(), o.results.end(), fresh.results[0]);
    ASSERT_NE(marker, o.results.end()) << o.err;
    std::vector<nlohmann::json> results(marker, o.results.end());
    std::map<size_t, std::string> errors;
    std::istringstream err(o.err);
    for (std::string line; std::getline(err, line);) {
      size_t n = 0;
      if (std::sscanf(line.c_str(), "statement %zu:", &n) == 1 && n > before + 1) errors[n - before - 1] = line;
    }
    if (c.dropped.empty()) {
      EXPECT_EQ(errors, (std::map<size_t, std::string>{}));
      EXPECT_EQ(results, fresh.results);
      continue;
    }
    // The procedure and the SELECT that need the dropped table fail naming it; the others answer.
    const bool langtext = c.dropped == "#Langtext";
    EXPECT_EQ(errors.size(), 2u) << o.err;
    for (size_t n : {langtext ? 1u : 3u, langtext ? 2u : 4u})
      EXPECT_NE(errors[n].find(c.dropped), std::string::npos) << errors[n];
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(results.back(), fresh.results[langtext ? 4 : 2]);
  }
}

}  // namespace

namespace {

TEST(LongTextsDemoTest, TheDemoStoresALetterAndReadsItBack) {
  ScratchDir dir;
  setenv("QUILLBEX_REGISTRY", dir.File("registry").c_str(), 1);
  std::string cmd = Quote(QB_QUILLBEX_BIN) + " demo " + Quote(dir.File("demo")) + " >" + Quote(dir.File("out")) +
                    " 2>" + Quote(dir.File("err"));
  int raw = std::system(cmd.c_str());
  unsetenv("QUILLBEX_REGISTRY");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadFile(dir.File("err"));
  const std::string out = ReadFile(dir.File("out"));
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Mit freundlichen Grüßen"), 2u) << "stored and read back: " << out;
  EXPECT_EQ(count("für's Bauvorhaben \"Am Mühlbach\""), 2u) << out;
  EXPECT_EQ(count("{\\rtf1"), 1u) << out;
  EXPECT_EQ(count("LANGTEXTOK"), 1u) << out;
}

}  // namespace
