// Procedure declarations, kept in the database itself (table __qb_procedures) so that every
// connection and every later server process sees them.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/connection.h"
#include "platform/rtl/thread_annotations.h"
#include "server/procedure_syntax.h"

namespace qb::server {

/// Stores a declaration; raises ServerError(engine::kErrProcedureExists) when the name is taken
/// (letter case ignored).
void StoreProcedure(qb::engine::Connection& conn, const ProcedureDecl& decl) REQUIRES(conn.mutex());
/// The declaration of `name` (letter case ignored), nullopt when none.
std::optional<ProcedureDecl> FindProcedure(qb::engine::Connection& conn, const std::string& name)
    REQUIRES(conn.mutex());

}  // namespace qb::server
