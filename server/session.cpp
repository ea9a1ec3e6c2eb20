#include "server/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <iostream>
#include <set>

#include "platform/engine/handle_table.h"
#include "platform/engine/sql_dialect.h"
#include "server/call_tables.h"
#include "server/server_error.h"
#include "server/statement_router.h"

namespace qb::server {

namespace {

std::atomic<uint32_t> g_next_connection_id{1};

std::string WordAt(std::string_view sql, size_t& i) {
  i = qb::engine::SkipBlanksAndComments(sql, i);
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word += char(std::toupper(static_cast<unsigned char>(sql[i++])));
  return word;
}

}  // namespace

Session::Ending Session::EndingOf(std::string_view sql) {
  size_t i = 0;
  std::string first = WordAt(sql, i);
  if (first == "BEGIN") return Ending::kBegin;
  if (first == "COMMIT" || first == "END") return Ending::kCommit;
  if (first != "ROLLBACK") return Ending::kNone;
  std::string next = WordAt(sql, i);
  if (next == "TRANSACTION") next = WordAt(sql, i);
  return next == "TO" ? Ending::kNone : Ending::kRollback;
}

Session::Session(LibraryRegistry& libraries, const std::string& database) : libraries_(libraries) {
  try {
    conn_ = qb::engine::Connection::Open(database);
  } catch (...) {
    RethrowAsServerError();
  }
  handle_ = qb::engine::RegisterConnection(conn_);
  id_ = g_next_connection_id++;
}

Session::~Session() {
  MutexLock lock(mutex_);
  MutexLock conn_lock(conn_->mutex());
  for (const auto& library : started_) {
    uint32_t rc = library->Shutdown(id_, handle_);
    if (rc != 0)
      std::cerr << fmt::format("warning: Shutdown of {} for connection {} answered {}\n", library->file().string(),
                               id_, rc);
  }
  started_.clear();
  qb::engine::UnregisterConnection(handle_);
}

ResultSet Session::Execute(std::string_view statement) {
  ResultCollector collector;
  Execute(statement, collector);
  return std::move(collector.result());
}

void Session::Execute(std::string_view statement, ResultSink& sink) {
  MutexLock lock(mutex_);
  MutexLock conn_lock(conn_->mutex());
  startup_tables_.BeforeStatement(*conn_);
  try {
    Run(statement, sink);
  } catch (...) {
    startup_tables_.AfterStatement(*conn_, statement, true, id_);
    throw;
  }
  startup_tables_.AfterStatement(*conn_, statement, false, id_);
}

// The transitions of the diagram in session.h.
void Session::Run(std::string_view statement, ResultSink& sink) {
  AssertTransactionState();
  const Ending ending = EndingOf(statement);
  if (transaction_ == Transaction::kFailed) {
    // The rest of a transaction that failed: nothing of it may be stored.
    if (ending == Ending::kNone || ending == Ending::kBegin)
      throw ServerError(engine::kErrTransactionFailed,
                        "Statement refused: the transaction was rolled back after an error; end it with ROLLBACK");
    MoveTo(Transaction::kAutocommit);
    if (ending == Ending::kCommit)
      throw ServerError(engine::kErrTransactionFailed, "Nothing committed: the transaction was rolled back after an error");
    sink.End("0 rows changed", 0);
    return;
  }
  const Transaction before = transaction_;
  try {
    RouteStatement(*this, *conn_, statement, sink);
  } catch (...) {
    Fail(before, ending);
  }
  MoveTo(SqliteTransactionOpen() ? Transaction::kOpen : Transaction::kAutocommit);
}

void Session::Fail(Transaction before, Ending ending) {
  // Nothing of a failed statement stays open: neither the transaction it failed in nor one it
  // opened itself (a library that began one and then failed).
  if (SqliteTransactionOpen()) sqlite3_exec(conn_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
  std::string what;
  Transaction next = Transaction::kAutocommit;
  if (before == Transaction::kOpen) {
    what = "; the transaction was rolled back, nothing of it is stored";
    if (ending == Ending::kNone || ending == Ending::kBegin) next = Transaction::kFailed;
  } else if (ending == Ending::kBegin) {
    // The statements meant for the transaction must not run one by one instead.
    what = "; the transaction did not begin";
    next = Transaction::kFailed;
  }
  MoveTo(next);
  try {
    RethrowAsServerError();
  } catch (const ServerError& e) {
    if (what.empty()) throw;
    throw ServerError(e.code(), std::string(e.what()) + what);
  }
}

void Session::MoveTo(Transaction next) {
  transaction_ = next;
  AssertTransactionState();
}

void Session::AssertTransactionState() {
  assert((transaction_ == Transaction::kOpen) == SqliteTransactionOpen() &&
         "SQLite holds a transaction open exactly while the session's transaction is open");
}

bool Session::SqliteTransactionOpen() { return sqlite3_get_autocommit(conn_->db()) == 0; }

void Session::EnsureStarted(const std::shared_ptr<ProcedureLibrary>& library) {
  // Taken again (the mutex is recursive): the statement that calls holds it already.
  MutexLock conn_lock(conn_->mutex());
  if (std::find(started_.begin(), started_.end(), library) != started_.end()) return;
  std::set<std::string> before = StartupTables::Snapshot(*conn_);
  uint32_t rc = library->Startup(id_, handle_);
  std::vector<ErrorRow> errors = ReadErrorRows(*conn_);
  std::string what = fmt::format("Startup of {} failed for connection {}", library->file().filename().string(), id_);
  if (rc == 0) {
    // Answering 0, Startup kept its module for this connection, also when a later step of it
    // failed and wrote an error row. That row is Startup's: it must not end the coming call.
    started_.push_back(library);
    startup_tables_.Record(*conn_, before, library->file().filename().string());
    if (!errors.empty()) {
      std::cerr << fmt::format("warning: Startup of {} for connection {} reported Error {}: {}\n",
                               library->file().filename().string(), id_, errors.front().code, errors.front().message);
      ClearErrorRows(*conn_);
    }
    return;
  }
  // Whatever Startup managed to register goes again, so that a later attempt starts clean.
  library->Shutdown(id_, handle_);
  if (!errors.empty()) throw ServerError(errors.front().code, what + ": " + errors.front().message);
  throw ServerError(rc, fmt::format("{} with code {}", what, rc));
}

}  // namespace qb::server
