// A small book of open items with every kind of item the report knows, and its report worked
// out by hand. The in-process tests and the tests through the quillbex program share it.
#pragma once

#include <string>
#include <vector>

namespace small_book {

/// One report row as the tests compare it: the 42 columns joined by '|'.
inline std::string Row(std::initializer_list<const char*> columns) {
  std::string out;
  bool first = true;
  for (const char* c : columns) {
    if (!first) out += '|';
    first = false;
    out += c;
  }
  return out;
}

/// The book's rows of OP, DOKUMENTE and OPBUCH as a script of INSERT statements.
inline std::string Script() {
  std::string script;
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
  for (int i : {4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}) script += op + std::string(items[i]) + ";\n";
  script += std::string("INSERT INTO DOKUMENTE (ID, NAME, PROJNAME, NUMMER, BETREFF, GEDRUCKT, DATUM, STATUS) VALUES "
      "('3', 'R100', 'Projekt Süd', 'RE-100', 'Maler''s Arbeiten', 1, '10.01.2024', 2), "
      "('3', 'S300', 'Halle', 'RE-300', 'Wartung', 2, '20.02.2024', 1), "
      "('3', 'U400', 'X', 'RE-400', 'Y', 0, '01.01.2024', 0), "
      "('1', 'E200', 'Angebot', 'AN-200', 'Z', 0, '01.01.2024', 0);\n");
  script += std::string("INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, UPTYP, SOLL, HABEN, BELEGNR, BUCHTEXT, USTSCHL, BETRAG, "
      "DATEVEXP, BUCHDATE, WERTDATE) VALUES "
      "(501, '1001', 1, '0', '', '10001', '8400', 'R100', 'Erlös', '19', 119, 1, '10.01.2024', '11.01.2024'), "
      "(502, '1001', 2, '2', 'X', '1200', '10001', 'R100', 'Skonto', '', 20, 0, '12.01.2024', NULL), "
      "(511, '1002', 1, '0', 'X', '10001', '8400', 'R100', 'Nachtrag', '', 4, 0, '20.01.2024', NULL), "
      "(512, '1002', 2, '0', 'Y', '10001', '8400', 'R100', 'Nachtrag', '', 10, 0, '21.01.2024', NULL), "
      "(602, '1004', 2, '1', '', '1600', '70001', 'E200', 'Zahlung', '', 50, 0, '05.03.2024', NULL), "
      "(601, '1004', 1, '0', '', '3300', '70001', 'E200', 'Wareneingang', '', 238, 0, '01.03.2024', NULL), "
      "(999, '10041', 1, '0', '', '3300', '70001', 'E200', 'Fremd', '', 1000, 0, '01.03.2024', NULL);\n");
  return script;
}

/// An SQL expression giving each #OP2REP row in the form of Row(): amounts with two decimals,
/// dates as YYYY-MM-DD, flags 0/1, nothing for NULL.
inline std::string ReportRowSql() {
  static const char* kColumns[][2] = {
      {"OPID", "t"},      {"LFDNR", "t"},     {"LFDNR_SORT", "t"}, {"OPBELEGNR", "t"},  {"FAELLIG", "t"},
      {"MAHNSTUFE", "t"}, {"BRUTTO", "f"},    {"NETTO", "f"},      {"STEUER", "f"},     {"OFFEN", "f"},
      {"SKONTO", "f"},    {"MINDERUNG", "f"}, {"BEZAHLT", "f"},    {"ERLEDIGT", "t"},   {"BELEGDAT", "t"},
      {"ERFASSD", "t"},   {"ISNETTO", "t"},   {"USER", "t"},       {"KONTO", "t"},      {"NUMMER", "t"},
      {"OPTEXT", "t"},    {"PROJEKT", "t"},   {"DOKNUMMER", "t"},  {"DOKBETREFF", "t"},  {"DOKSTATUS", "t"},
      {"RABUCHEXP", "f"}, {"HABEN", "t"},     {"SOLL", "t"},       {"BELEGNR", "t"},    {"BUCHTEXT", "t"},
      {"USTSCHL", "t"},   {"BUCHDAT", "t"},   {"WERTDATE", "t"},   {"BETRAG", "f"},     {"DATEVEXP", "f"},
      {"OPBUCHID", "t"},  {"UPTYP", "t"},     {"OPTYP", "t"},      {"SEBBRUTTO", "f"},  {"SEBNETTO", "f"},
      {"SEBSTEUER", "f"}, {"GUTHABEN", "f"}};
  std::string select;
  for (const auto& c : kColumns) {
    std::string col = std::string("\"") + c[0] + "\"";
    std::string v = c[1][0] == 'f' ? "CASE WHEN " + col + " IS NULL THEN '' ELSE printf('%.2f', " + col + ") END"
                                   : "ifnull(" + col + ", '')";
    select += (select.empty() ? "" : " || '|' || ") + v;
  }
  return select;
}

// The whole report, every column worked out from the book above.
inline const std::vector<std::string> kFullReport = {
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

}  // namespace small_book
