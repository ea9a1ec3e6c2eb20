// Sends one statement where it belongs: CREATE PROCEDURE to the procedure catalog, EXECUTE
// PROCEDURE to the library, everything else to the engine's dialect.
#pragma once

#include <string_view>

#include "server/result_sink.h"
#include "server/session.h"

namespace qb::server {

/// Called by Session::Execute with the session's lock held; hands the answer to `sink` as it
/// comes.
void RouteStatement(Session& session, std::string_view statement, ResultSink& sink);

}  // namespace qb::server
