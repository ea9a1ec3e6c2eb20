/*
 * Runs a declared procedure on a session. It looks up the declaration, checks the argument count
 * against the input parameters, and resolves the library and its export. It then fills the call
 * tables with the arguments, makes sure the session has started with that library, and calls the
 * export. Error rows, or a non-zero result, become a ServerError; otherwise the __output rows go
 * to the sink, followed by the row count as status. A guard created before the tables drops them
 * on every exit path.
 */
#include "server/procedure_call.h"

#include <fmt/format.h>

#include "server/call_tables.h"
#include "server/procedure_catalog.h"
#include "server/server_error.h"

namespace qb::server {

namespace {

// Runs in the scope of a call, under the connection's lock the call holds.
class CallTablesGuard {
 public:
  explicit CallTablesGuard(qb::engine::Connection& conn) : conn_(conn) {}
  // A destructor must not throw, because a throw while another exception unwinds ends the process,
  // so any failure to drop is swallowed.
  ~CallTablesGuard() NO_THREAD_SAFETY_ANALYSIS {
    try {
      DropCallTables(conn_);
    } catch (...) {
      // Dropped again before the next call; the failure that ended this one is what counts.
    }
  }
  CallTablesGuard(const CallTablesGuard&) = delete;
  CallTablesGuard& operator=(const CallTablesGuard&) = delete;

 private:
  qb::engine::Connection& conn_;
};

}  // namespace

void CallProcedure(Session& session, qb::engine::Connection& conn, const ProcedureCall& call, ResultSink& sink) {
  auto decl = FindProcedure(conn, call.name);
  if (!decl) throw ServerError(engine::kErrProcedureNotFound, fmt::format("Procedure {} does not exist", call.name));
  // Only non-OUTPUT parameters take arguments. For example, (DOKNAME VarChar(60), Anzahl Integer
  // OUTPUT) takes exactly one.
  size_t expected = decl->Inputs().size();
  if (call.args.size() != expected)
    throw ServerError(engine::kErrArgumentCount, fmt::format("Procedure {} takes {} argument{}, {} given", decl->name, expected,
                                                     expected == 1 ? "" : "s", call.args.size()));
  auto library = session.libraries().Get(decl->library);
  ProcedureFn export_fn = library->Procedure(decl->export_name);

  // The guard exists before CreateCallTables, so tables it made before failing are dropped too.
  CallTablesGuard guard(conn);
  CreateCallTables(conn, *decl, call.args);
  session.EnsureStarted(library);

  uint32_t rows_affected = 0;
  uint32_t rc = export_fn(session.id(), session.handle(), &rows_affected);
  // Error rows are read before rc is checked, so their code and messages win over a non-zero
  // result.
  std::vector<ErrorRow> errors = ReadErrorRows(conn);
  if (!errors.empty()) {
    std::string message = errors.front().message;
    // The messages are joined with "; ", and the code comes from the first error row.
    for (size_t i = 1; i < errors.size(); ++i) message += "; " + errors[i].message;
    throw ServerError(errors.front().code, message);
  }
  if (rc != 0)
    throw ServerError(engine::kErrProcedureFailed,
                      fmt::format("Procedure {} failed: {} answered {}", decl->name, decl->export_name, rc));
  ReadOutputRows(conn, sink);
  // For example, "EXECUTE PROCEDURE X: 1 row", with rows_affected passed again as the changes
  // count.
  sink.End(fmt::format("EXECUTE PROCEDURE {}: {} row{}", decl->name, rows_affected, rows_affected == 1 ? "" : "s"),
           rows_affected);
}

}  // namespace qb::server
