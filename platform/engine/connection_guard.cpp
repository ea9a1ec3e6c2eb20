#include "platform/engine/connection_guard.h"

#include <strings.h>

#include <utility>

#include "platform/engine/errors.h"

namespace qb::engine {

namespace {

thread_local std::string t_refusal;
thread_local int64_t* t_savepoint_rollback = nullptr;

bool Named(const char* name, const char* what) { return name && ::strcasecmp(name, what) == 0; }

template <size_t N>
bool NamedOneOf(const char* name, const char* const (&list)[N]) {
  for (const char* what : list)
    if (Named(name, what)) return true;
  return false;
}

int Deny(std::string why) {
  t_refusal = std::move(why);
  return SQLITE_DENY;
}

// Pragmas a client may set: each acts on its own connection only, and none changes what the
// library's statements on that connection answer or how safely the file is written.
constexpr const char* kSettings[] = {"busy_timeout",   "defer_foreign_keys", "foreign_keys",
                                     "max_page_count", "recursive_triggers", "temp_store"};
// Reports whose argument names what to report on.
constexpr const char* kReports[] = {"foreign_key_check", "foreign_key_list", "index_info",  "index_list",
                                    "index_xinfo",       "integrity_check",  "quick_check", "table_info",
                                    "table_list",        "table_xinfo"};
// Settings of the whole process: a client would change them for every other connection.
constexpr const char* kProcessWide[] = {"data_store_directory", "hard_heap_limit", "soft_heap_limit",
                                        "temp_store_directory"};
// Pragmas that work on the database file for every connection as soon as they are named.
constexpr const char* kActing[] = {"incremental_vacuum", "optimize", "wal_checkpoint"};

std::string PragmaText(const char* name, const char* value) {
  return std::string("PRAGMA ") + name + (value ? " = ..." : "") + " is not allowed";
}

int AuthorizePragma(const char* name, const char* value, const char* schema) {
  if (NamedOneOf(name, kProcessWide))
    return Deny(PragmaText(name, value) + ": it is a setting of the whole server process");
  if (NamedOneOf(name, kActing))
    return Deny(PragmaText(name, value) + ": it works on the database file for every connection");
  // A writable schema would put the file's safety in a client's hands, whether set or read.
  if (Named(name, "writable_schema")) return Deny(PragmaText(name, value));
  if (!value || NamedOneOf(name, kReports)) return SQLITE_OK;
  if (!NamedOneOf(name, kSettings))
    return Deny(PragmaText(name, value) +
                ": a client sets only busy_timeout, defer_foreign_keys, foreign_keys, max_page_count, "
                "recursive_triggers and temp_store");
  // The temporary tables' storage limits are the server's: the procedures write there.
  if (schema && !Named(schema, "main"))
    return Deny(std::string("PRAGMA ") + schema + "." + name + " = ... is not allowed: settings apply to main only");
  return SQLITE_OK;
}

int Authorize(void* rollbacks, int action, const char* arg1, const char* arg2, const char* arg3, const char*) {
  switch (action) {
    case SQLITE_SAVEPOINT:
      // SQLite's rollback hook does not see a rollback to a savepoint, nor does its count of
      // changed rows go back, so the connection counts these itself. Counting at the prepare
      // is enough for sqlite3_exec, which runs the statement before anything else reads; the
      // engine's Statement, which may run long after its prepare or again, counts each run.
      if (Named(arg1, "ROLLBACK")) {
        ++*static_cast<int64_t*>(rollbacks);
        t_savepoint_rollback = static_cast<int64_t*>(rollbacks);
      }
      return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return Deny("a statement works on its own database only; ATTACH and DETACH are not allowed");
    case SQLITE_FUNCTION:
      // fts3_tokenizer hands out and takes native pointers; extensions are native code.
      // SQLite names the refused function itself.
      if (Named(arg2, "fts3_tokenizer") || Named(arg2, "load_extension")) return SQLITE_DENY;
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      return AuthorizePragma(arg1, arg2, arg3);
    default:
      return SQLITE_OK;
  }
}

void Config(sqlite3* db, int option, int value) {
  int applied = -1;
  if (sqlite3_db_config(db, option, value, &applied) != SQLITE_OK || applied != value)
    Raise(kErrIo, "Die Verbindung kann nicht abgesichert werden (Option " + std::to_string(option) + ")");
}

}  // namespace

void GuardConnection(sqlite3* db, int64_t* rollbacks) {
  Config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);
  Config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
  Config(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
  // An unknown "name" is an error, never a text: [NAMEE] = 'NAMEE' must not match every row.
  Config(db, SQLITE_DBCONFIG_DQS_DML, 0);
  Config(db, SQLITE_DBCONFIG_DQS_DDL, 0);
  sqlite3_set_authorizer(db, Authorize, rollbacks);
}

std::string TakeRefusal() {
  std::string why;
  why.swap(t_refusal);
  return why;
}

int64_t* TakeSavepointRollback() { return std::exchange(t_savepoint_rollback, nullptr); }

}  // namespace qb::engine
