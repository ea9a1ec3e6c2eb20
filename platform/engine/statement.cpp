/*
 * Wraps one prepared SQLite statement and turns SQLite failures into the engine's errors.
 * RaiseSqlite maps a result code and the connection's message to an error code, and the
 * constructor, Fail and ExecScript all report through it. A Statement is prepared by its
 * constructor or TryPrepare, bound through the Bind methods by parameter number (ParamIndex finds
 * it by name), run by Step or Run, and read between steps through the Column methods; Reset or
 * Rewind make it ready to run again. Preparing also takes the result of TakeSavepointRollback,
 * which Step advances whenever a run ends.
 */
#include "platform/engine/statement.h"

#include <cassert>

#include "platform/engine/connection_guard.h"
#include "platform/engine/errors.h"

namespace qb::engine {

void RaiseSqlite(sqlite3* db, int rc, std::string_view context) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // Strips the extended code: SQLITE_IOERR_READ keeps its primary SQLITE_IOERR and maps to kErrIo.
  int primary = rc & 0xFF;
  // A stale snapshot fails at once rather than after waiting, so it gets no timeout note.
  if (primary == SQLITE_BUSY && rc != SQLITE_BUSY_SNAPSHOT)  // the busy timeout ran out
    msg += ": another connection holds it (a statement waits at most " + std::to_string(kBusyTimeoutMs / 1000) + " s)";
  // An authorizer refusal replaces SQLite's generic text with the recorded reason, when there is
  // one.
  if (primary == SQLITE_AUTH) {
    std::string why = TakeRefusal();
    if (!why.empty()) msg = "Not allowed: " + why;
  }
  // A missing table is recognized by SQLite's message beginning with "no such table"; every other
  // code not listed is kErrSql.
  uint32_t code = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? kErrBusy
                  : primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
                          primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_READONLY
                      ? kErrIo
                  : msg.rfind("no such table", 0) == 0 ? kErrTableNotFound
                                                       : kErrSql;
  // The context, usually the statement's text, goes last in parentheses.
  if (!context.empty()) msg += " (" + std::string(context) + ")";
  Raise(code, msg);
}

// Takes any leftover savepoint-rollback result before preparing, so the one taken afterwards
// belongs to this prepare alone. Text of only blanks or comments prepares to a null stmt_, which
// Step and ColumnCount treat as an empty statement; a failed prepare quotes at most the first 200
// characters of the SQL.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  TakeSavepointRollback();  // left by a statement prepared elsewhere (sqlite3_exec) or again
  int rc = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt_, nullptr);
  savepoint_rollbacks_ = TakeSavepointRollback();
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    RaiseSqlite(db, rc, sql.size() > 200 ? std::string(sql.substr(0, 200)) + "..." : sql);
  }
}

// Returns nothing instead of raising when the text does not prepare; the savepoint-rollback result
// is taken before and after, as in the constructor.
std::optional<Statement> Statement::TryPrepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  TakeSavepointRollback();
  if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    TakeRefusal();  // a refusal is reported by whoever prepares the statement again
    return std::nullopt;
  }
  Statement prepared(db, stmt);
  prepared.savepoint_rollbacks_ = TakeSavepointRollback();
  return prepared;
}

// Finalizing a null handle, as after Release or a move, does nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

// Finalizes ahead of destruction; the null stmt_ keeps the destructor from finalizing twice.
void Statement::Release() {
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  released_ = true;
}


Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      stmt_(other.stmt_),
      released_(other.released_),
      report_as_(other.report_as_),
      params_(std::move(other.params_)),
      savepoint_rollbacks_(other.savepoint_rollbacks_) {
  // The source loses its handle so only one object finalizes it.
  other.stmt_ = nullptr;
}

// Looks names up in params_ first and asks SQLite only once per name; a name the statement lacks
// gets index 0, which is cached as well.
int Statement::ParamIndex(const char* name) const {
  for (const auto& [n, i] : params_)
    if (n == name) return i;
  int i = sqlite3_bind_parameter_index(stmt_, name);
  params_.emplace_back(name, i);
  return i;
}

void Statement::Fail(int rc) const {
  // The reported context is report_as_ when set, else the statement's SQL text.
  RaiseSqlite(db_, rc, !report_as_.empty() ? report_as_ : stmt_ ? sqlite3_sql(stmt_) : "");
}

bool Statement::Step() {
  CheckLive();
  if (!stmt_) return false;  // an empty statement (only white space or a comment)
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // Prepared once, the statement may run long after its prepare or many times: each run that
  // went back to a savepoint counts once it has ended (a failed one too: counting once too
  // often only drops rows read ahead).
  if (savepoint_rollbacks_) ++*savepoint_rollbacks_;
  if (rc == SQLITE_DONE) return false;
  // Resetting before raising leaves the statement able to run again.
  sqlite3_reset(stmt_);
  Fail(rc);
}

// Steps to the end, discarding any rows.
void Statement::Run() {
  CheckLive();
  while (Step()) {
  }
}

// Also sets every parameter back to NULL, whereas Rewind keeps the bindings so the same values run
// again.
void Statement::Reset() {
  CheckLive();
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::Rewind() {
  CheckLive();
  sqlite3_reset(stmt_);
}

void Statement::BindNull(int i) {
  CheckLive();
  sqlite3_bind_null(stmt_, i);
}
void Statement::BindInt(int i, int64_t v) {
  CheckLive();
  sqlite3_bind_int64(stmt_, i, v);
}
void Statement::BindDouble(int i, double v) {
  CheckLive();
  sqlite3_bind_double(stmt_, i, v);
}
// Copies the bytes at once, so `s` may go away after the call.
void Statement::BindText(int i, std::string_view s) {
  CheckLive();
  sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
}
// Binds without copying: the bytes must stay valid and unchanged until the parameter is bound
// again or the statement is finalized.
void Statement::BindTextInPlace(int i, std::string_view s) {
  CheckLive();
  sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_STATIC);
}
void Statement::BindBlob(int i, const void* data, size_t size) {
  CheckLive();
  // An empty blob is bound through "" because a null pointer would bind NULL instead of a
  // zero-length blob.
  sqlite3_bind_blob64(stmt_, i, size ? data : "", size, SQLITE_TRANSIENT);
}
void Statement::BindBlobInPlace(int i, std::string_view bytes) {
  CheckLive();
  sqlite3_bind_blob64(stmt_, i, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_STATIC);
}


// Builds a fresh value through the typed accessors; an integer also fills d, as FieldValue::Int
// does.
FieldValue Statement::ColumnValue(int c) const {
  switch (ColumnType(c)) {
    case SQLITE_INTEGER: return FieldValue::Int(ColumnInt(c));
    case SQLITE_FLOAT: return FieldValue::Real(ColumnDouble(c));
    case SQLITE_TEXT: return FieldValue::Text(ColumnText(c));
    case SQLITE_BLOB: return FieldValue::Blob(std::string(ColumnBlob(c)));
    default: return FieldValue();
  }
}

// Fills `out` in place so its byte buffer is reused from row to row.
void Statement::ColumnInto(int c, FieldValue& out) const {
  CheckLive();
  // One look-up of the column; connections run without SQLite's mutex, so the value may be
  // read directly.
  sqlite3_value* v = sqlite3_column_value(stmt_, c);
  // Clearing i and d first makes a text, blob or null result compare equal to the value the
  // FieldValue factories build.
  out.i = 0;
  out.d = 0;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      out.kind = FieldValue::Kind::Integer;
      out.i = sqlite3_value_int64(v);
      out.d = double(out.i);
      out.bytes.clear();
      return;
    case SQLITE_FLOAT:
      out.kind = FieldValue::Kind::Real;
      out.d = sqlite3_value_double(v);
      out.bytes.clear();
      return;
    case SQLITE_TEXT: {
      out.kind = FieldValue::Kind::Text;
      auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      // A null data pointer gives empty bytes.
      out.bytes.assign(p ? p : "", p ? size_t(sqlite3_value_bytes(v)) : 0);
      return;
    }
    case SQLITE_BLOB: {
      out.kind = FieldValue::Kind::Blob;
      auto* p = static_cast<const char*>(sqlite3_value_blob(v));
      out.bytes.assign(p ? p : "", p ? size_t(sqlite3_value_bytes(v)) : 0);
      return;
    }
    default:
      out.kind = FieldValue::Kind::Null;
      out.bytes.clear();
  }
}

// Reads any column as text, NULL giving empty text, and returns the type as stored; the type is
// read before the text because converting the value may change the type SQLite reports.
int Statement::ColumnTextInto(int c, std::string& out) const {
  CheckLive();
  sqlite3_value* v = sqlite3_column_value(stmt_, c);
  const int type = sqlite3_value_type(v);
  auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  out.assign(p ? p : "", p ? size_t(sqlite3_value_bytes(v)) : 0);
  return type;
}

// An empty statement has no columns.
int Statement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
int Statement::ColumnType(int c) const { return sqlite3_column_type(stmt_, c); }
int64_t Statement::ColumnInt(int c) const { return sqlite3_column_int64(stmt_, c); }
double Statement::ColumnDouble(int c) const { return sqlite3_column_double(stmt_, c); }
std::string Statement::ColumnText(int c) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
}
// The view points into SQLite's memory and holds only until the next step, reset or finalize.
std::string_view Statement::ColumnBlob(int c) const {
  auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, c));
  return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, c))) : std::string_view();
}
std::string Statement::ColumnName(int c) const {
  const char* n = sqlite3_column_name(stmt_, c);
  return n ? n : "";
}
// Columns computed from expressions have no declared type and give empty text.
std::string Statement::ColumnDeclType(int c) const {
  const char* d = sqlite3_column_decltype(stmt_, c);
  return d ? d : "";
}

// sqlite3_exec's own error text is freed at once; RaiseSqlite takes the message from the
// connection instead.
void ExecScript(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) RaiseSqlite(db, rc, "");
}

}  // namespace qb::engine
