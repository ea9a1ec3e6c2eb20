// EXECUTE PROCEDURE on a session: the call tables, Startup before the session's first call of
// the library, the export, then the error rows or the __output rows.
#pragma once

#include "server/procedure_syntax.h"
#include "server/result_sink.h"
#include "server/session.h"

namespace qb::server {

/// Hands the __output rows to `sink`, then the row count as its status. Raises ServerError for an
/// unknown procedure, a wrong argument count, a library that cannot be loaded, a failed Startup,
/// and for error rows or a non-zero result of the export. The call tables are dropped in every
/// case.
/// Runs with the session's lock and its connection's (`conn`) held.
void CallProcedure(Session& session, qb::engine::Connection& conn, const ProcedureCall& call, ResultSink& sink)
    REQUIRES(session.mutex(), conn.mutex());

}  // namespace qb::server
