// A connection with its data module and the application's survey tables, as the quantity list
// reads them: DOKUMENTE (tag SBEZUG), Aufmass, AUFMPOS (tag OLD_AUFMID), AUFMPOSX, config, and
// the client's #KAUFMASS.
#pragma once

#include <string>
#include <vector>

#include "host/call_frame.h"
#include "platform/engine/catalog.h"
#include "platform/engine/sql_dialect.h"
#include "schema/client_tables.h"
#include "schema/tables.h"
#include "tests/host/host_fixture.h"

class QuantityListTest : public StartedModuleTest {
 protected:
  void Tag(const std::string& table, const std::string& name, const std::string& expression) {
    qb::engine::IndexTag tag;
    tag.name = name;
    tag.expression = expression;
    client_->conn->CreateIndexTag(table, tag);
  }

  void Script(const std::string& script) {
    for (const auto& st : qb::engine::SplitStatements(script)) Sql(st);
  }
  void MakeAufmPos() { Script(qb::schema::kAufmPosSql); }
  void MakeSchema() { Script(qb::schema::QuantityListTablesSql()); }
  void MakeKAufmass(const std::string& columns = qb::schema::kKAufmassColumns) {
    Script(qb::schema::KAufmassSql(columns));
  }
  /// A source document's position table; `records` are "POSNR, LINEID, MENGE" value lists.
  void MakePositionTable(const std::string& name, const std::vector<std::string>& records) {
    Sql("CREATE TABLE [" + name + "] (POSNR Char(12), LINEID Integer, MENGE Double)");
    for (const auto& r : records) Sql("INSERT INTO [" + name + "] VALUES (" + r + ")");
  }
  void SetShowLohnAsIndTime(const std::string& value_sql) {
    Sql("DELETE FROM config");
    Sql("INSERT INTO config VALUES ('DEFAULTWERTE', 'SHOWLOHNASINDTIME', " + value_sql + ")");
  }

  struct CallResult {
    uint32_t result = 0;
    uint32_t rows = 0;
    std::vector<std::string> errors;
  };
  /// GetAufmassData as the server calls it; rows stays 4711 when the call stores no count.
  CallResult Call(const std::string& dokname_sql) {
    client_->PrepareCall("DOKNAME VarChar(60)", dokname_sql);
    CallResult r;
    r.rows = 4711;
    r.result = GetAufmassData(1, client_->handle, &r.rows);
    r.errors = client_->Errors();
    return r;
  }

  /// Every row of #KAUFMASS in table order, columns joined by "|", NULL as empty. Reals
  /// and dates as the database holds them, logicals 0/1.
  std::vector<std::string> Rows(const std::string& columns = "*") {
    std::vector<std::string> out;
    auto st = client_->conn->Prepare(Utf8ToString("SELECT " + columns + " FROM #KAUFMASS ORDER BY rowid"));
    while (st.Step()) {
      std::string line;
      for (int i = 0; i < st.ColumnCount(); ++i) {
        if (i) line += "|";
        line += st.IsNull(i) ? "" : st.ColumnText(i);  // the store keeps an empty text as NULL
      }
      out.push_back(line);
    }
    return out;
  }
};
