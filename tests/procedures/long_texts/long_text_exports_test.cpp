// GetLangText and SetLangText driven in-process as the server drives them: what __output,
// __error and the connection's #Langtext and #txdata hold after success and after each failure,
// and that the next call on the same connection works again.
#include <gtest/gtest.h>

#include "platform/engine/statement.h"
#include "tests/host/host_fixture.h"
#include "tests/support/sql_literals.h"

namespace {

using Rows = std::vector<std::string>;

// RTF the library writes for "Hallo" in Tahoma, 10 points, black, not bold.
constexpr char kHalloRtf[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;}\r\n\\pard\\plain\\f0\\fs20\\cf1 Hallo}";

// Calls the exported GetLangText and SetLangText directly with an id, a connection handle and a
// row-count pointer. Each test gets one connected client started under id 1.
class LongTextExportsTest : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    c_ = &Connect();
    // Start answers 0 when the id was registered for the connection.
    ASSERT_EQ(Start(1, *c_), 0u);
  }
  // Statements the engine's dialect does not speak: triggers that make one insert fail.
  void Raw(const std::string& sql) { qb::engine::ExecScript(c_->conn->db(), sql); }
  // A temporary trigger that aborts inserts into a table when the condition holds. The message
  // "refused by <name>" shows which fault caused an error row.
  void FailInsertsInto(const std::string& table, const std::string& when, const std::string& name) {
    Raw("CREATE TEMP TRIGGER " + name + " BEFORE INSERT ON \"" + table + "\" WHEN " + when +
        " BEGIN SELECT RAISE(ABORT, 'refused by " + name + "'); END");
  }

  // Fills __input with one RTFData value from the SQL expression and sets __output to a Res
  // Char(10) column.
  uint32_t CallGet(const std::string& blob_sql) {
    c_->PrepareCall("RTFData Blob", blob_sql, "Res Char(10)");
    return Call(GetLangText);
  }
  // Tests that want the output step to fail pass other output columns.
  uint32_t CallSet(const std::string& text_sql, const std::string& output = "Res Memo") {
    c_->PrepareCall("Text Memo", text_sql, output);
    return Call(SetLangText);
  }
  uint32_t Call(uint32_t (*e)(uint32_t, uint64_t, uint32_t*)) {
    // Preset to 4711 to catch a call that never writes the count; after the id lookup it must
    // always be 1.
    rows_ = 4711;
    uint32_t rc = e(id_, c_->handle, &rows_);
    EXPECT_EQ(rows_, 1u) << "the row count is 1 whatever happens after the lookup";
    return rc;
  }
  void SetLangTextFailures(bool then_again);
  // Reads every row, so rows left from an earlier call would show.
  Rows Langtext() const { return c_->Column("SELECT text FROM #Langtext"); }
  Rows Txdata() const { return c_->Column("SELECT * FROM #txdata"); }

  ClientConnection* c_ = nullptr;
  // Matches Start in SetUp; SetLangTextFailures counts it up for each fresh connection.
  uint32_t id_ = 1;
  uint32_t rows_ = 0;
};

// Each input must give the marker LANGTEXTOK in __output and exactly its own plain text as the
// only row of #Langtext. Text without an RTF start, including one after a leading blank, passes
// through unchanged, and \par becomes CRLF.
TEST_F(LongTextExportsTest, GetLangTextAnswersTheMarkerAndLeavesThePlainText) {
  struct Case {
    const char* blob_sql;
    std::string text;
  } cases[] = {
      {"x'7B5C72746631204865206973206E6F7420686F6D652E7D'", "He is not home."},  // {\rtf1 He is not home.}
      {"CAST('{\\rtf1\\ansi Gr\\''fc\\''df Gott\\par it''s}' AS BLOB)", "Grüß Gott\r\nit's"},
      {"CAST('kein RTF, it''s plain' AS BLOB)", "kein RTF, it's plain"},
      {"CAST(' {\\rtf1 leading blank}' AS BLOB)", " {\\rtf1 leading blank}"},
      {"x''", ""},
      {"NULL", ""},
      {"x'7B5C72746631'", ""},                 // "{\rtf1", truncated
      {"x'7B5C727466317B7B7B41'", "A"},        // unbalanced braces
      {"x'7B5C7274663120E4FF7D'", "äÿ"},       // Windows-1252 bytes as they stand
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.blob_sql);
    EXPECT_EQ(CallGet(k.blob_sql), 0u);
    EXPECT_EQ(c_->Output(), Rows{"LANGTEXTOK"});
    // A single row shows that #Langtext was emptied before the new text went in.
    EXPECT_EQ(Langtext(), Rows{k.text}) << "only this call's row";
    EXPECT_TRUE(c_->Errors().empty());
  }
}

// A missing RTFData column is treated as empty text, not as an error.
TEST_F(LongTextExportsTest, GetLangTextWithoutTheFieldRTFDataAnswersTheEmptyText) {
  c_->PrepareCall("Other Blob", "CAST('{\\rtf1 x}' AS BLOB)", "Res Char(10)");
  EXPECT_EQ(Call(GetLangText), 0u);
  EXPECT_EQ(c_->Output(), Rows{"LANGTEXTOK"});
  EXPECT_EQ(Langtext(), Rows{""});
  EXPECT_TRUE(c_->Errors().empty());
}

TEST_F(LongTextExportsTest, GetLangTextKeepsATextLongerThanItsColumnWhole) {
  std::string words;
  while (words.size() < 20000) words += "Wort " + std::to_string(words.size()) + " ";
  // The column reads back without trailing blanks, so the last blank is dropped from the
  // expectation.
  words.pop_back();  // the column reads back without trailing blanks
  ASSERT_EQ(CallGet(HexLiteral("{\\rtf1 " + words + "}")), 0u);
  // The whole text of over 20000 characters comes back in one row.
  EXPECT_EQ(Langtext(), Rows{words});
}

// Each case breaks one step, then checks that the call still returns 0, what __output holds, that
// #Langtext is empty and how many error rows exist. It then repairs the fault and checks that the
// next call works normally.
TEST_F(LongTextExportsTest, GetLangTextFailureTable) {
  struct Case {
    const char* what;
    std::function<void(LongTextExportsTest&)> fault;
    std::function<void(LongTextExportsTest&)> repair;
    Rows output;
    size_t errors;
  } cases[] = {
      {"__input cannot be opened",
       [](auto& t) { t.c_->conn->ExecuteUtf8("DROP TABLE __input"); }, [](auto&) {}, Rows{""}, 0},
      {"the marker row fails",
       [](auto& t) { t.FailInsertsInto("__output", "NEW.Res = 'LANGTEXTOK'", "no_marker"); },
       [](auto& t) { t.Raw("DROP TRIGGER no_marker"); }, Rows{""}, 0},
      {"the plain text holds a NUL character, which no statement can carry",
       [](auto& t) { t.c_->PrepareCall("RTFData Blob", "x'6A65747A00742E'", "Res Char(10)"); }, [](auto&) {},
       Rows{"LANGTEXTOK", ""}, 0},
      {"the #langtext row fails",
       [](auto& t) { t.FailInsertsInto("#Langtext", "1", "no_text"); },
       [](auto& t) { t.Raw("DROP TRIGGER no_text"); }, Rows{"LANGTEXTOK", ""}, 0},
      {"the fallback row fails as well",
       [](auto& t) {
         // With both inserts refused, only the marker remains and the fallback's refusal becomes
         // the one error row.
         t.FailInsertsInto("#Langtext", "1", "no_text");
         t.FailInsertsInto("__output", "NEW.Res = ''", "no_fallback");
       },
       [](auto& t) { t.Raw("DROP TRIGGER no_text; DROP TRIGGER no_fallback"); }, Rows{"LANGTEXTOK"}, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Leaves "vorher" in #Langtext, so the later empty check proves the failing call cleared it.
    ASSERT_EQ(CallGet("CAST('{\\rtf1 vorher}' AS BLOB)"), 0u);
    // Prepared again for every case, since the previous case may have changed __input.
    c_->PrepareCall("RTFData Blob", "CAST('{\\rtf1 jetzt}' AS BLOB)", "Res Char(10)");
    k.fault(*this);
    EXPECT_EQ(Call(GetLangText), 0u);
    EXPECT_EQ(c_->Output(), k.output);
    // Whatever step failed, the table was already cleared.
    EXPECT_EQ(Langtext(), Rows{}) << "emptied before the failure";
    auto errors = c_->Errors();
    ASSERT_EQ(errors.size(), k.errors);
    if (k.errors) {
      EXPECT_NE(errors[0].find("refused by no_fallback"), std::string::npos) << errors[0];
    }
    k.repair(*this);
    // After the repair, the same connection answers a plain call with no error rows.
    EXPECT_EQ(CallGet("CAST('{\\rtf1 danach}' AS BLOB)"), 0u);
    EXPECT_EQ(c_->Output(), Rows{"LANGTEXTOK"});
    EXPECT_EQ(Langtext(), Rows{"danach"});
    EXPECT_TRUE(c_->Errors().empty());
  }
}

// Without #Langtext the call still returns 0, but writes one error row that names the table and no
// output row.
TEST_F(LongTextExportsTest, GetLangTextWithoutItsTableWritesOneErrorRow) {
  ASSERT_EQ(CallGet("CAST('{\\rtf1 a}' AS BLOB)"), 0u);
  c_->conn->ExecuteUtf8("DROP TABLE #Langtext");
  EXPECT_EQ(CallGet("CAST('{\\rtf1 b}' AS BLOB)"), 0u);
  EXPECT_TRUE(c_->Output().empty());
  auto errors = c_->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("#Langtext"), std::string::npos) << errors[0];
  // The connection goes on: with its table back the next call answers.
  c_->conn->ExecuteUtf8("CREATE TABLE #Langtext (text Char(8000))");
  EXPECT_EQ(CallGet("CAST('{\\rtf1 c}' AS BLOB)"), 0u);
  EXPECT_EQ(Langtext(), Rows{"c"});
}

// SetLangText converts the text to RTF and writes the same RTF to __output's Res and to #txdata.
// With no config table the font is Tahoma at 10 points, which is fs20 in half points.
TEST_F(LongTextExportsTest, SetLangTextAnswersTheSameRtfInBothPlaces) {
  EXPECT_EQ(CallSet("'Hallo'"), 0u);
  EXPECT_EQ(c_->Output(), Rows{kHalloRtf});
  EXPECT_EQ(Txdata(), Rows{kHalloRtf});
  EXPECT_TRUE(c_->Errors().empty());
  // The configured font and size, read anew for every call. A size of 0 or no number is the
  // default 10 points; a negative size goes to the document as read, which takes its magnitude.
  c_->conn->ExecuteUtf8("CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40))");
  // The blanks around Arial must be trimmed, since the expected RTF holds plain Arial.
  c_->conn->ExecuteUtf8("INSERT INTO config VALUES ('DEFAULTWERTE', 'FONT', ' Arial ')");
  struct Size {
    const char* value;
    const char* half_points;
  } sizes[] = {{"12", "fs24"}, {"-12", "fs24"}, {"0", "fs20"}, {"zwölf", "fs20"}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.value);
    // Removes the previous size, so exactly one FONTGRÖßE row is read.
    c_->conn->ExecuteUtf8("DELETE FROM config WHERE PARAM_ID = 'FONTGRÖßE'");
    c_->conn->ExecuteUtf8(std::string("INSERT INTO config VALUES ('DEFAULTWERTE', 'FONTGRÖßE', '") + size.value + "')");
    EXPECT_EQ(CallSet("'Hallo'"), 0u);
    std::string arial = kHalloRtf;
    // "Tahoma" is 6 characters and "fs20" is 4, so each replace swaps exactly that token.
    arial.replace(arial.find("Tahoma"), 6, "Arial");
    arial.replace(arial.find("fs20"), 4, size.half_points);
    EXPECT_EQ(c_->Output(), Rows{arial});
    EXPECT_EQ(Txdata(), Rows{arial}) << "only this call's row";
  }
  // Blank texts give the empty RTF text.
  EXPECT_EQ(CallSet("'   '"), 0u);
  EXPECT_EQ(c_->Output(), Rows{""});
  EXPECT_EQ(Txdata(), Rows{""});
}

// Each failure of SetLangText, then (with `then_again`) the same call once the fault is gone.
void LongTextExportsTest::SetLangTextFailures(bool then_again) {
  // Most failures leave one error row starting with this text.
  const std::string minus_one = "-1:Fehler bei Ausführen der AEP auf ORV-Seite";
  struct Case {
    const char* what;
    std::string output_columns;
    std::function<void(LongTextExportsTest&)> fault;
    std::function<void(LongTextExportsTest&)> repair;
    Rows txdata;
    std::string error;  // the start of the one error row
  } cases[] = {
      {"__output lacks the column Res", "Other Memo", [](auto&) {}, [](auto&) {}, Rows{}, minus_one},
      {"#txdata lacks the column Text", "Res Memo",
       [](auto& t) {
         // #txdata exists again, but without a text column, so posting to it fails.
         t.c_->conn->ExecuteUtf8("DROP TABLE #txdata");
         t.c_->conn->ExecuteUtf8("CREATE TABLE #txdata (other blob)");
       },
       [](auto& t) {
         t.c_->conn->ExecuteUtf8("DROP TABLE #txdata");
         t.c_->conn->ExecuteUtf8("CREATE TABLE #txdata (text blob)");
       },
       Rows{}, minus_one},
      {"posting the #txdata row fails", "Res Memo", [](auto& t) { t.FailInsertsInto("#txdata", "1", "no_tx"); },
       [](auto& t) { t.Raw("DROP TRIGGER no_tx"); }, Rows{}, minus_one},
      {"posting the __output row fails", "Res Memo", [](auto& t) { t.FailInsertsInto("__output", "1", "no_out"); },
       [](auto&) {}, Rows{kHalloRtf}, minus_one},
      {"the -1 row fails as well", "Res Memo",
       [](auto& t) {
         // Even the -1 error row is refused, so the one error row that remains starts with
         // "7200:".
         t.FailInsertsInto("__output", "1", "no_out");
         t.FailInsertsInto("__error", "NEW.code = -1", "no_minus_one");
       },
       [](auto&) {}, Rows{kHalloRtf}, "7200:"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Without then_again, each case gets a new connection and id, so no fault left by one case
    // reaches the next.
    if (!then_again) {  // a connection of its own for each case
      c_ = &Connect();
      ASSERT_EQ(Start(++id_, *c_), 0u);
    }
    // Leaves "vorher" in #txdata, so k.txdata shows whether the failing call cleared it or wrote
    // the new RTF. When only __output fails, #txdata already holds the new RTF, which shows that
    // #txdata is written first.
    ASSERT_EQ(CallSet("'vorher'"), 0u);
    c_->PrepareCall("Text Memo", "'Hallo'", k.output_columns);
    k.fault(*this);
    // Failures are reported through __error; the return code stays 0.
    EXPECT_EQ(Call(SetLangText), 0u);
    EXPECT_EQ(c_->Output(), Rows{}) << "no row reaches __output";
    EXPECT_EQ(Txdata(), k.txdata);
    auto errors = c_->Errors();
    ASSERT_EQ(errors.size(), 1u);
    // rfind at position 0 is a prefix test.
    EXPECT_EQ(errors[0].rfind(k.error, 0), 0u) << errors[0];
    k.repair(*this);
    if (!then_again) continue;
    // With then_again, the repaired connection must answer the same call fully.
    EXPECT_EQ(CallSet("'Hallo'"), 0u);
    EXPECT_EQ(c_->Output(), Rows{kHalloRtf});
    EXPECT_EQ(Txdata(), Rows{kHalloRtf});
    EXPECT_TRUE(c_->Errors().empty());
  }
}

TEST_F(LongTextExportsTest, SetLangTextFailureTable) { SetLangTextFailures(false); }

TEST_F(LongTextExportsTest, SetLangTextWorksAgainAfterEachFailure) { SetLangTextFailures(true); }

// Without #txdata, the single error row names the table and is not the generic -1 row.
TEST_F(LongTextExportsTest, SetLangTextWithoutItsTableWritesOneErrorRow) {
  c_->conn->ExecuteUtf8("DROP TABLE #txdata");
  EXPECT_EQ(CallSet("'Hallo'"), 0u);
  EXPECT_TRUE(c_->Output().empty());
  auto errors = c_->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("#txdata"), std::string::npos) << errors[0];
  // npos from rfind at position 0 means the row does not start with "-1:".
  EXPECT_EQ(errors[0].rfind("-1:", 0), std::string::npos) << "not the -1 row";
}

// Only id 1 was started on this connection, so id 2 is refused with 5121. The row count stays at
// its preset value, and neither __output nor __error gets a row.
TEST_F(LongTextExportsTest, AnUnregisteredIdTouchesNothing) {
  c_->PrepareCall("Text Memo", "'Hallo'");
  for (auto e : {GetLangText, SetLangText}) {
    uint32_t rows = 4711;
    EXPECT_EQ(e(2, c_->handle, &rows), 5121u);
    EXPECT_EQ(rows, 4711u);
  }
  EXPECT_TRUE(c_->Output().empty());
  EXPECT_TRUE(c_->Errors().empty());
}

}  // namespace
