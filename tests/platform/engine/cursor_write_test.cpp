// Writes through the cursor: the record a write leaves in view is what the table holds, whether
// the insert was read back or stored exactly as bound.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/connection.h"
#include "platform/engine/cursor.h"
#include "platform/engine/statement.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

namespace {

// One column per SQLite affinity, plus a default and a key over T.
constexpr const char* kTable =
    "CREATE TABLE W (T TEXT, N NUMERIC, I INTEGER, R REAL, B BLOB, D INTEGER DEFAULT 7)";

struct WriteCase {
  const char* what;
  int column;  // 0 T, 1 N, 2 I, 3 R, 4 B
  FieldValue value;
  bool as_bound;      // stored exactly as bound, by SQLite's affinity rules
  FieldValue stored;  // what the table then holds
};

}  // namespace

TEST(CursorWrite, TheRecordInViewIsWhatTheTableHolds) {
  const WriteCase cases[] = {
      {"text in a text column", 0, FieldValue::Text("12"), true, FieldValue::Text("12")},
      {"date text under numeric affinity", 1, FieldValue::Text("2024-03-05"), true, FieldValue::Text("2024-03-05")},
      {"number text under numeric affinity", 1, FieldValue::Text(" 12 "), false, FieldValue::Int(12)},
      {"exponent text under numeric affinity", 1, FieldValue::Text("25e-1"), false, FieldValue::Real(2.5)},
      {"text with a number in front", 2, FieldValue::Text("12abc"), true, FieldValue::Text("12abc")},
      {"whole real under integer affinity", 2, FieldValue::Real(3.0), false, FieldValue::Int(3)},
      {"broken real under integer affinity", 2, FieldValue::Real(2.5), true, FieldValue::Real(2.5)},
      {"integer under real affinity", 3, FieldValue::Int(5), false, FieldValue::Real(5)},
      {"real under real affinity", 3, FieldValue::Real(2.5), true, FieldValue::Real(2.5)},
      {"integer in a text column", 0, FieldValue::Int(42), false, FieldValue::Text("42")},
      {"number text in a blob column", 4, FieldValue::Text("12"), true, FieldValue::Text("12")},
  };
  TempDir dir;
  auto conn = Connection::Open(dir.File("w.db"));
  ExecScript(conn->db(), kTable);
  Cursor cursor(conn, conn->catalog().Table("W"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FieldValue> values(6);
    values[size_t(c.column)] = c.value;
    values[5] = FieldValue::Int(1);  // D bound: no default involved
    CursorRow row;
    bool bound = false;
    ASSERT_TRUE(cursor.Write(true, 0, {c.column, 5}, values, row, bound));
    EXPECT_EQ(bound, c.as_bound);
    const std::vector<FieldValue>& shown = bound ? values : row.values;
    EXPECT_EQ(shown[size_t(c.column)], c.stored);
    // The table agrees.
    CursorRow held;
    ASSERT_TRUE(cursor.Fetch(row.rowid, held));
    EXPECT_EQ(held.values, shown);
  }
}

TEST(CursorWrite, AnOmittedColumnWithADefaultOrATriggerIsReadBack) {
  TempDir dir;
  auto conn = Connection::Open(dir.File("w.db"));
  ExecScript(conn->db(), kTable);
  {
    Cursor cursor(conn, conn->catalog().Table("W"));
    std::vector<FieldValue> values(6);
    values[0] = FieldValue::Text("a");
    CursorRow row;
    bool bound = true;
    ASSERT_TRUE(cursor.Write(true, 0, {0}, values, row, bound));
    EXPECT_FALSE(bound);
    ASSERT_EQ(row.values.size(), 6u);
    EXPECT_EQ(row.values[5], FieldValue::Int(7));
  }
  ExecScript(conn->db(), "CREATE TABLE V (T TEXT, U TEXT);"
                         "CREATE TRIGGER V_UPPER AFTER INSERT ON V BEGIN "
                         "UPDATE V SET U = upper(NEW.T) WHERE rowid = NEW.rowid; END;");
  Cursor cursor(conn, conn->catalog().Table("V"));
  std::vector<FieldValue> values{FieldValue::Text("klein"), FieldValue()};
  CursorRow row;
  bool bound = true;
  ASSERT_TRUE(cursor.Write(true, 0, {0}, values, row, bound));
  EXPECT_FALSE(bound);
  ASSERT_EQ(row.values.size(), 2u);
  EXPECT_EQ(row.values[1], FieldValue::Text("KLEIN"));
}
