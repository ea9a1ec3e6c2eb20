// The tables a procedure call works on, made on the calling connection for each call:
// __input (the declared input columns, one row of arguments), __output (the declared OUTPUT
// columns) and __error (code, message). They are temporary tables, so calls of other
// connections never see them, and the library reaches them by their plain names. Everything
// here runs under the connection's lock, which the statement holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/rtl/thread_annotations.h"
#include "server/procedure_syntax.h"
#include "server/result_sink.h"

namespace qb::server {

struct ErrorRow {
  int64_t code = 0;
  std::string message;
};

/// Makes the three tables and fills __input with `args` (bound as parameters, one per input
/// column in declared order). A procedure without inputs gets no __input and one without
/// OUTPUT parameters no __output: SQLite has no table without columns.
void CreateCallTables(qb::engine::Connection& conn, const ProcedureDecl& decl, const std::vector<Literal>& args)
    REQUIRES(conn.mutex());
/// Drops whatever of the three tables exists.
void DropCallTables(qb::engine::Connection& conn) REQUIRES(conn.mutex());
std::vector<ErrorRow> ReadErrorRows(qb::engine::Connection& conn) REQUIRES(conn.mutex());
/// Empties __error.
void ClearErrorRows(qb::engine::Connection& conn) REQUIRES(conn.mutex());
/// Hands the columns and rows of __output to `sink`; no columns when there is no __output.
void ReadOutputRows(qb::engine::Connection& conn, ResultSink& sink) REQUIRES(conn.mutex());

}  // namespace qb::server
