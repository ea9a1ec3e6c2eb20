// GetOpData on a small book, through its export: whole report rows against values worked out
// by hand, the filters, and the failures.
#include <gtest/gtest.h>

#include "tests/procedures/open_items/book_fixture.h"

namespace {

std::string Row(std::initializer_list<const char*> columns) {
  std::string out;
  for (const char* c : columns) out += (out.empty() && c == *columns.begin() ? "" : "|") + std::string(c);
  return out;
}

class OpenItemsListTest : public OpenItemsTest {
 protected:
  void SetUp() override {
    OpenItemsTest::SetUp();
    const char* op =
        "INSERT INTO OP (BUCHID, LFDNR, OPTYP, BUCHTEXT, BELEGNR, PROJEKT, SOLL, HABEN, BRUTTO, NETTO, STEUER, "
        "OFFEN, BEZAHLT, MINDERUNG, SKONTOI1, SKONTOI2, GEAENDERT, FAELLIG, BELEDDAT, ERFASSD, NMAHNUNG, MAHNST, "
        "USER, ERLEDIGT, ISNETTO, RABUCHEXP) VALUES ";
    const char* items[] = {
        // An invoice with two bookings; the next item merges into both rows, the one after is its retention.
        "('1001', '7', '0', 'Rechnung  Bau', 'R100', 'PX', '10001', '8400', 119, 100, 19, 119, 0, 0, 1.5, 2.25, 0,"
        " '15.01.2024', '01.01.2024', '02.01.2024', NULL, 2, 5, 'T', 'T', 0.5)",
        "('1002', '8', '0', 'Nachtrag', 'R100', 'PX', '10001', '8400', 10, 8, 2, 10, 3, 1, 0.25, 0.25, 0,"
        " '20.01.2024', '01.01.2024', NULL, NULL, 0, 5, 'F', 'F', 0)",
        "('1003', '9', '0', 'Sicherheitseinbehalt 5%', 'R100', 'PX', '10001', '8400', 5.95, 5, 0.95, 5.95, 0, 0,"
        " 0, 0.1, 0, '31.12.2024', NULL, NULL, NULL, 0, 5, 'T', 'F', 0)",
        // A second retention of the same document, not yet done: the rows are no longer done either.
        "('1003A', '9', '0', 'sicherheitseinbehalt Rest', 'R100', 'PX', '10001', '8400', 1.19, 1, 0.19, 1.19, 0.5,"
        " 0.25, 0.05, 0.05, 0, '31.12.2024', NULL, NULL, NULL, 0, 5, 'F', 'F', 0)",
        // An incoming invoice without document: a booking of type 0 shows the amounts negated.
        "('1004', '', '1', 'Eingangsrechnung', 'E200', 'PE', '3300', '70001', 238, 200, 38, 238, 0, 0, 0, 0, 0,"
        " NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL)",
        // Credits: two of party 70001 (which has rows), one of 80002 (which has none).
        "('1005', '1', '6', 'Gutschrift', 'G1', '', '', '70001', 0, 0, 0, 0, 30, 0, 0, 0, 45000.5,"
        " '01.03.2024', NULL, NULL, NULL, 0, 7, 'F', 'F', 0)",
        "('1006', '2', '6', 'Gutschrift 2', 'G2', '', '', '70001', 0, 0, 0, 0, 12.5, 0, 0, 0, 45001,"
        " '02.03.2024', NULL, NULL, NULL, 0, 8, 'F', 'F', 0)",
        "('1007', '3', '6B', 'Guthaben', 'G3', '', '', '80002', 0, 0, 0, 0, 99, 0, 0, 0, 45002,"
        " '03.03.2024', NULL, NULL, NULL, 0, 4, 'F', 'F', 0)",
        // A type in no group: party "{n/a}"; no bookings: an item row; not due yet.
        "('1008', '12345678901', '3', 'a   b    c', 'S300', 'PS', 'S1', 'H1', 50, 40, 10, 50, 0, 0, 0, 0, 0,"
        " '31.12.2099', NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL)",
        // Left out: its invoice is not printed; an old credit of type 1.
        "('1009', '1', '0', 'Nicht gedruckt', 'U400', '', '10001', '8400', 1, 1, 0, 1, 0, 0, 0, 0, 0,"
        " '01.01.2024', NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL)",
        "('1010', '1', '1', 'altGuthaben Übertrag', 'A500', '', '3300', '70001', 5, 5, 0, 5, 0, 0, 0, 0, 0,"
        " '01.01.2024', NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL)",
        // An item with an empty type and little else.
        "('1011', NULL, '', NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
        " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
    };
    // Inserted out of SID order: the walk follows the index.
    for (int i : {4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}) Sql(op + std::string(items[i]));
    Sql("INSERT INTO DOKUMENTE (ID, NAME, PROJNAME, NUMMER, BETREFF, GEDRUCKT, DATUM, STATUS) VALUES "
        "('3', 'R100', 'Projekt Süd', 'RE-100', 'Maler''s Arbeiten', 1, '10.01.2024', 2), "
        "('3', 'S300', 'Halle', 'RE-300', 'Wartung', 2, '20.02.2024', 1), "
        "('3', 'U400', 'X', 'RE-400', 'Y', 0, '01.01.2024', 0), "
        "('1', 'E200', 'Angebot', 'AN-200', 'Z', 0, '01.01.2024', 0)");
    Sql("INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, UPTYP, SOLL, HABEN, BELEGNR, BUCHTEXT, USTSCHL, BETRAG, "
        "DATEVEXP, BUCHDATE, WERTDATE) VALUES "
        "(501, '1001', 1, '0', '', '10001', '8400', 'R100', 'Erlös', '19', 119, 1, '10.01.2024', '11.01.2024'), "
        "(502, '1001', 2, '2', 'X', '1200', '10001', 'R100', 'Skonto', '', 20, 0, '12.01.2024', NULL), "
        "(511, '1002', 1, '0', 'X', '10001', '8400', 'R100', 'Nachtrag', '', 4, 0, '20.01.2024', NULL), "
        "(512, '1002', 2, '0', 'Y', '10001', '8400', 'R100', 'Nachtrag', '', 10, 0, '21.01.2024', NULL), "
        "(602, '1004', 2, '1', '', '1600', '70001', 'E200', 'Zahlung', '', 50, 0, '05.03.2024', NULL), "
        "(601, '1004', 1, '0', '', '3300', '70001', 'E200', 'Wareneingang', '', 238, 0, '01.03.2024', NULL), "
        "(999, '10041', 1, '0', '', '3300', '70001', 'E200', 'Fremd', '', 1000, 0, '01.03.2024', NULL)");
  }
};

// The whole report, every column worked out from the book above.
const std::vector<std::string> kFullReport = {
    // 1001, booking 501: its own amounts plus 1002 (merged) plus the retentions 1003 and 1003A;
    // BETRAG 119 - 4 + 10.
    Row({"1001", "7", "0000000007", "R100", "2024-01-15", "2", "136.14", "114.00", "22.14", "136.14", "4.45",
         "1.25", "3.50", "0", "2024-01-10", "2024-01-02", "1", "5", "8400", "10001", "Rechnung Bau", "Projekt Süd",
         "RE-100", "Maler's Arbeiten", "2", "0.50", "8400", "10001", "R100", "Erlös", "19", "2024-01-10",
         "2024-01-11", "125.00", "1.00", "501", "", "0", "7.14", "6.00", "1.14", ""}),
    // 1001, booking 502: SOLL 1200 is not the party, so the merge leaves BETRAG; account 10001 has five
    // characters and the party 1200 four, so KONTO shows 1200.
    Row({"1001", "7", "0000000007", "R100", "2024-01-15", "2", "136.14", "114.00", "22.14", "136.14", "4.45",
         "1.25", "3.50", "0", "2024-01-10", "2024-01-02", "1", "5", "1200", "10001", "Rechnung Bau", "Projekt Süd",
         "RE-100", "Maler's Arbeiten", "2", "0.50", "10001", "1200", "R100", "Skonto", "", "2024-01-12", "",
         "20.00", "0.00", "502", "X", "2", "7.14", "6.00", "1.14", ""}),
    // 1004, booking 601 of type 0 under an item of type 1: amounts negated; no invoice, no dates.
    Row({"1004", "", "0000000000", "E200", "1900-01-01", "0", "-238.00", "-200.00", "-38.00", "-238.00", "0.00",
         "0.00", "0.00", "0", "1900-01-01", "", "0", "0", "3300", "70001", "Eingangsrechnung", "PE", "", "", "0",
         "0.00", "70001", "3300", "E200", "Wareneingang", "", "2024-03-01", "", "238.00", "0.00", "601", "", "0",
         "", "", "", "42.50"}),
    Row({"1004", "", "0000000000", "E200", "1900-01-01", "0", "238.00", "200.00", "38.00", "238.00", "0.00",
         "0.00", "0.00", "0", "1900-01-01", "", "0", "0", "1600", "70001", "Eingangsrechnung", "PE", "", "", "0",
         "0.00", "70001", "1600", "E200", "Zahlung", "", "2024-03-05", "", "50.00", "0.00", "602", "", "1", "",
         "", "", "42.50"}),
    // 1008: an item row; due in 2099 and never dunned: level -1.
    Row({"1008", "12345678901", "12345678901", "S300", "2099-12-31", "-1", "50.00", "40.00", "10.00", "50.00",
         "0.00", "0.00", "0.00", "0", "2024-02-20", "", "0", "0", "", "{n/a}", "a  b  c", "Halle", "RE-300",
         "Wartung", "1", "0.00", "H1", "S1", "", "", "", "2099-12-31", "", "", "", "", "", "3", "", "", "", ""}),
    // 1011: an empty type is the blank letter, stored without it.
    Row({"1011", "", "0000000000", "", "1900-01-01", "0", "1.00", "0.00", "0.00", "0.00", "0.00", "0.00",
         "0.00", "0", "1900-01-01", "", "0", "0", "", "{n/a}", "", "", "", "", "0", "0.00", "", "", "", "", "",
         "1900-01-01", "", "", "", "", "", "", "", "", "", ""}),
    // The credit of party 80002, which has no row of its own.
    Row({"1007", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "4", "", "80002", "", "", "",
         "", "", "", "80002", "", "", "", "", "", "", "", "", "", "", "6B", "", "", "", "99.00"}),
};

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
  std::string ddl = qb::server::kOp2RepSql;
  ddl.replace(ddl.find(",\n  GUTHABEN Double"), std::string(",\n  GUTHABEN Double").size(), "");
  Script(ddl);
  o = Call({});
  EXPECT_EQ(o.result, 0u);
  EXPECT_EQ(o.rows, 4711u);
  ASSERT_EQ(o.errors.size(), 1u);
  EXPECT_NE(o.errors[0].find("Das Feld 'GUTHABEN' wurde nicht gefunden"), std::string::npos) << o.errors[0];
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
  Script(qb::server::kOp2RepSql);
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

TEST_F(OpenItemsListTest, AnEmptyBookGivesAnEmptyReport) {
  Sql("DELETE FROM OP");
  Sql("INSERT INTO #OP2REP (OPID) VALUES ('alt')");
  auto o = Call({"'0'", "'1'", "'2'", "'3'", "'4'", "'kein'", "'Datum'", "'x'", "'y'"});
  EXPECT_EQ(o.errors, std::vector<std::string>{});
  EXPECT_EQ(o.rows, 0u);
  EXPECT_EQ(Report(), std::vector<std::string>{});
}

}  // namespace
