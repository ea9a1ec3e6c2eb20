// A connection with its data module and the application's survey tables, as the quantity list
// reads them: DOKUMENTE (tag SBEZUG), Aufmass, AUFMPOS (tag OLD_AUFMID), AUFMPOSX, config, and
// the client's #KAUFMASS.
#pragma once

#include <string>
#include <vector>

#include "host/call_frame.h"
#include "platform/engine/catalog.h"
#include "tests/host/host_fixture.h"

class QuantityListTest : public StartedModuleTest {
 protected:
  void Tag(const std::string& table, const std::string& name, const std::string& expression) {
    qb::engine::IndexTag tag;
    tag.name = name;
    tag.expression = expression;
    client_->conn->CreateIndexTag(table, tag);
  }

  void MakeDokumente() {
    Sql("CREATE TABLE DOKUMENTE (ID Char(1), NAME Char(8), PROJNAME Char(20), NUMMER Char(20), BETREFF Char(40), "
        "GEDRUCKT Integer, DATUM Date, STATUS Integer, BEZUGID Char(8), BEZUGNAME Char(8))");
    Tag("DOKUMENTE", "SBEZUG", "BEZUGID+BEZUGNAME+NAME");
  }
  void MakeAufmPos() {
    Sql("CREATE TABLE AUFMPOS (AUFMID Char(8), POSLINEID Integer, DOCPOSNR Char(12), POSTYPE Char(2), "
        "NDOCLINEID Integer, DOCLINEID Integer, BESCHR Char(40), ZEIT Double, DATUM Date, ME Char(6), "
        "XFLAGS Char(10))");
    Tag("AUFMPOS", "OLD_AUFMID", "AUFMID+STR(POSLINEID,10)");
  }
  void MakeSchema() {
    MakeDokumente();
    Sql("CREATE TABLE Aufmass (AUFMID Char(8), SRCID Char(8), SRCNAME Char(8), VARIANT Char(1))");
    MakeAufmPos();
    Sql("CREATE TABLE AUFMPOSX (AUFMID Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer, "
        "RAUMBID Integer, RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date, "
        "ISABZUG Logical, NOTCALC Logical)");
    Sql("CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40))");
  }
  static constexpr const char* kKAufmassColumns =
      "AUFMID Char(8), NUMMER Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer, RAUMBID Integer, "
      "RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date, ISABZUG Logical, "
      "NOTCALC Logical, POSNR Char(12), SORTID Integer, DOCLINEID Integer, BASISMENGE Double, KPOSNR Char(18), "
      "ID Char(2), ME Char(6), XFLAGS Char(10), FLAECHE Char(40), NSORTID Integer";
  void MakeKAufmass(const std::string& columns = kKAufmassColumns) {
    Sql("CREATE TABLE #KAUFMASS (" + columns + ")");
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
