// One client connection of the server: its own engine connection and handle, its connection
// id, and the libraries it has started. Statements of one session run one at a time; sessions
// may run on different threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/rtl/mutex.h"
#include "platform/rtl/thread_annotations.h"
#include "server/library_loader.h"
#include "server/result_sink.h"
#include "server/startup_tables.h"

namespace qb::server {

class Session {
 public:
  /// Opens the database (created when missing); raises ServerError when it cannot.
  Session(LibraryRegistry& libraries, const std::string& database);
  /// Calls Shutdown of every library this session started, then closes the connection.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Runs one statement, handing its answer to `sink` row by row as the statement reads it;
  /// raises ServerError with the code and message the client sees (rows handed over before a
  /// failure stay handed over). A failure inside a transaction rolls it back, and the statements
  /// up to its COMMIT or ROLLBACK are refused (engine::kErrTransactionFailed).
  void Execute(std::string_view statement, ResultSink& sink) EXCLUDES(mutex_);
  /// The same, answering the whole result at once.
  ResultSet Execute(std::string_view statement) EXCLUDES(mutex_);

  uint32_t id() const { return id_; }
  uint64_t handle() const { return handle_; }
  /// Its SQLite handle and what runs on it need the connection's lock (Connection::mutex());
  /// Execute holds it for the whole statement.
  qb::engine::Connection& connection() { return *conn_; }
  LibraryRegistry& libraries() { return libraries_; }
  /// Held for the whole of a statement; guards what the session knows of its libraries and its
  /// transaction.
  Mutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }

  /// Calls Startup of `library` unless this session already did. A non-zero result raises
  /// ServerError and the next call tries again; an __error row with result 0 is a warning on
  /// stderr, and the library counts as started. The temporary tables Startup made stay with the
  /// connection (StartupTables). Needs the call tables.
  void EnsureStarted(const std::shared_ptr<ProcedureLibrary>& library) REQUIRES(mutex_);

 private:
  // The client's transaction on this session:
  //
  //   kAutocommit  no transaction is open; each statement stands alone
  //   kOpen        the client's transaction is open (savepoints nest inside it; SAVEPOINT outside
  //                a transaction opens one, RELEASE of the outermost ends it)
  //   kFailed      an error rolled the transaction back; until the client ends it, its statements
  //                are refused, so that none runs on its own instead
  //
  //   kAutocommit --a statement leaves a transaction open (BEGIN, SAVEPOINT)--> kOpen
  //   kAutocommit --BEGIN fails-------------------------------------------> kFailed
  //   kAutocommit --another statement fails: whatever it opened is undone--> kAutocommit
  //   kOpen       --a statement ends it (COMMIT, END, ROLLBACK, RELEASE)---> kAutocommit
  //   kOpen       --COMMIT or ROLLBACK fails: rolled back------------------> kAutocommit
  //   kOpen       --any other statement fails: rolled back-----------------> kFailed
  //   kFailed     --ROLLBACK (answers 0 rows) or COMMIT (refused)----------> kAutocommit
  //   kFailed     --any other statement (BEGIN, ROLLBACK TO too): refused--> kFailed
  //
  // Invariant, asserted in debug builds at every transition and before every statement: SQLite
  // holds a transaction open on the connection exactly in kOpen.
  enum class Transaction { kAutocommit, kOpen, kFailed };
  enum class Ending { kNone, kBegin, kCommit, kRollback };

  /// The statement itself, between the startup tables' look before and after it.
  void Run(std::string_view statement, ResultSink& sink) REQUIRES(mutex_, conn_->mutex());
  /// After a failed statement: undoes what it left open, moves on from `before` and raises the
  /// failure with what became of the transaction.
  [[noreturn]] void Fail(Transaction before, Ending ending) REQUIRES(mutex_, conn_->mutex());
  void MoveTo(Transaction next) REQUIRES(mutex_, conn_->mutex());
  void AssertTransactionState() REQUIRES(mutex_, conn_->mutex());
  /// Whether the statement begins or ends a transaction: BEGIN; COMMIT, END, or a ROLLBACK that
  /// is not ROLLBACK TO a savepoint.
  static Ending EndingOf(std::string_view sql);
  bool SqliteTransactionOpen() REQUIRES(conn_->mutex());

  LibraryRegistry& libraries_;
  std::shared_ptr<qb::engine::Connection> conn_;
  uint64_t handle_ = 0;
  uint32_t id_ = 0;
  Mutex mutex_;
  Transaction transaction_ GUARDED_BY(mutex_) = Transaction::kAutocommit;
  std::vector<std::shared_ptr<ProcedureLibrary>> started_ GUARDED_BY(mutex_);
  StartupTables startup_tables_ GUARDED_BY(mutex_);
};

}  // namespace qb::server
