// One client connection of the server: its own engine connection and handle, its connection
// id, and the libraries it has started. Statements of one session run one at a time; sessions
// may run on different threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/connection.h"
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
  void Execute(std::string_view statement, ResultSink& sink);
  /// The same, answering the whole result at once.
  ResultSet Execute(std::string_view statement);

  uint32_t id() const { return id_; }
  uint64_t handle() const { return handle_; }
  qb::engine::Connection& connection() { return *conn_; }
  LibraryRegistry& libraries() { return libraries_; }

  /// Calls Startup of `library` unless this session already did. A non-zero result raises
  /// ServerError and the next call tries again; an __error row with result 0 is a warning on
  /// stderr, and the library counts as started. The temporary tables Startup made stay with the
  /// connection (StartupTables). Needs the call tables.
  void EnsureStarted(const std::shared_ptr<ProcedureLibrary>& library);

 private:
  LibraryRegistry& libraries_;
  std::shared_ptr<qb::engine::Connection> conn_;
  uint64_t handle_ = 0;
  uint32_t id_ = 0;
  std::mutex mutex_;
  bool failed_transaction_ = false;
  std::vector<std::shared_ptr<ProcedureLibrary>> started_;
  StartupTables startup_tables_;
};

}  // namespace qb::server
