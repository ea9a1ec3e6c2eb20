// A small real database: table KUNDEN with character, date, number, logical, memo and blob
// columns, two index tags, and a table object on it.
#pragma once

#include <vector>

#include "platform/data/ads_table.h"
#include "tests/support/db_fixture.h"

class TableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    conn_.Execute(
        u"CREATE TABLE KUNDEN (NAME Char(10), KONTO Char(5), DATUM Date, BETRAG Double, "
        u"AKTIV Logical, NOTIZ Memo, BILD Blob, NR Integer)");
    // Record numbers 1..6 in this order; names deliberately not in record order.
    const char16_t* rows[] = {
        u"('Meier', '200', '05.01.2024', 150.5, 'T', 'erste', NULL, 1)",
        u"('Abel', '100', '01.02.2024', 20, 'F', NULL, NULL, 2)",
        u"('Schulz', '300', '15.03.2023', 999.99, 'T', '', NULL, 3)",
        u"('Meyer', '200', '01.01.2024', 75, 'F', 'vierte', NULL, 4)",
        u"('Abelt', '100', NULL, NULL, NULL, NULL, NULL, 5)",
        u"('Zander', '400', '31.12.2024', -5, 'T', 'sechste', NULL, 6)",
    };
    for (auto r : rows) conn_.Execute(String(u"INSERT INTO KUNDEN VALUES ") + r);
    conn_.Execute(u"CREATE INDEX NAME ON KUNDEN (NAME)");
    conn_.Execute(u"CREATE INDEX KONTODAT ON KUNDEN (KONTO, DATUM)");
    table_ = Open();
  }

  std::unique_ptr<TAdsTable> Open(const String& name = u"KUNDEN") { return OpenTable<TAdsTable>(name); }

  /// Record numbers from the record in view to the end.
  static std::vector<int64_t> Walk(TAdsTable& t) {
    std::vector<int64_t> out;
    while (!t.Eof()) {
      out.push_back(t.RecNo());
      t.Next();
    }
    return out;
  }
  static std::vector<int64_t> WalkAll(TAdsTable& t) {
    t.First();
    return Walk(t);
  }
  static String Name(TAdsTable& t) { return t.FieldByName(u"NAME").AsString(); }

  std::unique_ptr<TAdsTable> table_;
};

using Recs = std::vector<int64_t>;
