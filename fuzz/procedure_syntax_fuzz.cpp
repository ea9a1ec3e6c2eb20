// Fuzz target for the server's own statements: a script is split into statements; each CREATE
// PROCEDURE is parsed, stored and read back (it must read back as declared), and each EXECUTE
// PROCEDURE is parsed and its arguments filled into the call tables of an in-memory database.
// No library is loaded and nothing touches the file system. Only ServerError and
// EADSDatabaseError may leave the parsers, the catalog and the call tables.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/engine/connection.h"
#include "platform/engine/sql_dialect.h"
#include "platform/engine/statement.h"
#include "platform/rtl/mutex.h"
#include "platform/rtl/exceptions.h"
#include "server/call_tables.h"
#include "server/procedure_catalog.h"
#include "server/procedure_syntax.h"
#include "server/server_error.h"

namespace {

using namespace qb::server;

qb::engine::Connection& Db() {
  static std::shared_ptr<qb::engine::Connection> conn = qb::engine::Connection::Open(":memory:");
  return *conn;
}

bool SameDeclaration(const ProcedureDecl& a, const ProcedureDecl& b) {
  if (a.name != b.name || a.export_name != b.export_name || a.library != b.library ||
      a.params.size() != b.params.size())
    return false;
  for (size_t i = 0; i < a.params.size(); ++i)
    if (a.params[i].name != b.params[i].name || a.params[i].type != b.params[i].type ||
        a.params[i].output != b.params[i].output)
      return false;
  return true;
}

void Fill(qb::engine::Connection& conn, const ProcedureDecl& decl, const std::vector<Literal>& args) {
  CreateCallTables(conn, decl, args);
  ReadErrorRows(conn);
  ResultCollector output;
  ReadOutputRows(conn, output);
  DropCallTables(conn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  auto& conn = Db();
  MutexLock lock(conn.mutex());  // as a session's statement holds it
  std::optional<ProcedureDecl> declared;
  for (const std::string& sql : qb::engine::SplitStatements(script)) {
    try {
      switch (ClassifyStatement(sql)) {
        case StatementKind::kCreateProcedure: {
          ProcedureDecl decl = ParseCreateProcedure(sql);
          qb::engine::ExecScript(conn.db(), "DROP TABLE IF EXISTS main.__qb_procedures");
          StoreProcedure(conn, decl);
          auto back = FindProcedure(conn, decl.name);
          if (!back || !SameDeclaration(decl, *back)) std::abort();
          declared = decl;
          Fill(conn, decl, std::vector<Literal>(decl.Inputs().size()));
          break;
        }
        case StatementKind::kExecuteProcedure: {
          ProcedureCall call = ParseExecuteProcedure(sql);
          if (declared && declared->Inputs().size() == call.args.size()) {
            Fill(conn, *declared, call.args);
          } else {
            ProcedureDecl decl;
            decl.name = call.name;
            for (size_t i = 0; i < call.args.size(); ++i)
              decl.params.push_back({"a" + std::to_string(i), i % 2 ? "Blob" : "Memo", false});
            decl.params.push_back({"result", "Char(10)", true});
            Fill(conn, decl, call.args);
          }
          break;
        }
        case StatementKind::kOther:
          break;
      }
    } catch (const ServerError&) {
      // A clean rejection.
    } catch (const EADSDatabaseError&) {
    }
  }
  return 0;
}
