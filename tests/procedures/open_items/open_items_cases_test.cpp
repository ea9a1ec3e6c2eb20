// GetOpData on a book of a few items per case, each case showing one rule of the walk: which
// items and bookings write rows, what the merge, the retention sums and the end of the report
// change, and when a date bound is read.
#include <gtest/gtest.h>

#include <sstream>

#include "schema/client_tables.h"
#include "tests/procedures/open_items/book_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each case appends VALUES tuples in this column order; ERLEDIGT is 'T' or 'F', and dates are
// dd.mm.yyyy texts or NULL.
const char* const kOp =
    "INSERT INTO OP (BUCHID, OPTYP, BUCHTEXT, BELEGNR, SOLL, HABEN, BRUTTO, BEZAHLT, FAELLIG, BELEDDAT, ERLEDIGT) "
    "VALUES ";
// OPID links a booking to an item's BUCHID, and LFD orders the bookings of one item.
const char* const kBooking = "INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, UPTYP, SOLL, HABEN, BETRAG) VALUES ";
// The cases match an invoice to an item by NAME equal to the item's BELEGNR. A GEDRUCKT of 0 or -1
// leaves the invoice unprinted.
const char* const kInvoice = "INSERT INTO DOKUMENTE (ID, NAME, GEDRUCKT, DATUM) VALUES ";

struct Case {
  const char* what;
  std::vector<std::string> book;   // statements that fill OP, OPBUCH and DOKUMENTE
  std::vector<std::string> texts;  // the nine texts as SQL literals; missing ones are ''
  // "OPID BRUTTO:f" shows OPID as text and BRUTTO formatted like 15.00, joined by '|'.
  const char* columns;             // report columns shown, "name:f" with two decimals
  Lines rows;                      // in the order written
  Lines errors = {};
  // The text before '=' is replaced in the DDL by the text after it; the last case uses this to
  // add a CHECK constraint.
  const char* report_change = nullptr;  // "old=new" in the report table's columns
};

class OpenItemsCasesTest : public OpenItemsTest {
 protected:
  // Builds one SQL expression that joins the listed columns with '|'. A ":f" column uses printf
  // with two decimals, and NULL becomes "" in either form.
  Lines Shown(const std::string& columns) const {
    std::istringstream in(columns);
    std::string select, column;
    while (in >> column) {
      // The size check keeps a bare ":f" from counting as an amount with an empty name.
      const bool amount = column.size() > 2 && column.compare(column.size() - 2, 2, ":f") == 0;
      if (amount) column.resize(column.size() - 2);
      select += (select.empty() ? "" : " || '|' || ") +
                (amount ? "CASE WHEN " + column + " IS NULL THEN '' ELSE printf('%.2f', " + column + ") END"
                        : "ifnull(" + column + ", '')");
    }
    return client_->Column("SELECT " + select + " FROM #OP2REP ORDER BY rowid");
  }

  void Run(const Case& c) {
    SCOPED_TRACE(c.what);
    for (const char* table : {"OP", "OPBUCH", "DOKUMENTE"}) Sql(std::string("DELETE FROM ") + table);
    // Dropping and rebuilding the report table keeps a previous case's altered DDL from carrying
    // over.
    Sql("DROP TABLE #OP2REP");
    std::string ddl = qb::schema::kOp2RepSql;
    if (c.report_change) {
      const std::string change = c.report_change;
      const size_t eq = change.find('=');
      // Replaces eq characters, the length of the old text, at its first occurrence in the DDL.
      ddl.replace(ddl.find(change.substr(0, eq)), eq, change.substr(eq + 1));
    }
    Script(ddl);
    for (const auto& st : c.book) Sql(st);
    auto o = Call(c.texts);
    EXPECT_EQ(o.errors, c.errors);
    EXPECT_EQ(Shown(c.columns), c.rows);
  }
};

TEST_F(OpenItemsCasesTest, WhichItemsAndBookingsWriteRows) {
  // A credit of type 6 is collected when it has no invoice or a printed one, and GEDRUCKT -1
  // counts as unprinted. The document date falls back to BELEDDAT. A booking skipped by the type
  // filter does not stop later admitted ones. A booking row takes the account chosen by the item's
  // type. A retention of another type stays a plain row, while a type-0 retention adds to BRUTTO
  // and SEBBRUTTO (40 + 4 = 44).
  const Case cases[] = {
      {"a credit whose invoice is not printed is not collected; one without an invoice is",
       {kInvoice + std::string("('3', 'G1', 0, NULL)"),
        kOp + std::string("('3001', '6', '', 'G1', '', '70001', 0, 30, NULL, NULL, 'F'), "
                          "('3002', '6', '', 'G2', '', '70002', 0, 5, NULL, NULL, 'F')")},
       {},
       "OPID OPTYP NUMMER GUTHABEN:f",
       {"3002|6|70002|5.00"}},
      {"an invoice printed -1 times is not printed",
       {kInvoice + std::string("('3', 'P1', -1, '05.02.2024'), ('3', 'P2', 1, '05.02.2024')"),
        kOp + std::string("('3061', '5', '', 'P1', '20002', '', 10, 0, NULL, NULL, 'F'), "
                          "('3062', '5', '', 'P2', '20002', '', 10, 0, NULL, NULL, 'F')")},
       {},
       "OPID",
       {"3062"}},
      {"the document date is the invoice's DATUM, without an invoice the item's BELEDDAT",
       {kInvoice + std::string("('3', 'N2', 1, '05.02.2024')"),
        kOp + std::string("('3011', '5', '', 'N1', '20002', '', 10, 0, '01.02.2024', '03.02.2024', 'F'), "
                          "('3012', '5', '', 'N2', '20002', '', 10, 0, '01.02.2024', '03.02.2024', 'F')")},
       {},
       "OPID BELEGDAT FAELLIG",
       {"3011|2024-02-03|2024-02-01", "3012|2024-02-05|2024-02-01"}},
      {"an item none of whose bookings has an admitted type gets its item row",
       {kOp + std::string("('3021', '5', '', 'B1', '20002', '', 10, 0, NULL, NULL, 'F')"),
        kBooking + std::string("(901, '3021', 1, '1', '', '20002', '8000', 2)")},
       {"'5'"},
       "OPID OPBUCHID OPTYP KONTO BETRAG",
       {"3021||5||"}},
      {"bookings of admitted types after one of another type each get a row",
       {kOp + std::string("('3101', '0', '', 'K1', '20002', '8000', 10, 0, NULL, NULL, 'F')"),
        kBooking + std::string("(931, '3101', 1, '0', '', '20002', '8000', 1), (932, '3101', 2, '1', '', '20002', "
                               "'8000', 2), (933, '3101', 3, '2', '', '8000', '20002', 3)")},
       {"'02'"},
       "OPID OPBUCHID OPTYP",
       {"3101|931|0", "3101|933|2"}},
      {"a booking row's account follows the item's type, not the booking's",
       // Type 1 takes the account from SOLL (1600); type 0 would take it from HABEN (8400).
       {kOp + std::string("('3051', '1', '', 'K5', '1600', '8400', 10, 0, NULL, NULL, 'F')"),
        kBooking + std::string("(911, '3051', 1, '0', '', '1600', '8400', 1)")},
       {},
       "OPID OPBUCHID NUMMER KONTO",
       {"3051|911|8400|1600"}},
      {"only an item of type 0 marked SICHERHEITSEINBEHALT is a retention",
       {kOp + std::string("('3091', '5', 'Sicherheitseinbehalt', 'S1', '20002', '', 7, 0, NULL, NULL, 'F'), "
                          "('3092', '0', 'Sicherheitseinbehalt', 'S2', '20002', '', 4, 0, NULL, NULL, 'F'), "
                          "('3093', '0', 'Rechnung', 'S2', '20003', '', 40, 0, NULL, NULL, 'F')")},
       {},
       "OPID BRUTTO:f SEBBRUTTO:f",
       {"3091|7.00|", "3093|44.00|4.00"}},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(OpenItemsCasesTest, WhatMergesAndRetentionSumsChangeInTheRowsOfTheirKey) {
  // Items with the same document and party merge into the first one's rows, so BRUTTO 10 + 5 gives
  // 15, and any open item leaves the row open. Retentions add 1 + 2 to give 13 with SEBBRUTTO 3.
  // In the booking case, 3072 adds 1 and subtracts 2 from each row: 10 gives 9 and 20 gives 19. In
  // the last case, 110 breaks the CHECK and stays 60, while -60 + 50 gives -10.
  const Case cases[] = {
      {"an open row stays open when a done item merges into it",
       {kOp + std::string("('3041', '5', '', 'E1', '20002', '', 10, 0, NULL, NULL, 'F'), "
                          "('3042', '5', '', 'E1', '20002', '', 5, 0, NULL, NULL, 'T')")},
       {},
       "OPID BRUTTO:f ERLEDIGT",
       {"3041|15.00|0"}},
      {"a done row turns open when an open item merges into it",
       {kOp + std::string("('3041', '5', '', 'E1', '20002', '', 10, 0, NULL, NULL, 'T'), "
                          "('3042', '5', '', 'E1', '20002', '', 5, 0, NULL, NULL, 'F')")},
       {},
       "OPID BRUTTO:f ERLEDIGT",
       {"3041|15.00|0"}},
      {"retentions open, then done leave the document's done rows open",
       {kOp + std::string("('3043', '0', 'Rechnung', 'E2', '20002', '', 10, 0, NULL, NULL, 'T'), "
                          "('3044', '0', 'Sicherheitseinbehalt', 'E2', '20002', '', 1, 0, NULL, NULL, 'F'), "
                          "('3045', '0', 'Sicherheitseinbehalt', 'E2', '20002', '', 2, 0, NULL, NULL, 'T')")},
       {},
       "OPID BRUTTO:f SEBBRUTTO:f ERLEDIGT",
       {"3043|13.00|3.00|0"}},
      {"done retentions leave an open row open",
       {kOp + std::string("('3046', '0', 'Rechnung', 'E3', '20002', '', 10, 0, NULL, NULL, 'F'), "
                          "('3047', '0', 'Sicherheitseinbehalt', 'E3', '20002', '', 2, 0, NULL, NULL, 'T')")},
       {},
       "OPID BRUTTO:f SEBBRUTTO:f ERLEDIGT",
       {"3046|12.00|2.00|0"}},
      {"a merge adds all the item's bookings to every row of the key whose SOLL is the party",
       // Rows of 3071 show its bookings' BETRAG 10 and 20; 3072 adds 1 and takes 2 (UPTYP X) from each.
       {kOp + std::string("('3071', '5', '', 'M1', '20002', '', 10, 0, NULL, NULL, 'F'), "
                          "('3072', '5', '', 'M1', '20002', '', 5, 0, NULL, NULL, 'F')"),
        kBooking + std::string("(921, '3071', 1, '5', '', '20002', '8000', 10), (922, '3071', 2, '5', '', '20002', "
                               "'8000', 20), (923, '3072', 1, '5', '', '20002', '8000', 1), (924, '3072', 2, '5', "
                               "'X', '20002', '8000', 2)")},
       {},
       "OPID OPBUCHID BRUTTO:f BETRAG:f",
       {"3071|921|15.00|9.00", "3071|922|15.00|19.00"}},
      {"a merged row the table refuses keeps its values; the next row and the next items go on",
       // The booking rows of 3081 show BRUTTO 60 and, under a booking of type 0, -60; 3082 adds
       // 50, which only the second row can take.
       {kOp + std::string("('3081', '1', '', 'M2', '', '70001', 60, 0, NULL, NULL, 'F'), "
                          "('3082', '1', '', 'M2', '', '70001', 50, 0, NULL, NULL, 'F'), "
                          "('3083', '1', '', 'M3', '', '70001', 1, 0, NULL, NULL, 'F')"),
        kBooking + std::string("(941, '3081', 1, '1', '', '1600', '70001', 1), (942, '3081', 2, '0', '', '1600', "
                               "'70001', 1)")},
       {},
       "OPID OPBUCHID BRUTTO:f",
       {"3081|941|60.00", "3081|942|-10.00", "3083||1.00"},
       {},
       "BRUTTO Double,=BRUTTO Double CHECK (BRUTTO <= 100),"},
  };
  for (const auto& c : cases) Run(c);
}

// The due-date and document-date bounds, the sixth to eighth texts, are parsed only when an item
// reaches the date test. A bad bound therefore raises no error while every item is passed over
// earlier.
TEST_F(OpenItemsCasesTest, ADateBoundIsReadOnlyOnceAnItemReachesTheDateTest) {
  // Passed over before the date test: a credit, an item whose invoice is not printed, an item
  // of a type not admitted.
  const std::vector<std::string> passed_over = {
      kInvoice + std::string("('3', 'U1', 0, NULL)"),
      kOp + std::string("('3031', '6', '', 'C1', '', '70001', 0, 5, NULL, NULL, 'F'), "
                        "('3032', '5', '', 'U1', '20002', '', 10, 0, NULL, NULL, 'F'), "
                        "('3033', '7', '', 'T1', '20002', '', 10, 0, NULL, NULL, 'F')")};
  // 3034 is open, admitted by '56', and has no invoice, so it reaches the date test.
  std::vector<std::string> reached = passed_over;
  reached.push_back(kOp + std::string("('3034', '5', '', 'R1', '20002', '', 10, 0, NULL, NULL, 'F')"));
  // With '56' only the credit 3031 is listed. 3032's invoice is unprinted, and type 7 is not
  // admitted. In the last case the expected report is empty, and the one error quotes the bad
  // text.
  const Case cases[] = {
      {"a bad lower bound and no item that gets so far", passed_over, {"'56'", "''", "''", "''", "''", "'x'"}, "OPID",
       {"3031"}},
      {"a bad upper bound and no item that gets so far", passed_over, {"'56'", "''", "''", "''", "''", "''", "'x'"},
       "OPID", {"3031"}},
      {"a bad document-date bound and no item that gets so far", passed_over,
       {"'56'", "''", "''", "''", "''", "''", "''", "'x'"}, "OPID", {"3031"}},
      {"a bad lower bound and an item that gets so far", reached, {"'56'", "''", "''", "''", "''", "'x'"}, "OPID", {},
       {"1:'x' ist kein gültiges Datum"}},
  };
  for (const auto& c : cases) Run(c);
}

}  // namespace
