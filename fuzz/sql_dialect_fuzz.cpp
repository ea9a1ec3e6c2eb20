// Fuzz target for the SQL dialect layer: arbitrary text is split into statements and each is
// translated against a small catalog (application and temporary tables), then prepared by
// SQLite. Nothing is executed, so no statement can touch the file system. Only
// EADSDatabaseError may leave the dialect layer and the statement wrapper.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/connection.h"
#include "platform/engine/sql_dialect.h"
#include "platform/engine/statement.h"
#include "platform/rtl/exceptions.h"

namespace {

qb::engine::Connection& Db() {
  static std::shared_ptr<qb::engine::Connection> conn = [] {
    auto c = qb::engine::Connection::Open(":memory:");
    c->Execute(u"CREATE TABLE KUNDEN (NAME Char(10), DATUM Date, BETRAG Double, AKTIV Logical, NOTIZ Memo)");
    c->Execute(u"CREATE TABLE #Langtext (text Char(  8000\t ))");
    c->Execute(u"CREATE TABLE #txdata (text blob)");
    return c;
  }();
  return *conn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  auto& conn = Db();
  for (const std::string& sql : qb::engine::SplitStatements(script)) {
    try {
      auto st = qb::engine::TranslateSql(sql, conn.catalog());
      if (!st.bound_sql.empty()) qb::engine::Statement::TryPrepare(conn.db(), st.bound_sql);
      if (st.kind == qb::engine::DialectStatement::Kind::kPlain) qb::engine::Statement(conn.db(), st.sql);
    } catch (const EADSDatabaseError&) {
      // A clean rejection.
    }
  }
  return 0;
}
