#include "server/script_runner.h"

#include <fmt/format.h>

#include "platform/engine/sql_dialect.h"
#include "server/server_error.h"

namespace qb::server {

void PrintError(std::ostream& err, int64_t code, std::string_view message) {
  if (code == engine::kErrInternal)
    err << fmt::format("Internal error {}: {} (a fault of quillbex, not of the statement)\n", code, message);
  else
    err << fmt::format("Error {}: {}\n", code, message);
  err.flush();
}

int RunScript(Session& session, std::string_view script, OutputFormat format, std::ostream& out, std::ostream& err,
              Echo echo) {
  int failed = 0;
  auto statements = qb::engine::SplitStatements(script);
  for (size_t i = 0; i < statements.size(); ++i) {
    try {
      ResultSet result = session.Execute(statements[i]);
      if (echo == Echo::kAll || !result.columns.empty()) PrintResult(result, format, out);
    } catch (const ServerError& e) {
      ++failed;
      out.flush();
      err << fmt::format("statement {}: ", i + 1);
      PrintError(err, e.code(), e.what());
    }
  }
  return failed;
}

}  // namespace qb::server
