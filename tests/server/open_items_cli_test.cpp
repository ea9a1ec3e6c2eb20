// GetOpData through the quillbex program: a client script makes the application's tables and
// #OP2REP, declares the procedure, calls it and reads the report back; whole rows are compared
// with the small book's report worked out by hand.
#include <gtest/gtest.h>

#include "schema/client_tables.h"
#include "schema/declarations.h"
#include "schema/tables.h"
#include "tests/procedures/open_items/small_book.h"
#include "tests/server/cli_fixture.h"

namespace {

using namespace std::string_literals;

class OpenItemsCliTest : public CliTest {
 protected:
  // The book, the report table and the declaration, on a new database.
  static std::string BookScript() {
    return qb::schema::OpenItemsTablesSql() + small_book::Script() + qb::schema::kOp2RepSql +
           qb::schema::kGetOpDataDeclaration;
  }
  static std::string Select() { return "SELECT " + small_book::ReportRowSql() + " AS r FROM #OP2REP ORDER BY rowid;\n"; }
};

TEST_F(OpenItemsCliTest, TheClientReadsTheWholeReport) {
  Outcome o = Run(BookScript() + "EXECUTE PROCEDURE GetOpData('', '', '', '', '', '', '', '', '');\n" + Select());
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> want = {"Anzahl", "EXECUTE PROCEDURE GetOpData: 7 rows", "r"};
  want.insert(want.end(), small_book::kFullReport.begin(), small_book::kFullReport.end());
  EXPECT_EQ(Lines(o.out), want);
}

TEST_F(OpenItemsCliTest, TypeTextsKeepTheirBlanks) {
  // '1 ' admits type 1 and the empty type; '1' only type 1. The report table is read back each time.
  Outcome o = Run(BookScript() +
                  "EXECUTE PROCEDURE GetOpData('1 ', '', '', '', '', '', '', '', '');\n"
                  "SELECT OPID || ':' || ifnull(OPTYP, '') AS r FROM #OP2REP ORDER BY rowid;\n"
                  "EXECUTE PROCEDURE GetOpData('1', '', '', '', '', '', '', '', '');\n"
                  "SELECT OPID || ':' || ifnull(OPTYP, '') AS r FROM #OP2REP ORDER BY rowid;\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"Anzahl", "EXECUTE PROCEDURE GetOpData: 2 rows", "r", "1004:1",
                                                    "1011:", "Anzahl", "EXECUTE PROCEDURE GetOpData: 1 row", "r",
                                                    "1004:1"}));
}

TEST_F(OpenItemsCliTest, TheRowCountShowsInEveryFormat) {
  const std::string call = "EXECUTE PROCEDURE GetOpData('3', '', '', '', '', '', '', '', '');\n";
  Outcome table = Run(BookScript() + call, "--format table");
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(table.out.ends_with(" Anzahl\n--------\n(0 rows)\nEXECUTE PROCEDURE GetOpData: 1 row\n")) << table.out;
  // Each run is a new connection: it makes its own report table first.
  Outcome json = Run(qb::schema::kOp2RepSql + call, "--format json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.ends_with("\n[]\n{\"changes\":1,\"status\":\"EXECUTE PROCEDURE GetOpData: 1 row\"}\n")) << json.out;
  Outcome csv = Run(qb::schema::kOp2RepSql + call, "--format csv");
  EXPECT_EQ(Lines(csv.out), (std::vector<std::string>{"Anzahl", "EXECUTE PROCEDURE GetOpData: 1 row"}));
}

TEST_F(OpenItemsCliTest, BadInputIsReportedAndTheConnectionGoesOn) {
  Outcome o = Run(BookScript() +
                  "EXECUTE PROCEDURE GetOpData('', '', '', '', '', 'it''s', '', '', '');\n"
                  "EXECUTE PROCEDURE GetOpData('', '', '', '', '', 'Größe', '', '', '');\n" +
                  "EXECUTE PROCEDURE GetOpData('', '', '', '', '', '', '', '01.0\0" "1.2024', '');\n"s +
                  "EXECUTE PROCEDURE GetOpData('', '', '', '', '');\n"
                  "DROP TABLE #OP2REP;\n"
                  "EXECUTE PROCEDURE GetOpData('', '', '', '', '', '', '', '', '');\n" +
                  qb::schema::kOp2RepSql +
                  // A party bound with an apostrophe and an umlaut sorts after every party: only the
                  // credits, which no bound holds back, remain.
                  "EXECUTE PROCEDURE GetOpData('', '', 'ä''x', '', '', '', '', '', '');\n"
                  "SELECT OPID || ':' || OPTYP AS r FROM #OP2REP ORDER BY rowid;\n");
  EXPECT_NE(o.status, 0);
  const int n = 9 + 14 + 2 + 1;  // statements of the set-up: schema, book, report table, declaration
  auto err = Lines(o.err);
  ASSERT_EQ(err.size(), 5u) << o.err;
  EXPECT_EQ(err[0], "statement " + std::to_string(n + 1) + ": Error 1: 'it's' ist kein gültiges Datum");
  EXPECT_EQ(err[1], "statement " + std::to_string(n + 2) + ": Error 1: 'Größe' ist kein gültiges Datum");
  // The error row holds the NUL byte; the client reads it as \0.
  EXPECT_EQ(err[2], "statement " + std::to_string(n + 3) + ": Error 1: '01.0\\01.2024' ist kein gültiges Datum");
  EXPECT_EQ(err[3], "statement " + std::to_string(n + 4) +
                        ": Error 7301: Procedure GetOpData takes 9 arguments, 5 given");
  EXPECT_EQ(err[4], "statement " + std::to_string(n + 6) + ": Error 7041: Tabelle nicht gefunden: #OP2REP");
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"Anzahl", "EXECUTE PROCEDURE GetOpData: 2 rows", "r", "1005:6",
                                                    "1007:6B"}));
}

}  // namespace
