// Writes through the cursor: the record a write leaves in view is what the table holds, whether
// the insert was read back or stored as bound, and what plain SQLite stores for the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "platform/engine/connection.h"
#include "platform/engine/cursor.h"
#include "platform/engine/statement.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

// Failures show the value, not its bytes.
static void PrintTo(const FieldValue& v, std::ostream* os) {
  switch (v.kind) {
    case FieldValue::Kind::Null: *os << "NULL"; break;
    case FieldValue::Kind::Integer: *os << "integer " << v.i; break;
    case FieldValue::Kind::Real: *os << "real " << std::setprecision(17) << v.d; break;
    case FieldValue::Kind::Text: *os << "text '" << v.bytes << "'"; break;
    case FieldValue::Kind::Blob: *os << "blob of " << v.bytes.size() << " bytes"; break;
  }
}

namespace {

// One column per SQLite affinity, plus a default and a key over T.
constexpr const char* kTable =
    "CREATE TABLE W (T TEXT, N NUMERIC, I INTEGER, R REAL, B BLOB, D INTEGER DEFAULT 7)";

// Columns as the engine declares its types, one table per way a write goes: stored as bound or
// read back by the insert itself (an omitted column with a default makes it read back), an
// update, and a table with a trigger (read anew after the write).
constexpr const char* kColumns =
    "C CHAR(10), M MEMO TEXT, D DATE TEXT, N0 NUMERIC(10,0), N2 NUMERIC(10,2), F DOUBLE, Y MONEY REAL, "
    "I INTEGER, L LOGICAL INTEGER, B BINARY BLOB, E INTEGER DEFAULT 7";
constexpr int kColumnCount = 11;
constexpr int kDefaultColumn = 10;

// What plain SQLite stores for the value bound into a column of that declared type.
FieldValue PlainlyStored(sqlite3* db, const std::string& column, const FieldValue& value) {
  ExecScript(db, std::string("DROP TABLE IF EXISTS temp.plain; CREATE TEMP TABLE plain (") + kColumns + ")");
  Statement ins(db, "INSERT INTO temp.plain (" + column + ") VALUES (?1)");
  ins.BindValue(1, value);
  ins.Run();
  Statement sel(db, "SELECT " + column + " FROM temp.plain");
  EXPECT_TRUE(sel.Step());
  return sel.ColumnValue(0);
}

struct ValueCase {
  const char* column;
  FieldValue value;
  bool as_bound;  // an insert of it (with every column bound) needs no read-back
};

}  // namespace

TEST(CursorWrite, WhicheverWayAWriteGoesTheRecordInViewIsTheRowTheTableHolds) {
  const double two63 = 0x1p63;
  const double below = std::nextafter(two63, 0.0);  // 2^63 - 1024, the largest whole real below
  const int64_t most = std::numeric_limits<int64_t>::max(), least = std::numeric_limits<int64_t>::min();
  const ValueCase cases[] = {
      // Whole reals under numeric affinity are stored as integers, strictly inside +-2^63.
      {"N0", FieldValue::Real(3), true},
      {"N0", FieldValue::Real(-7), true},
      {"N0", FieldValue::Real(-0.0), true},
      {"N0", FieldValue::Real(0x1p53 + 2), true},
      {"N0", FieldValue::Real(two63), true},
      {"N0", FieldValue::Real(-two63), true},
      {"N0", FieldValue::Real(below), true},
      {"N0", FieldValue::Real(-below), true},
      {"N0", FieldValue::Real(1e300), true},
      {"N0", FieldValue::Real(-HUGE_VAL), true},
      {"N0", FieldValue::Real(std::nan("")), false},
      {"N0", FieldValue::Int(most), true},
      {"N0", FieldValue::Int(least), true},
      {"N0", FieldValue::Text(" 12 "), false},
      {"N0", FieldValue::Text("25e-1"), false},
      {"N0", FieldValue::Text("12abc"), true},
      {"N0", FieldValue::Text("2024-03-05"), true},
      {"N0", FieldValue(), true},
      {"N2", FieldValue::Real(2.5), true},
      {"N2", FieldValue::Real(-0.01), true},
      {"N2", FieldValue::Real(150), true},
      {"I", FieldValue::Real(3), true},
      {"I", FieldValue::Real(2.5), true},
      {"I", FieldValue::Real(two63), true},
      {"I", FieldValue::Real(-below), true},
      {"I", FieldValue::Int(least), true},
      {"L", FieldValue::Real(1), true},
      {"L", FieldValue::Int(0), true},
      // Integers under REAL affinity become reals, rounded as a double rounds them.
      {"F", FieldValue::Int(5), true},
      {"F", FieldValue::Int(most), true},
      {"F", FieldValue::Int(least + 1), true},
      {"F", FieldValue::Real(-0.0), true},
      {"F", FieldValue::Real(two63), true},
      {"F", FieldValue::Real(1e-300), true},
      {"Y", FieldValue::Int(-3), true},
      {"Y", FieldValue::Real(12.34), true},
      {"F", FieldValue::Text("7"), false},
      // Text affinity keeps texts and turns numbers into text.
      {"C", FieldValue::Text("12"), true},
      {"C", FieldValue::Text("Müller"), true},
      {"C", FieldValue::Int(42), false},
      {"C", FieldValue::Real(2.5), false},
      {"C", FieldValue::Real(3), false},
      {"M", FieldValue::Text(std::string(300, 'x')), true},
      {"M", FieldValue(), true},
      {"D", FieldValue::Text("2024-03-05"), true},
      {"D", FieldValue::Text("20240305"), true},
      {"B", FieldValue::Blob(std::string("\0\xff" "7", 3)), true},
      {"B", FieldValue::Text("12"), true},
      {"B", FieldValue::Real(3), true},
  };
  TempDir dir;
  auto conn = Connection::Open(dir.File("w.db"));
  sqlite3* db = conn->db();
  for (const char* t : {"BOUND", "DEFAULTED", "UPDATED", "TRIGGERED"})
    ExecScript(db, std::string("CREATE TABLE ") + t + " (" + kColumns + ")");
  ExecScript(db, "CREATE TRIGGER MARKED AFTER INSERT ON TRIGGERED BEGIN "
                 "UPDATE TRIGGERED SET E = E + 100 WHERE rowid = NEW.rowid; END;");
  enum Way { kBound, kDefaulted, kUpdated, kTriggered };
  const char* kTables[] = {"BOUND", "DEFAULTED", "UPDATED", "TRIGGERED"};
  for (const auto& c : cases) {
    std::ostringstream what;
    what << c.column << " = ";
    PrintTo(c.value, &what);
    SCOPED_TRACE(what.str());
    const FieldValue plain = PlainlyStored(db, c.column, c.value);
    for (int way : {kBound, kDefaulted, kUpdated, kTriggered}) {
      SCOPED_TRACE(kTables[way]);
      Cursor cursor(conn, conn->catalog().Table(kTables[way]));
      const int column = cursor.table().Find(c.column);
      ASSERT_GE(column, 0);
      std::vector<FieldValue> values(kColumnCount);
      values[kDefaultColumn] = FieldValue::Int(1);
      std::vector<int> columns;
      for (int k = 0; k < kColumnCount; ++k)
        if (k == column || (k == kDefaultColumn && way != kDefaulted)) columns.push_back(k);
      CursorRow row;
      bool bound = false;
      int64_t rowid = 0;
      if (way == kUpdated) {
        std::vector<FieldValue> first(kColumnCount);
        ASSERT_TRUE(cursor.Write(true, 0, {}, first, row, bound));
        rowid = row.rowid;
      }
      values[size_t(column)] = c.value;
      ASSERT_TRUE(cursor.Write(way != kUpdated, rowid, columns, values, row, bound));
      if (way == kBound) EXPECT_EQ(bound, c.as_bound);
      else EXPECT_FALSE(bound);
      const std::vector<FieldValue>& shown = bound ? values : row.values;
      ASSERT_EQ(shown.size(), size_t(kColumnCount));
      EXPECT_EQ(shown[size_t(column)], plain);
      CursorRow held;
      ASSERT_TRUE(cursor.Fetch(row.rowid, held, Cursor::Records::kAll));
      EXPECT_EQ(held.values, shown);
    }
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
