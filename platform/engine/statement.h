// RAII over one prepared SQLite statement.
#pragma once

#include <sqlite3.h>

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/field_value.h"
#include "platform/rtl/string.h"

namespace qb::engine {

/// How long a statement waits for another connection's lock before it fails with kErrBusy.
inline constexpr int kBusyTimeoutMs = 10000;

class Statement {
 public:
  /// Prepares `sql` on `db`; raises kErrSql (or kErrBusy) with SQLite's message on failure.
  Statement(sqlite3* db, std::string_view sql);
  /// The same without raising: nothing when SQLite cannot prepare `sql`.
  static std::optional<Statement> TryPrepare(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;

  /// One step: true while a row is available. Raises on error.
  bool Step();
  /// Runs to completion, ignoring rows.
  void Run();
  void Reset();
  /// Resets without clearing the bindings, for a caller that binds every parameter anew.
  void Rewind();

  void BindNull(int index);
  void BindInt(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindText(int index, std::string_view utf8);
  /// Binds without a copy: the text must stay unchanged until the statement is reset.
  void BindTextInPlace(int index, std::string_view utf8);
  void BindBlob(int index, const void* data, size_t size);
  /// Binds without a copy: the bytes must stay unchanged until the statement is reset.
  void BindBlobInPlace(int index, std::string_view bytes);
  /// Binds a record value by its storage class; without `copy` the value must stay until the
  /// statement is reset.
  void BindValue(int index, const FieldValue& value, bool copy = true) {
    CheckLive();
    auto keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    // Tested in the order of their frequency in records: a branch each is better predicted than
    // one jump by a table as the columns of a record take turns.
    const FieldValue& v = value;
    if (v.kind == FieldValue::Kind::Text) {
      sqlite3_bind_text(stmt_, index, v.bytes.data(), int(v.bytes.size()), keep);
    } else if (v.kind == FieldValue::Kind::Real) {
      sqlite3_bind_double(stmt_, index, v.d);
    } else if (v.kind == FieldValue::Kind::Integer) {
      sqlite3_bind_int64(stmt_, index, v.i);
    } else if (v.kind == FieldValue::Kind::Null) {
      sqlite3_bind_null(stmt_, index);
    } else {
      sqlite3_bind_blob64(stmt_, index, v.bytes.empty() ? "" : v.bytes.data(), v.bytes.size(), keep);
    }
  }

  /// The index of a named parameter, 0 when the statement has none of that name. `name` is a
  /// literal: looked up once per statement and remembered by its address.
  int ParamIndex(const char* name) const;

  int ColumnCount() const;
  int ColumnType(int col) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  bool IsNull(int col) const { return ColumnType(col) == SQLITE_NULL; }
  int64_t ColumnInt(int col) const;
  double ColumnDouble(int col) const;
  std::string ColumnText(int col) const;
  std::string_view ColumnBlob(int col) const;
  /// A column of the current row as a record value, by its storage class.
  FieldValue ColumnValue(int col) const;
  /// The same into `out`, reusing its buffer.
  void ColumnInto(int col, FieldValue& out) const;
  /// A column as text into `out`, reusing its buffer ("" for NULL); answers the column's
  /// storage class as it was before the conversion.
  int ColumnTextInto(int col, std::string& out) const;
  std::string ColumnName(int col) const;
  /// Declared type of a result column that is a plain table column, else "".
  std::string ColumnDeclType(int col) const;

  sqlite3_stmt* get() const { return stmt_; }

  /// The statement text that errors of later steps name instead of the prepared one (a statement
  /// prepared with its literals bound is reported as written); it must outlive this object.
  void ReportAs(std::string_view sql) { report_as_ = sql; }

  /// Finalizes the statement but keeps the object, so that a reference still held somewhere
  /// fails an assertion at its next use instead of reading freed memory (debug builds).
  void Release();

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  [[noreturn]] void Fail(int rc) const;
  void CheckLive() const { assert(!released_ && "statement used after its owner let it go"); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool released_ = false;
  std::string_view report_as_;
  mutable std::vector<std::pair<const char*, int>> params_;
  // The connection's rollback count when the statement goes back to a savepoint, else null
  // (the connection outlives its statements).
  int64_t* savepoint_rollbacks_ = nullptr;
};

/// Runs one or more statements with no result rows; raises like Statement.
void ExecScript(sqlite3* db, const std::string& sql);
/// Maps an SQLite result code and message to the engine's error.
[[noreturn]] void RaiseSqlite(sqlite3* db, int rc, std::string_view context);

}  // namespace qb::engine
