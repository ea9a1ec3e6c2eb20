// A small real database for the record table: table ART with character, date, number,
// logical, memo, blob and timestamp columns, three index tags, and a TAdsOrvTable on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "tables/ads_orv_table.h"
#include "tests/support/db_fixture.h"

class OrvTableTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    conn_.Execute(
        u"CREATE TABLE ART (NAME Char(10), KONTO Char(5), DATUM Date, BETRAG Double, AKTIV Logical, "
        u"NOTIZ Memo, BILD Blob, NR Integer, ZEIT Timestamp, PREIS Numeric(10,2))");
    // Record numbers 1..5 in this order; names deliberately not in record order.
    const char16_t* rows[] = {
        u"('Meier', '200', '05.01.2024', 150.5, 'T', 'erste', NULL, 1, NULL, 1.5)",
        u"('Abel', '100', '01.02.2024', 20, 'F', NULL, NULL, 2, NULL, NULL)",
        u"('Schulz', '300', '15.03.2023', 999.99, 'T', '', NULL, 3, NULL, NULL)",
        u"('Meyer', '200', '01.01.2024', 75, 'F', 'vierte', NULL, 42, NULL, NULL)",
        u"('Abelt', '100', NULL, NULL, NULL, NULL, NULL, 5, NULL, NULL)",
    };
    for (auto r : rows) conn_.Execute(String(u"INSERT INTO ART VALUES ") + r);
    Run({u"CREATE INDEX NAME ON ART (NAME)", u"CREATE INDEX KONTO ON ART (KONTO)",
         u"CREATE INDEX NAMEKTO ON ART (NAME, KONTO)"});
    table_ = Open();
  }

  std::unique_ptr<TAdsOrvTable> Open(const String& name = u"ART") { return OpenTable<TAdsOrvTable>(name); }

  void Run(std::initializer_list<const char16_t*> statements) {
    for (auto sql : statements) conn_.Execute(sql);
  }

  /// Record numbers from the first record to the end.
  static std::vector<int64_t> WalkAll(TAdsOrvTable& t) {
    std::vector<int64_t> out;
    for (t.GoTop(); !t.Eof(); t.Next()) out.push_back(t.RecNo());
    return out;
  }

  /// Counts the scroll events the table fires.
  struct Events {
    int before = 0, after = 0;
  };
  Events& Watch(TAdsOrvTable& t) {
    events_ = {};
    t.BeforeScroll = [this](TDataSet*) { ++events_.before; };
    t.AfterScroll = [this](TDataSet*) { ++events_.after; };
    return events_;
  }

  std::unique_ptr<TAdsOrvTable> table_;
  Events events_;
};

using Recs = std::vector<int64_t>;

/// The exception of type E that `call` raised, or nothing when it raised none.
template <class E>
std::optional<E> Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const E& e) {
    return e;
  }
  return std::nullopt;
}
