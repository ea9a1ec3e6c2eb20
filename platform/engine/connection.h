// One client connection of the engine: its own sqlite3 handle on the database file (WAL, busy
// timeout), its temporary tables, its date format, and the dialect in front of SQLite.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/catalog.h"
#include "platform/engine/date_format_setting.h"
#include "platform/engine/sql_dialect.h"
#include "platform/engine/statement.h"
#include "platform/rtl/mutex.h"
#include "platform/rtl/string.h"
#include "platform/rtl/thread_annotations.h"

namespace qb::engine {

class Connection {
 public:
  /// Opens (and creates when missing) the database file. Raises kErrIo on failure.
  static std::shared_ptr<Connection> Open(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// The SQLite handle. Whatever runs on it holds mutex(): the server takes the lock around its
  /// statements and procedure calls, and the library's code runs inside such a call.
  sqlite3* db() const REQUIRES(mutex_) { return db_; }
  const std::string& path() const { return path_; }
  /// True when the file could only be opened for reading; writes then fail with kErrIo.
  bool read_only() const { return read_only_; }
  Catalog& catalog() { return catalog_; }

  /// Runs one statement of the dialect; answers the number of rows it changed. Takes the lock
  /// itself, as Prepare, CreateIndexTag and DropIndexTag do.
  int64_t Execute(std::u16string_view sql);
  int64_t ExecuteUtf8(std::string_view sql);
  /// Prepares a statement of the dialect that answers rows; it runs on the handle, so under
  /// the lock.
  Statement Prepare(std::u16string_view sql);

  /// Makes an index tag: `expression` is an xBase key expression over the table's columns.
  void CreateIndexTag(const std::string& table, const IndexTag& tag);
  void DropIndexTag(const std::string& table, const std::string& tag);

  /// Grows with every row this connection changes and with every rollback, of a transaction or
  /// to a savepoint (which takes changes away or brings rows back); cursors compare it to drop
  /// read-ahead rows.
  int64_t ChangeCount() const REQUIRES(mutex_) { return sqlite3_total_changes64(db_) + rollbacks_; }

  /// What this connection has changed in one table, as far as its own writes go (other
  /// connections' commits show in the file's data version). Equal versions of a table mean no
  /// row of it changed in between.
  struct TableVersion {
    int64_t epoch = -1;
    int64_t changes = 0;
    bool operator==(const TableVersion&) const = default;
  };
  TableVersion TableVersionOf(bool temporary, std::string_view table) REQUIRES(mutex_);

  /// The client engine's date format for this connection (AdsSetDateFormat); date texts in
  /// SQL are read by it. German day-month-year until set otherwise, as the application writes
  /// its dates.
  void SetDateFormat(const std::string& format);
  std::string DateFormat() const;

  /// Serialises the calls of one connection (the server and the library share it). Guards the
  /// SQLite handle and what the connection counts on it; clang checks that (-Wthread-safety).
  RecursiveMutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }

 private:
  Connection(sqlite3* db, std::string path);
  /// Makes again the SQLite index of every stored tag that an earlier translation of its key
  /// made, in one write transaction; raises when that fails.
  void RemakeStaleIndexes() REQUIRES(mutex_);
  int64_t Run(const DialectStatement& st) REQUIRES(mutex_);
  /// `st` prepared with its long literals bound (they must outlive the statement), or nothing.
  std::optional<Statement> BoundLiterals(const DialectStatement& st) REQUIRES(mutex_);
  /// The kept statement for a short INSERT, UPDATE or DELETE (prepared on its first run; SQLite
  /// prepares it again by itself after a schema change); null for any other statement.
  Statement* KeptWrite(const std::string& sql) REQUIRES(mutex_);
  enum TempStore { kTempInMemory, kTempFiles };
  static std::shared_ptr<Connection> Open(const std::string& path, TempStore temp_store);
  /// A connection of its own to build an index of `table` on, whose sorts use temporary files;
  /// none when the index must be built on this one (a temporary table, an open transaction, a
  /// database in memory).
  std::shared_ptr<Connection> IndexBuilder(const TableInfo& table) REQUIRES(mutex_);

  RecursiveMutex mutex_;
  sqlite3* const db_ GUARDED_BY(mutex_);
  std::string path_;
  bool read_only_ = false;
  Catalog catalog_;
  DateFormatSetting date_format_;
  std::unordered_map<std::string, Statement> kept_writes_ GUARDED_BY(mutex_);

  // Rows changed per table, counted by SQLite's update hook. The hook misses rows a table loses
  // at once (DELETE without WHERE) and rows a rollback brings back or takes away: those move
  // the epoch, which stands for a change of every table, as every rollback does. SQLite calls
  // the hooks inside a step on the handle, so under the lock, which the analysis cannot see
  // through SQLite. Rollbacks to a savepoint, which no hook reports, are counted under the lock
  // too, by the authorizer and by Statement (see GuardConnection).
  static void OnUpdate(void* self, int op, const char* schema, const char* table, sqlite3_int64 rowid)
      NO_THREAD_SAFETY_ANALYSIS;
  static void OnRollback(void* self) NO_THREAD_SAFETY_ANALYSIS;
  struct TableChanges {
    bool temporary;
    std::string name;
    int64_t changes;
  };
  std::vector<TableChanges> table_changes_ GUARDED_BY(mutex_);
  int64_t hooked_ GUARDED_BY(mutex_) = 0;    // rows the hook saw
  int64_t unhooked_ GUARDED_BY(mutex_) = 0;  // rows SQLite counted beyond them when last asked
  int64_t epoch_ GUARDED_BY(mutex_) = 0;      // changes the hook missed
  int64_t rollbacks_ GUARDED_BY(mutex_) = 0;  // of the transaction (the rollback hook) and to savepoints
};

}  // namespace qb::engine
