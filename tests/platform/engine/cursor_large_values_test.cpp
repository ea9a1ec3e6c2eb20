// Large values through the cursor: a blob from kLargeBlobBytes on is read from the table apart
// from its row. Every way a cursor reads a record must hand the values plain SQLite reads, with
// large and small values, blobs and texts in blob and memo columns side by side in one batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/engine/cursor.h"
#include "platform/engine/statement.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

// Failures show the kind and size, not megabytes of bytes.
static void PrintTo(const FieldValue& v, std::ostream* os) {
  static const char* kKinds[] = {"NULL", "integer", "real", "text", "blob"};
  *os << kKinds[int(v.kind)] << " of " << v.bytes.size() << " bytes";
  if (v.kind == FieldValue::Kind::Integer) *os << " " << v.i;
}

namespace {

constexpr int kLarge = kLargeBlobBytes;

// Bytes of every value, the row's own pattern (text stays valid ASCII).
std::string Bytes(size_t size, int row, bool text) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = text ? char('a' + (i * 7 + size_t(row)) % 26) : char((i * 31 + size_t(row) * 17) % 256);
  return s;
}

struct Cell {
  enum Kind { kNull, kBlob, kText } kind;
  size_t size;
};

struct RowCase {
  Cell b;  // the Blob column
  Cell m;  // the Memo column
};

// Sizes around the threshold, both kinds of value in both kinds of column, large values in
// neighbouring rows (one batch holds several) and rows between them with none.
const RowCase kRows[] = {
    {{Cell::kBlob, size_t(kLarge)}, {Cell::kText, 10}},
    {{Cell::kBlob, size_t(kLarge) - 1}, {Cell::kNull, 0}},
    {{Cell::kBlob, size_t(kLarge) + 1}, {Cell::kBlob, size_t(kLarge)}},
    {{Cell::kNull, 0}, {Cell::kBlob, 3 * size_t(kLarge) + 12345}},
    {{Cell::kText, size_t(kLarge) + 7}, {Cell::kText, size_t(kLarge) + 9}},
    {{Cell::kBlob, 0}, {Cell::kText, 0}},
    {{Cell::kBlob, 5}, {Cell::kBlob, size_t(kLarge) - 1}},
    {{Cell::kBlob, 2 * size_t(kLarge)}, {Cell::kBlob, 2 * size_t(kLarge)}},
    {{Cell::kNull, 0}, {Cell::kNull, 0}},
    {{Cell::kBlob, size_t(kLarge) + 4096}, {Cell::kText, 3}},
};
constexpr int kRowCount = int(std::size(kRows));

void Bind(Statement& st, int index, const Cell& cell, int row) {
  switch (cell.kind) {
    case Cell::kNull: st.BindNull(index); break;
    case Cell::kBlob: {
      std::string bytes = Bytes(cell.size, row, false);
      st.BindBlob(index, bytes.data(), bytes.size());
      break;
    }
    case Cell::kText: st.BindText(index, Bytes(cell.size, row, true)); break;
  }
}

class CursorLargeValues : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = Connection::Open(dir_.File("l.db"));
    conn_->ExecuteUtf8("CREATE TABLE L (K Char(4), B Blob, M Memo, N Integer)");
    conn_->ExecuteUtf8("CREATE INDEX K ON L (K)");
    ExecScript(conn_->db(), "BEGIN");
    Statement ins(conn_->db(), "INSERT INTO L (K, B, M, N) VALUES (?1, ?2, ?3, ?4)");
    for (int r = 0; r < kRowCount; ++r) {
      // Keys out of record order, so that index order reads the rows in another order.
      ins.BindText(1, std::string(1, char('A' + (r * 7) % kRowCount)));
      Bind(ins, 2, kRows[r].b, r);
      Bind(ins, 3, kRows[r].m, r);
      ins.BindInt(4, r);
      ins.Run();
      ins.Reset();
    }
    ExecScript(conn_->db(), "COMMIT");
  }

  // The values plain SQLite reads for the record.
  std::vector<FieldValue> Plain(int64_t rowid) {
    Statement st(conn_->db(), "SELECT K, B, M, N FROM L WHERE rowid = ?1");
    st.BindInt(1, rowid);
    EXPECT_TRUE(st.Step());
    std::vector<FieldValue> values;
    for (int c = 0; c < 4; ++c) values.push_back(st.ColumnValue(c));
    return values;
  }

  void ExpectPlain(const CursorRow& row) {
    SCOPED_TRACE("record " + std::to_string(row.rowid));
    const std::vector<FieldValue> plain = Plain(row.rowid);
    ASSERT_EQ(row.values.size(), plain.size());
    for (size_t c = 0; c < plain.size(); ++c) EXPECT_EQ(row.values[c], plain[c]) << "column " << c;
  }

  // Walks the cursor to its end in one direction; answers the records met.
  std::vector<int64_t> Walk(Cursor& cursor, bool forward) {
    std::vector<int64_t> met;
    CursorRow row, next;
    for (bool any = forward ? cursor.First(row) : cursor.Last(row); any;
         any = forward ? cursor.Next(row, next) : cursor.Prior(row, next)) {
      if (!met.empty()) std::swap(row, next);
      ExpectPlain(row);
      met.push_back(row.rowid);
      if (met.size() > size_t(kRowCount)) break;
    }
    return met;
  }

  TempDir dir_;
  std::shared_ptr<Connection> conn_;
};

TEST_F(CursorLargeValues, WalksInEveryOrderAndDirectionReadWhatPlainSqliteReads) {
  Cursor cursor(conn_, conn_->catalog().Table("L"));
  const IndexTag tag = conn_->catalog().Tags(cursor.table()).at(0);
  for (bool indexed : {false, true}) {
    if (indexed) cursor.SetIndexOrder(tag);
    else cursor.SetNaturalOrder();
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::string(indexed ? "index order, " : "natural order, ") + (forward ? "forward" : "backward"));
      EXPECT_EQ(Walk(cursor, forward).size(), size_t(kRowCount));
    }
  }
}

TEST_F(CursorLargeValues, FetchesSeeksScopesAndFiltersReadWhatPlainSqliteReads) {
  Cursor cursor(conn_, conn_->catalog().Table("L"));
  for (int64_t rowid = 1; rowid <= kRowCount; ++rowid) {
    CursorRow row;
    ASSERT_TRUE(cursor.Fetch(rowid, row, Cursor::Records::kAll));
    ExpectPlain(row);
    ASSERT_TRUE(cursor.Fetch(rowid, row, Cursor::Records::kQualified));
    ExpectPlain(row);
  }
  cursor.SetIndexOrder(conn_->catalog().Tags(cursor.table()).at(0));
  for (int k = 0; k < kRowCount; ++k) {
    CursorRow row;
    bool found = false;
    ASSERT_TRUE(cursor.Seek(std::string(1, char('A' + k)), false, row, found));
    EXPECT_TRUE(found);
    ExpectPlain(row);
  }
  cursor.SetScope(std::string("C"), std::string("H"));
  EXPECT_EQ(Walk(cursor, true).size(), 6u);
  cursor.ClearScope();
  cursor.SetFilter("N % 2 = 1");
  EXPECT_EQ(Walk(cursor, true).size(), size_t(kRowCount / 2));
  EXPECT_EQ(Walk(cursor, false).size(), size_t(kRowCount / 2));
}

TEST_F(CursorLargeValues, AWriteReadBackOrReadAnewHoldsTheLargeValue) {
  // An omitted column with a default makes the insert read its row back; an update reads it
  // back as well, and a fetch reads it anew.
  conn_->ExecuteUtf8("CREATE TABLE D (B Blob, M Memo, E Integer DEFAULT 7)");
  Cursor cursor(conn_, conn_->catalog().Table("D"));
  for (size_t size : {size_t(kLarge) - 1, size_t(kLarge), 2 * size_t(kLarge) + 3}) {
    SCOPED_TRACE(size);
    std::vector<FieldValue> values{FieldValue::Blob(Bytes(size, 1, false)), FieldValue::Text(Bytes(size, 2, true)),
                                   FieldValue()};
    CursorRow row;
    bool as_bound = true;
    ASSERT_TRUE(cursor.Write(true, 0, {0, 1}, values, row, as_bound));
    EXPECT_FALSE(as_bound);
    ASSERT_EQ(row.values.size(), 3u);
    EXPECT_EQ(row.values[0], values[0]);
    EXPECT_EQ(row.values[1], values[1]);
    EXPECT_EQ(row.values[2], FieldValue::Int(7));
    values[0] = FieldValue::Blob(Bytes(size + 1, 3, false));
    ASSERT_TRUE(cursor.Write(false, row.rowid, {0}, values, row, as_bound));
    EXPECT_EQ(row.values[0], values[0]);
    CursorRow again;
    ASSERT_TRUE(cursor.Fetch(row.rowid, again, Cursor::Records::kAll));
    EXPECT_EQ(again.values, row.values);
  }
}

}  // namespace
