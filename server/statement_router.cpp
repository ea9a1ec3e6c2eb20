/*
 * Sends each statement where it belongs: procedure definitions to the catalog, procedure calls to
 * CallProcedure, everything else to SQLite. Statements that answer rows are prepared and streamed
 * to the sink. Others report their change count through End, with a status such as "1 row changed"
 * or "3 rows changed".
 */
#include "server/statement_router.h"

#include <fmt/format.h>

#include <cctype>

#include "server/procedure_call.h"
#include "server/procedure_catalog.h"
#include "server/procedure_syntax.h"
#include "platform/engine/sql_dialect.h"

namespace qb::server {

namespace {

// Statements whose answer is rows; everything else answers the rows it changed.
bool AnswersRows(std::string_view sql) {
  size_t i = qb::engine::SkipBlanksAndComments(sql, 0);
  while (i < sql.size() && sql[i] == '(') i = qb::engine::SkipBlanksAndComments(sql, i + 1);
  size_t e = i;
  while (e < sql.size() && std::isalpha(static_cast<unsigned char>(sql[e]))) ++e;
  std::string word(sql.substr(i, e - i));
  for (auto& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
  return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "PRAGMA" || word == "EXPLAIN";
}

std::string Changed(int64_t n) { return fmt::format("{} row{} changed", n, n == 1 ? "" : "s"); }

}  // namespace

void RouteStatement(Session& session, qb::engine::Connection& conn, std::string_view statement, ResultSink& sink) {
  switch (ClassifyStatement(statement)) {
    case StatementKind::kCreateProcedure:
      StoreProcedure(conn, ParseCreateProcedure(statement));
      sink.End("CREATE PROCEDURE", 0);
      return;
    case StatementKind::kExecuteProcedure:
      CallProcedure(session, conn, ParseExecuteProcedure(statement), sink);
      return;
    case StatementKind::kOther:
      break;
  }
  if (AnswersRows(statement)) {
    auto st = conn.Prepare(Utf8ToString(statement));
    if (st.ColumnCount() > 0) {
      StreamRows(st, sink);
      // A query ends with an empty status and zero changes.
      sink.End("", 0);
      return;
    }
    // A WITH ... INSERT or a PRAGMA that sets something.
    st.Run();
    // The rows changed by the latest INSERT, UPDATE or DELETE on this connection.
    int64_t changes = sqlite3_changes64(conn.db());
    sink.End(Changed(changes), changes);
    return;
  }
  int64_t changes = conn.Execute(Utf8ToString(statement));
  sink.End(Changed(changes), changes);
}

}  // namespace qb::server
