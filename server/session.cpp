#include "server/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <iostream>

#include "platform/engine/handle_table.h"
#include "server/call_tables.h"
#include "server/server_error.h"
#include "server/statement_router.h"

namespace qb::server {

namespace {
std::atomic<uint32_t> g_next_connection_id{1};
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
  std::lock_guard lock(mutex_);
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
  std::lock_guard lock(mutex_);
  try {
    return RouteStatement(*this, statement);
  } catch (...) {
    RethrowAsServerError();
  }
}

void Session::EnsureStarted(const std::shared_ptr<ProcedureLibrary>& library) {
  if (std::find(started_.begin(), started_.end(), library) != started_.end()) return;
  uint32_t rc = library->Startup(id_, handle_);
  std::vector<ErrorRow> errors = ReadErrorRows(*conn_);
  if (rc == 0 && errors.empty()) {
    started_.push_back(library);
    return;
  }
  // Whatever Startup managed to register goes again, so that a later attempt starts clean.
  library->Shutdown(id_, handle_);
  std::string what = fmt::format("Startup of {} failed for connection {}", library->file().filename().string(), id_);
  if (!errors.empty()) throw ServerError(errors.front().code, what + ": " + errors.front().message);
  throw ServerError(rc, fmt::format("{} with code {}", what, rc));
}

}  // namespace qb::server
