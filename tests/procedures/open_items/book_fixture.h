// A small book of open items on a real database, a client connection with a started session,
// and GetOpData called through its export as the server calls it.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/sql_dialect.h"
#include "schema/client_tables.h"
#include "schema/tables.h"
#include "tests/host/host_fixture.h"
#include "tests/procedures/open_items/small_book.h"

class OpenItemsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    client_ = &Connect();
    ASSERT_EQ(Start(1, *client_), 0u);
    Script(qb::schema::OpenItemsTablesSql());
    Script(qb::schema::kOp2RepSql);
  }

  void Sql(const std::string& sql) { client_->conn->ExecuteUtf8(sql); }
  void Script(const std::string& script) {
    for (const auto& st : qb::engine::SplitStatements(script)) Sql(st);
  }

  struct Outcome {
    uint32_t result = 4711;
    uint32_t rows = 4711;
    std::vector<std::string> errors;
  };
  /// Calls the export with the nine texts (written as SQL literals into VarChar inputs).
  Outcome Call(const std::vector<std::string>& texts) {
    std::string values;
    for (size_t i = 0; i < 9; ++i) values += (i ? ", " : "") + (i < texts.size() ? texts[i] : std::string("''"));
    client_->PrepareCall(
        "OPTYP VarChar(20), NummerVon VarChar(20), NummerBis VarChar(20), KontoVon VarChar(20), "
        "KontoBis VarChar(20), FaelligVon VarChar(10), FaelligBis VarChar(10), BelegVon VarChar(10), "
        "BelegBis VarChar(10)",
        values, "Anzahl Integer");
    Outcome o;
    o.result = GetOpData(1, client_->handle, &o.rows);
    o.errors = client_->Errors();
    return o;
  }

  /// Every report row in the order written, as small_book::Row() forms it.
  std::vector<std::string> Report() const {
    return client_->Column("SELECT " + small_book::ReportRowSql() + " FROM #OP2REP ORDER BY rowid");
  }
  std::vector<std::string> ReportColumn(const std::string& column) const {
    return client_->Column("SELECT ifnull(" + column + ", '') FROM #OP2REP ORDER BY rowid");
  }

  ClientConnection* client_ = nullptr;
};
