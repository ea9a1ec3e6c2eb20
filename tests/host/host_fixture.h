// The library driven in-process, the way the server drives it: a database, client connections
// with their handles, and the per-call tables __input, __output and __error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "host/quillbex.h"
#include "platform/engine/connection.h"
#include "platform/engine/handle_table.h"
#include "platform/rtl/process.h"
#include "tests/support/temp_db.h"

struct ClientConnection {
  std::shared_ptr<qb::engine::Connection> conn;
  uint64_t handle = 0;

  /// Makes the per-call tables as the server does before each call.
  void PrepareCall(const std::string& input_columns, const std::string& input_values,
                   const std::string& output_columns = "Res Memo") {
    conn->ExecuteUtf8("DROP TABLE IF EXISTS temp.__input");
    conn->ExecuteUtf8("DROP TABLE IF EXISTS temp.__output");
    conn->ExecuteUtf8("DROP TABLE IF EXISTS temp.__error");
    if (!input_columns.empty()) {
      conn->ExecuteUtf8("CREATE TEMP TABLE __input (" + input_columns + ")");
      conn->ExecuteUtf8("INSERT INTO __input VALUES (" + input_values + ")");
    } else {
      conn->ExecuteUtf8("CREATE TEMP TABLE __input (dummy Integer)");
      conn->ExecuteUtf8("INSERT INTO __input VALUES (0)");
    }
    conn->ExecuteUtf8("CREATE TEMP TABLE __output (" + output_columns + ")");
    conn->ExecuteUtf8("CREATE TEMP TABLE __error (code Integer, message Memo)");
  }

  std::vector<std::string> Column(const std::string& sql) const {
    std::vector<std::string> out;
    auto st = conn->Prepare(Utf8ToString(sql));
    while (st.Step()) out.push_back(st.IsNull(0) ? "<null>" : st.ColumnText(0));
    return out;
  }
  std::vector<std::string> Errors() const { return Column("SELECT code || ':' || message FROM __error"); }
  std::vector<std::string> Output() const { return Column("SELECT * FROM __output"); }
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUILLBEX_REGISTRY", dir_.File("registry").c_str(), 1);
    SetHostExecutablePathForTesting(u"/usr/sbin/dbserver");
    quillbex::LibraryAttach();
  }
  void TearDown() override {
    // Modules left registered are not freed at unload; shut every session down first.
    for (uint32_t id : started_)
      while (Shutdown(id, 0) == 0) {
      }
    for (auto& c : clients_) qb::engine::UnregisterConnection(c.handle);
    DllMain(0);
    SetHostExecutablePathForTesting(std::nullopt);
    unsetenv("QUILLBEX_REGISTRY");
  }
  ClientConnection& Connect() {
    ClientConnection c;
    c.conn = qb::engine::Connection::Open(dir_.File("app.db"));
    c.handle = qb::engine::RegisterConnection(c.conn);
    clients_.push_back(c);
    return clients_.back();
  }

  /// Startup, remembering the id so the fixture can shut it down.
  uint32_t Start(uint32_t id, const ClientConnection& c) {
    started_.push_back(id);
    return Startup(id, c.handle);
  }

  TempDir dir_;
  std::vector<uint32_t> started_;
  std::deque<ClientConnection> clients_;
};

/// One client connection, started as connection 1, and its data module.
class StartedModuleTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    client_ = &Connect();
    ASSERT_EQ(Start(1, *client_), 0u);
    module_ = AEPSessionMgr->GetDM(1);
    ASSERT_NE(module_, nullptr);
  }
  void Sql(const std::string& sql) { client_->conn->ExecuteUtf8(sql); }

  ClientConnection* client_ = nullptr;
  Tdm1* module_ = nullptr;
};
