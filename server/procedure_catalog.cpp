/*
 * Keeps procedure declarations as rows of main.__qb_procedures, with the parameters stored as a
 * JSON array of {name, type, output} objects. StoreProcedure creates the table on its first use,
 * and FindProcedure treats a missing table as holding no procedures. The NOCASE primary key makes
 * both the uniqueness check and lookups ignore letter case.
 */
#include "server/procedure_catalog.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/engine/statement.h"
#include "server/server_error.h"

namespace qb::server {

namespace {

// COLLATE NOCASE on the key lets "getaufmassdata" find "GetAufmassData" and rejects the two as
// duplicates.
constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS main.__qb_procedures ("
    "name TEXT PRIMARY KEY COLLATE NOCASE, params TEXT NOT NULL, export TEXT NOT NULL, library TEXT NOT NULL)";

bool TableExists(sqlite3* db) {
  // Checked first so that a lookup on a database that has never stored a procedure does not fail
  // on the missing table.
  qb::engine::Statement st(db, "SELECT 1 FROM main.sqlite_master WHERE type='table' AND name='__qb_procedures'");
  return st.Step();
}

}  // namespace

void StoreProcedure(qb::engine::Connection& conn, const ProcedureDecl& decl) {
  // Also caught by the primary key, but checking here gives the dedicated error code.
  if (FindProcedure(conn, decl.name))
    throw ServerError(engine::kErrProcedureExists, fmt::format("Procedure {} already exists", decl.name));
  nlohmann::json params = nlohmann::json::array();
  for (const auto& p : decl.params) params.push_back({{"name", p.name}, {"type", p.type}, {"output", p.output}});
  qb::engine::ExecScript(conn.db(), kCreateTable);
  qb::engine::Statement st(conn.db(), "INSERT INTO main.__qb_procedures (name, params, export, library) VALUES (?, ?, ?, ?)");
  st.BindText(1, decl.name);
  std::string params_text;
  try {
    // With the default strict handler, dump throws on a string that is not valid UTF-8.
    params_text = params.dump();
  } catch (const nlohmann::json::exception&) {
    // The store keeps texts; a name that is no UTF-8 would come back altered.
    throw ServerError(engine::kErrProcedureSyntax, fmt::format("CREATE PROCEDURE {}: a parameter name is not valid UTF-8", decl.name));
  }
  st.BindText(2, params_text);
  st.BindText(3, decl.export_name);
  st.BindText(4, decl.library);
  st.Run();
}

std::optional<ProcedureDecl> FindProcedure(qb::engine::Connection& conn, const std::string& name) {
  if (!TableExists(conn.db())) return std::nullopt;
  qb::engine::Statement st(conn.db(), "SELECT name, params, export, library FROM main.__qb_procedures WHERE name = ?");
  st.BindText(1, name);
  if (!st.Step()) return std::nullopt;
  ProcedureDecl decl;
  // The name is the stored spelling, not the one the caller asked for.
  decl.name = st.ColumnText(0);
  decl.export_name = st.ColumnText(2);
  decl.library = st.ColumnText(3);
  try {
    // Bad JSON, a missing key, or a value of the wrong type all become one ServerError that names
    // the procedure.
    for (const auto& p : nlohmann::json::parse(st.ColumnText(1)))
      decl.params.push_back({p.at("name").get<std::string>(), p.at("type").get<std::string>(), p.at("output").get<bool>()});
  } catch (const nlohmann::json::exception& e) {
    throw ServerError(engine::kErrProcedureSyntax, fmt::format("The stored declaration of {} is damaged: {}", decl.name, e.what()));
  }
  return decl;
}

}  // namespace qb::server
