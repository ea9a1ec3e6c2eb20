// GetOpData on a small book, through its export: whole report rows against values worked out
// by hand, the filters, and the failures.
#include <gtest/gtest.h>

#include "schema/client_tables.h"
#include "tests/procedures/open_items/book_fixture.h"
#include "tests/procedures/open_items/small_book.h"

namespace {

class OpenItemsListTest : public OpenItemsTest {
 protected:
  void SetUp() override {
    OpenItemsTest::SetUp();
    Script(small_book::Script());
  }
};

using small_book::kFullReport;

TEST_F(OpenItemsListTest, AllTextsEmptyGiveTheWholeReport) {
  Sql("INSERT INTO #OP2REP (OPID) VALUES ('alt')");  // a leftover of an earlier call
  auto o = Call({});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(o.result, 0u);
  EXPECT_EQ(o.rows, 7u);
  auto report = Report();
  ASSERT_EQ(report.size(), kFullReport.size());
  for (size_t i = 0; i < report.size(); ++i) EXPECT_EQ(report[i], kFullReport[i]) << "row " << i + 1;
  // A second call gives the same report, not twice the rows.
  o = Call({});
  EXPECT_EQ(o.rows, 7u);
  EXPECT_EQ(Report(), kFullReport);
}

TEST_F(OpenItemsListTest, FiltersSelectItemsAndBookings) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::vector<std::string> opid_optyp;  // OPID:OPTYP of each row
  } cases[] = {
      {"type 1 only: its booking of type 1", {"'1'"}, {"1004:1"}},
      {"types 0 and 1", {"'01'"}, {"1001:0", "1004:0", "1004:1"}},
      {"a blank admits the empty type", {"'1 '"}, {"1004:1", "1011:"}},
      {"blanks only admit everything", {"'   '"}, {"1001:0", "1001:2", "1004:0", "1004:1", "1008:3", "1011:", "1007:6B"}},
      {"lower case is another letter", {"'a'"}, {}},
      {"credits only: both parties get a row of their own", {"'6'"}, {"1005:6", "1007:6B"}},
      {"party range", {"''", "'70000'", "'79999'"}, {"1004:0", "1004:1", "1007:6B"}},
      {"{n/a} passes a lower bound of digits", {"''", "'10000'", "''"}, {"1001:0", "1001:2", "1004:0", "1004:1", "1008:3", "1011:", "1007:6B"}},
      {"due dates of 2024, both bounds inclusive", {"''", "''", "''", "''", "''", "'01.01.2024'", "'31.12.2024'"},
       {"1001:0", "1001:2", "1005:6", "1007:6B"}},
      {"document dates from 15.01.2024", {"''", "''", "''", "''", "''", "''", "''", "'15.01.2024'"},
       {"1008:3", "1005:6", "1007:6B"}},
      {"account 8400", {"''", "''", "''", "'8400'", "'8400'"}, {"1001:0", "1001:2", "1008:3", "1011:", "1005:6", "1007:6B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = Call(c.texts);
    EXPECT_EQ(o.errors, std::vector<std::string>{});
    EXPECT_EQ(o.rows, c.opid_optyp.size());
    EXPECT_EQ(client_->Column("SELECT OPID || ':' || ifnull(OPTYP, '') FROM #OP2REP ORDER BY rowid"), c.opid_optyp);
  }
}

TEST_F(OpenItemsListTest, FilteredCallsKeepMergesAndRetentionSums) {
  // With types 0 and 1 the booking of type 2 is passed over; the merge and the retention still
  // reach the remaining row of 1001, and party 70001's credits are not collected (type 6 is out).
  auto o = Call({"'01'"});
  ASSERT_EQ(o.rows, 3u);
  auto report = Report();
  EXPECT_EQ(report[0], kFullReport[0]);
  std::string neg = kFullReport[2];
  neg.erase(neg.rfind("42.50"));
  EXPECT_EQ(report[1], neg);

  // Due in the first half of 2024: the retentions (due at the end of the year) are out, so the rows
  // of 1001 hold 1001 and 1002 only, and 1002 not being done makes them not done.
  o = Call({"''", "''", "''", "''", "''", "'01.01.2024'", "'30.06.2024'"});
  // Then the credit-only rows of both parties, which carry no amounts.
  EXPECT_EQ(o.rows, 4u);
  EXPECT_EQ(client_->Column("SELECT OPID || '|' || ifnull(printf('%.2f|%.2f|%.2f|%d', BRUTTO, SKONTO, BEZAHLT, "
                            "ERLEDIGT), '') || '|' || ifnull(SEBBRUTTO, '') FROM #OP2REP ORDER BY rowid"),
            (std::vector<std::string>{"1001|129.00|4.25|3.00|0|", "1001|129.00|4.25|3.00|0|",
                                      "1005|0.00|0.00|0.00|0|", "1007|0.00|0.00|0.00|0|"}));
}

TEST_F(OpenItemsListTest, FailuresBecomeOneErrorRowAndKeepWhatWasPosted) {
  // A due-date bound that is no date fails at the first item that reaches the test.
  auto o = Call({"''", "''", "''", "''", "''", "'31.02.2024'"});
  EXPECT_EQ(o.result, 0u);
  EXPECT_EQ(o.rows, 4711u);
  EXPECT_EQ(o.errors, std::vector<std::string>{"1:'31.02.2024' ist kein gültiges Datum"});
  // An upper bound is parsed only once the lower bound admits an item: 1008 (2099) is the first.
  o = Call({"''", "''", "''", "''", "''", "'01.01.2050'", "'x'"});
  EXPECT_EQ(o.errors, std::vector<std::string>{"1:'x' ist kein gültiges Datum"});
  // A blank is not an empty bound.
  o = Call({"''", "''", "''", "''", "''", "' '"});
  EXPECT_EQ(o.errors, std::vector<std::string>{"1:' ' ist kein gültiges Datum"});

  // A report table without GUTHABEN fails in the end step, after the walk posted its rows.
  Sql("DROP TABLE #OP2REP");
  std::string ddl = qb::schema::kOp2RepSql;
  ddl.replace(ddl.find(",\n  GUTHABEN Double"), std::string(",\n  GUTHABEN Double").size(), "");
  Script(ddl);
  o = Call({});
  EXPECT_EQ(o.result, 0u);
  EXPECT_EQ(o.rows, 4711u);
  EXPECT_EQ(o.errors, std::vector<std::string>{"1:#OP2REP: Das Feld 'GUTHABEN' wurde nicht gefunden"});
  EXPECT_EQ(ReportColumn("OPID"), (std::vector<std::string>{"1001", "1001", "1004", "1004", "1008", "1011"}));
  // The end step walks in SBELEGNR order and stops at the first row of party 70001 (E200),
  // before the rows of R100 take their retention sums.
  EXPECT_EQ(ReportColumn("SEBBRUTTO"), (std::vector<std::string>{"", "", "", "", "", ""}));

  // No report table, no index on it, no OP: each a clear error; the next call works.
  Sql("DROP TABLE #OP2REP");
  o = Call({});
  EXPECT_EQ(o.errors, std::vector<std::string>{"7041:Tabelle nicht gefunden: #OP2REP"});
  Sql("CREATE TABLE #OP2REP (OPID Char(12))");
  o = Call({});
  ASSERT_EQ(o.errors.size(), 1u);
  EXPECT_NE(o.errors[0].find("SBELEGNR"), std::string::npos) << o.errors[0];
  Sql("DROP TABLE #OP2REP");
  Script(qb::schema::kOp2RepSql);
  Sql("ALTER TABLE OP RENAME TO OP_ALT");
  o = Call({});
  EXPECT_EQ(o.errors, std::vector<std::string>{"7041:Tabelle nicht gefunden: OP"});
  Sql("ALTER TABLE OP_ALT RENAME TO OP");
  o = Call({});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(Report(), kFullReport);
}

TEST_F(OpenItemsListTest, BookingsAreFoundByTheFirstTenCharactersOfTheItemNumber) {
  Sql("INSERT INTO OP (BUCHID, OPTYP, BELEGNR, SOLL, BRUTTO, FAELLIG) VALUES "
      "('101234567890', '5', 'L1', '20002', 10, '01.01.2024'), ('1012', '5', 'L2', '20002', 20, '01.01.2024')");
  Sql("INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, SOLL, HABEN, BETRAG) VALUES "
      "(701, '1012345678', 2, '5', '20002', '8000', 2), (700, '1012345678', 1, '5', '20002', '8000', 1), "
      "(702, '1012', 1, '5', '20002', '8000', 3), (703, '1012', 999, '5', '20002', '8000', 4)");
  // "Altguthaben" leaves out only items of type 1.
  Sql("INSERT INTO OP (BUCHID, OPTYP, BUCHTEXT, BELEGNR, SOLL, BRUTTO) VALUES ('1013', '5', 'ALTGUTHABEN', 'L3', '20003', 5)");
  auto o = Call({"'5'"});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(client_->Column("SELECT OPID || ':' || ifnull(OPBUCHID, '') || ':' || ifnull(BETRAG, '') FROM #OP2REP ORDER BY rowid"),
            (std::vector<std::string>{"1012:702:3.0", "1012:703:4.0", "101234567890:700:1.0", "101234567890:701:2.0",
                                      "1013::"}));
}

TEST_F(OpenItemsListTest, ItemsMergeByDocumentAndPartyAlsoBeyondTheBasicPlane) {
  // The merge key counts UTF-16 units: 'R😀' is three of them, in the document number as in the
  // party number.
  Sql("DELETE FROM OP");
  Sql("INSERT INTO OP (BUCHID, OPTYP, BELEGNR, SOLL, BRUTTO) VALUES ('2001', '5', 'R😀', '20002', 10), "
      "('2002', '5', 'R😀', '20002', 5), ('2003', '5', 'Q1', 'R😀', 7), ('2004', '5', 'Q1', 'R😀', 1)");
  Sql("INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, SOLL, HABEN, BETRAG) VALUES (801, '2001', 1, '5', '20002', '8000', 2)");
  auto o = Call({"'5'"});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(client_->Column("SELECT OPID || '|' || ifnull(OPBUCHID, '') || '|' || printf('%.2f', BRUTTO) FROM #OP2REP "
                            "ORDER BY rowid"),
            (std::vector<std::string>{"2001|801|15.00", "2003||8.00"}));
}

TEST_F(OpenItemsListTest, AnEmptyBookGivesAnEmptyReport) {
  Sql("DELETE FROM OP");
  Sql("INSERT INTO #OP2REP (OPID) VALUES ('alt')");
  auto o = Call({"'0'", "'1'", "'2'", "'3'", "'4'", "'kein'", "'Datum'", "'x'", "'y'"});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(o.rows, 0u);
  EXPECT_EQ(Report(), std::vector<std::string>{});
}

}  // namespace
