// EXECUTE PROCEDURE on a session: the call tables, Startup before the session's first call of
// the library, the export, then the error rows or the __output rows.
#pragma once

#include "server/procedure_syntax.h"
#include "server/result_set.h"
#include "server/session.h"

namespace qb::server {

/// Raises ServerError for an unknown procedure, a wrong argument count, a library that cannot
/// be loaded, a failed Startup, and for error rows or a non-zero result of the export.
/// The call tables are dropped in every case.
ResultSet CallProcedure(Session& session, const ProcedureCall& call);

}  // namespace qb::server
