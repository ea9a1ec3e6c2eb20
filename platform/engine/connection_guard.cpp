#include "platform/engine/connection_guard.h"

#include <strings.h>

#include "platform/engine/errors.h"

namespace qb::engine {

namespace {

thread_local std::string t_refusal;

bool Named(const char* name, const char* what) { return name && ::strcasecmp(name, what) == 0; }

int Deny(std::string why) {
  t_refusal = std::move(why);
  return SQLITE_DENY;
}

int Authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return Deny("a statement works on its own database only; ATTACH and DETACH are not allowed");
    case SQLITE_FUNCTION:
      // fts3_tokenizer hands out and takes native pointers; extensions are native code.
      // SQLite names the refused function itself.
      if (Named(arg2, "fts3_tokenizer") || Named(arg2, "load_extension")) return SQLITE_DENY;
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      // Temporary files elsewhere, a writable schema, or another journal would put the file's
      // safety in a client's hands.
      if (Named(arg1, "temp_store_directory") || Named(arg1, "data_store_directory") ||
          Named(arg1, "writable_schema") || ((Named(arg1, "journal_mode") || Named(arg1, "locking_mode")) && arg2))
        return Deny(std::string("PRAGMA ") + arg1 + (arg2 ? " = ..." : "") + " is not allowed");
      return SQLITE_OK;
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

void GuardConnection(sqlite3* db) {
  Config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0);
  Config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
  Config(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
  // An unknown "name" is an error, never a text: [NAMEE] = 'NAMEE' must not match every row.
  Config(db, SQLITE_DBCONFIG_DQS_DML, 0);
  Config(db, SQLITE_DBCONFIG_DQS_DDL, 0);
  sqlite3_set_authorizer(db, Authorize, nullptr);
}

std::string TakeRefusal() {
  std::string why;
  why.swap(t_refusal);
  return why;
}

}  // namespace qb::engine
