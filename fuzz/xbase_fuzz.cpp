// Fuzz target for the xBase expression language: arbitrary text is parsed and bound against a
// small schema, translated to SQL, prepared and run on an in-memory table, and evaluated on the
// same rows. Only EADSDatabaseError may escape the library; translated SQL must prepare and run;
// and for texts of the Basic Multilingual Plane both back ends must agree.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/xbase/expression.h"
#include "platform/rtl/exceptions.h"

using namespace qb::xbase;

namespace {

// The SQL text of each column is its name in double quotes, so translated SQL names the columns of
// table t exactly as TheFixture creates them.
ColumnInfo Col(const char* name, XType type, int width, int decimals, bool ci) {
  return ColumnInfo{Utf8ToString(name), type, width, decimals, ci, std::string("\"") + name + "\"", false};
}

// The order here must match the columns of table t: the fixture reads column i + 1 of each row
// into values[i], and RowRecord::Get finds a value by its index in this list.
const VectorSchema& TheSchema() {
  static const VectorSchema schema{{Col("NAME", XType::Character, 10, 0, false),
                                    Col("CITY", XType::Character, 8, 0, true), Col("NOTE", XType::Memo, 0, 0, false),
                                    Col("QTY", XType::Numeric, 8, 2, false), Col("CNT", XType::Numeric, 0, 0, false),
                                    Col("BORN", XType::Date, 0, 0, false), Col("OK", XType::Logical, 0, 0, false)}};
  return schema;
}

class RowRecord : public Record {
 public:
  RowRecord(int64_t id, std::vector<Value> values) : id_(id), values_(std::move(values)) {}
  // Looks the column up by name in the schema and answers the value at that index; a name outside
  // the schema aborts the run.
  Value Get(const ColumnInfo& c) const override {
    const auto& cols = TheSchema().Columns();
    for (size_t i = 0; i < cols.size(); ++i)
      if (cols[i].name == c.name) return values_[i];
    std::abort();
  }
  int64_t RecNo() const override { return id_; }

 private:
  int64_t id_;
  std::vector<Value> values_;
};

struct Fixture {
  sqlite3* db = nullptr;
  std::vector<RowRecord> rows;
};

void Check(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

// Built once per process: three rows, the second all NULL, the third with a leap day, negative
// numbers and an empty note. Each value goes through ValueFromSqlite, so the evaluator sees what
// SQLite stores.
Fixture& TheFixture() {
  static Fixture f = [] {
    Fixture x;
    sqlite3_open(":memory:", &x.db);
    RegisterSqlFunctions(x.db);
    const char* sql =
        "CREATE TABLE t(NAME TEXT, CITY TEXT, NOTE TEXT, QTY REAL, CNT INTEGER, BORN TEXT, OK INTEGER);"
        "INSERT INTO t(rowid, NAME, CITY, NOTE, QTY, CNT, BORN, OK) VALUES"
        " (1, 'Müller', 'Köln', 'a note', 12.5, 3, '1980-05-17', 1),"
        " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (3, '  x', 'BERLIN', '', -0.5, -7, '2024-02-29', 0);";
    char* err = nullptr;
    Check(sqlite3_exec(x.db, sql, nullptr, nullptr, &err) == SQLITE_OK, "fixture", err ? err : "");
    sqlite3_stmt* st = nullptr;
    // Column 0 is the rowid, which becomes the record's RecNo; the schema's columns follow from
    // column 1.
    sqlite3_prepare_v2(x.db, "SELECT rowid, * FROM t ORDER BY rowid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<Value> values;
      const auto& cols = TheSchema().Columns();
      for (size_t i = 0; i < cols.size(); ++i)
        values.push_back(ValueFromSqlite(sqlite3_column_value(st, int(i) + 1), cols[i].type, cols[i].width));
      x.rows.emplace_back(sqlite3_column_int64(st, 0), std::move(values));
    }
    sqlite3_finalize(st);
    return x;
  }();
  return f;
}

// Values of different types never match; a Numeric NaN matches another NaN, since only NaN
// compares unequal to itself.
bool Same(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case XType::Numeric:
      return a.num == b.num || (a.num != a.num && b.num != b.num);
    case XType::Date:
      return a.num == b.num;
    case XType::Logical:
      return a.log == b.log;
    default:
      return a.str == b.str;
  }
}

// A failure to prepare or to step aborts with the SQL, so translated SQL that SQLite rejects is
// reported as a finding rather than counted as a rejection.
template <class F>
void RunSql(const std::string& sql, F each) {
  sqlite3* db = TheFixture().db;
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, sqlite3_errmsg(db), sql);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) each(st);
  Check(rc == SQLITE_DONE, sqlite3_errmsg(db), sql);
  sqlite3_finalize(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fx = TheFixture();
  String text = Utf8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  bool bmp = true;
  // Texts that hold a surrogate code unit or U+FFFD are still parsed, translated and run, but the
  // checks that both back ends agree are skipped for them.
  for (char16_t c : text) bmp = bmp && (c < 0xD800 || c > 0xDFFF) && c != 0xFFFD;

  std::optional<Expression> e;
  try {
    // Only an EADSDatabaseError counts as a rejection here; any other exception leaves the target
    // and the fuzzer reports it.
    e.emplace(text, TheSchema());
  } catch (const EADSDatabaseError&) {
    return 0;
  }

  std::vector<Value> evaluated;
  for (const RowRecord& r : fx.rows) {
    // Evaluate runs outside the try, so it must not throw on any parsed expression; the three
    // narrower evaluations below may reject with EADSDatabaseError.
    evaluated.push_back(Evaluate(*e, r));
    try {
      EvalString(*e, r);
      EvalKey(*e, r);
      EvalLogical(*e, r);
    } catch (const EADSDatabaseError&) {
    }
  }

  // A Memo result is read back from SQL as Character.
  XType type = e->Type() == XType::Memo ? XType::Character : e->Type();
  try {
    std::string sql = ToSqlValue(*e);
    size_t i = 0;
    // Both sides go in rowid order, so row i of the query lines up with evaluated[i] and
    // fx.rows[i].
    RunSql("SELECT " + sql + " FROM t ORDER BY rowid", [&](sqlite3_stmt* st) {
      Value v = ValueFromSqlite(sqlite3_column_value(st, 0), type);
      if (bmp) Check(Same(v, evaluated[i]), "SQL value differs from evaluation", sql);
      ++i;
    });
  } catch (const EADSDatabaseError&) {
  }
  try {
    std::string sql = ToSqlCondition(*e);
    std::vector<int64_t> by_sql, by_eval;
    // Nested the way a cursor nests a filter next to its key range (unbound parameters are NULL).
    RunSql("SELECT rowid FROM t WHERE (NAME > ? OR (NAME = ? AND rowid > ?) OR 1) AND (" + sql + ") ORDER BY rowid",
           [&](sqlite3_stmt* st) { by_sql.push_back(sqlite3_column_int64(st, 0)); });
    // Rows whose evaluation is true, collected in the same rowid order as the query's result.
    for (size_t i = 0; i < fx.rows.size(); ++i)
      if (evaluated[i].log) by_eval.push_back(fx.rows[i].RecNo());
    if (bmp) Check(by_sql == by_eval, "SQL condition differs from evaluation", sql);
  } catch (const EADSDatabaseError&) {
  }
  try {
    std::string sql = ToSqlKey(*e);
    size_t i = 0;
    RunSql("SELECT " + sql + " FROM t ORDER BY rowid", [&](sqlite3_stmt* st) {
      // A numeric key is its value in SQL; as a text, its NumericKey.
      String key;
      // A SQL NULL key reads as a null text pointer and becomes an empty String.
      if (e->Type() == XType::Numeric) {
        key = Utf8ToString(NumericKey(sqlite3_column_double(st, 0)));
      } else {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        key = Utf8ToString(k ? k : "");
      }
      if (bmp) Check(key == EvalKey(*e, fx.rows[i]), "SQL key differs from evaluation", sql);
      ++i;
    });
  } catch (const EADSDatabaseError&) {
  }
  return 0;
}
