/*
 * Keeps the temporary tables a library's Startup made alive across rollbacks. Record diffs
 * temp.sqlite_master against a Snapshot taken before Startup and keeps each new table's CREATE
 * statement and indexes. BeforeStatement notes which tables exist and whether a transaction is
 * open. AfterStatement compares against those notes, decides for each table whether a drop by the
 * client holds, and makes the rest again.
 */
#include "server/startup_tables.h"

#include <fmt/format.h>

#include <cctype>
#include <exception>
#include <iostream>

#include "platform/engine/sql_dialect.h"
#include "platform/engine/statement.h"
#include "platform/rtl/exceptions.h"

namespace qb::server {

namespace {

bool Exists(sqlite3* db, const std::string& table) {
  // With a null column name this answers SQLITE_OK only when the table exists in the temp schema.
  return sqlite3_table_column_metadata(db, "temp", table.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == SQLITE_OK;
}

// Whether the statement takes temporary tables away without dropping them: a ROLLBACK of any
// kind, or a PRAGMA (temp_store empties the temporary schema).
bool TakesAwayWithoutDropping(std::string_view sql) {
  size_t i = qb::engine::SkipBlanksAndComments(sql, 0);
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word += char(std::toupper(static_cast<unsigned char>(sql[i++])));
  return word == "ROLLBACK" || word == "PRAGMA";
}

}  // namespace

std::set<std::string> StartupTables::Snapshot(qb::engine::Connection& conn) {
  std::set<std::string> names;
  qb::engine::Statement st(conn.db(), "SELECT name FROM temp.sqlite_master WHERE type IN ('table', 'index')");
  while (st.Step()) names.insert(st.ColumnText(0));
  return names;
}

void StartupTables::Record(qb::engine::Connection& conn, const std::set<std::string>& before,
                           const std::string& library) {
  constexpr std::string_view kCreateTable = "CREATE TABLE ";
  // ORDER BY type DESC puts 'table' rows before 'index' rows, so an index's table is already in
  // tables_ when the index comes. Rowid keeps creation order.
  qb::engine::Statement st(conn.db(),
                           "SELECT type, name, tbl_name, sql FROM temp.sqlite_master WHERE sql IS NOT NULL AND "
                           "type IN ('table', 'index') ORDER BY type DESC, rowid");
  // Where this call's tables begin, so an index attaches only to a table that this library made.
  size_t first = tables_.size();
  while (st.Step()) {
    std::string type = st.ColumnText(0), name = st.ColumnText(1), table = st.ColumnText(2), sql = st.ColumnText(3);
    // A name present before Startup belongs to the client or an earlier library.
    if (before.count(name)) continue;
    if (type == "table") {
      // SQLite keeps the statement from the table's name on, without TEMP.
      if (!sql.starts_with(kCreateTable)) continue;
      // A stored "CREATE TABLE t(x)" becomes "CREATE TEMP TABLE t(x)".
      tables_.push_back({name, "CREATE TEMP TABLE " + sql.substr(kCreateTable.size()), {}, library, true});
    } else {
      for (size_t t = first; t < tables_.size(); ++t)
        if (tables_[t].name == table) tables_[t].index_sql.push_back(sql);
    }
  }
}

void StartupTables::BeforeStatement(qb::engine::Connection& conn) {
  // Also before the first Startup: the statement that runs it may end in a rollback.
  in_transaction_ = sqlite3_get_autocommit(conn.db()) == 0;
  for (auto& t : tables_) t.existed = Exists(conn.db(), t.name);
}

void StartupTables::AfterStatement(qb::engine::Connection& conn, std::string_view statement, bool failed,
                                   uint32_t connection_id) {
  if (tables_.empty()) return;
  const bool in_transaction = sqlite3_get_autocommit(conn.db()) == 0;
  const bool undone = failed || TakesAwayWithoutDropping(statement);
  // ended: a transaction open before the statement is closed after it.
  const bool ended = in_transaction_ && !in_transaction;
  for (auto& t : tables_) {
    if (Exists(conn.db(), t.name)) {
      t.drop = Drop::kNone;
      continue;
    }
    // A table gone without an undo was dropped by the client. The drop stays pending while its
    // transaction is open and is final otherwise.
    if (t.existed && !undone) t.drop = in_transaction ? Drop::kPending : Drop::kDone;
    // A drop inside a transaction holds when the transaction commits and goes when it is undone.
    if (ended && t.drop == Drop::kPending) t.drop = undone ? Drop::kNone : Drop::kDone;
    // Only tables with kNone are made again, empty.
    if (t.drop != Drop::kNone) continue;
    std::string why;
    try {
      qb::engine::ExecScript(conn.db(), t.create_sql);
      for (const auto& index : t.index_sql) qb::engine::ExecScript(conn.db(), index);
    } catch (const EADSDatabaseError& e) {
      why = StringToUtf8(e.Message());
    } catch (const std::exception& e) {
      why = e.what();
    }
    // Only a warning: drop stays kNone, so the next AfterStatement tries again.
    if (!why.empty())
      std::cerr << fmt::format("warning: table {} that Startup of {} made for connection {} cannot be made again: {}\n",
                               t.name, t.library, connection_id, why);
  }
}

}  // namespace qb::server
