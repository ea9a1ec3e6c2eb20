// Sends one statement where it belongs: CREATE PROCEDURE to the procedure catalog, EXECUTE
// PROCEDURE to the library, everything else to the engine's dialect.
#pragma once

#include <string_view>

#include "server/result_sink.h"
#include "server/session.h"

namespace qb::server {

/// Called by Session::Execute with the session's lock and `conn`'s (the session's connection)
/// held; hands the answer to `sink` as it comes.
void RouteStatement(Session& session, qb::engine::Connection& conn, std::string_view statement, ResultSink& sink)
    REQUIRES(session.mutex(), conn.mutex());

}  // namespace qb::server
