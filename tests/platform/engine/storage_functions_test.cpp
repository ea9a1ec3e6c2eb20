// Storage forms of dates and timestamps, checked against SQLite's own calendar.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/connection.h"
#include "platform/engine/statement.h"
#include "tests/support/calendar.h"
#include "tests/support/exhaustive.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

TEST(StorageFunctions, EveryDayIsStoredAsItsCalendarDateWithItsTimeOfDay) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("s.db"));
  // n: TDateTime day from 01.01.0001 to 31.12.9999; ms: a time of day that varies with the day.
  // A timestamp value is the day plus the time, or for days before 30.12.1899 the day minus it.
  Statement st(conn->db(),
               "WITH RECURSIVE d(n) AS (SELECT -693593 UNION ALL SELECT n + ?1 FROM d WHERE n + ?1 <= 2958465), "
               "v(n, ms) AS (SELECT n, (n * 7919 + 8640000000) % 86400000 FROM d) "
               "SELECT n, ms, qb_store('D', n), "
               "qb_store('S', CASE WHEN n < 0 THEN n - ms / 86400000.0 ELSE n + ms / 86400000.0 END) FROM v");
  st.BindInt(1, kExhaustiveStride);
  Calendar c;  // one day at a time, from 01.01.0001
  int64_t day = -693593;
  int64_t rows = 0;
  while (st.Step()) {
    int64_t n = st.ColumnInt(0), ms = st.ColumnInt(1);
    for (; day < n; ++day) c.Next();
    std::string want = CalendarText(c.y, c.m, c.d, ms);
    ++rows;
    if (n == 0) continue;  // 30.12.1899 00:00 is the empty value
    std::string date = st.ColumnText(2), stamp = st.ColumnText(3);
    if (date != want.substr(0, 10) || stamp != want) {
      ASSERT_EQ(date, want.substr(0, 10));
      ASSERT_EQ(stamp, want);
    }
  }
  EXPECT_EQ(rows, (3652059 + kExhaustiveStride - 1) / kExhaustiveStride);
}

TEST(StorageFunctions, TimestampTextsBeforeTheEpochKeepTheirTimeOfDay) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("s.db"));
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"1850-06-01 08:00:00", "1850-06-01 08:00:00.000"},
      {"01.06.1850 08:00:00", "1850-06-01 08:00:00.000"},
      {"29.12.1899 06:30", "1899-12-29 06:30:00.000"},
      {"1899-12-30 06:30", "1899-12-30 06:30:00.000"},
      {"31.12.2024 23:59:59.999", "2024-12-31 23:59:59.999"},
  };
  for (const auto& c : cases) {
    Statement st(conn->db(), "SELECT qb_store('S', ?1), qb_store('T', substr(?1, instr(?1, ' ') + 1))");
    st.BindText(1, c.text);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), c.stored) << c.text;
    EXPECT_EQ(st.ColumnText(1), std::string(c.stored).substr(11)) << c.text;  // the time alone
  }
}
