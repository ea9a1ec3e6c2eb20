// The server driving the real Quillbex.aep: the server identifier, the frames of the
// procedures, Shutdown, and concurrent sessions.
#include <elf.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/engine/handle_table.h"
#include "platform/engine/sql_dialect.h"
#include "platform/rtl/registry.h"
#include "schema/client_tables.h"
#include "schema/declarations.h"
#include "schema/tables.h"
#include "tests/server/server_fixture.h"

using qb::server::ResultSet;
using qb::server::ServerError;

namespace {


class QuillbexLibraryTest : public ServerTest {
 protected:
  QuillbexLibraryTest() : ServerTest(std::filesystem::path(QB_QUILLBEX_AEP).parent_path()) {}
  void SetUp() override {
    ServerTest::SetUp();
    auto session = server_->Connect();
    for (const auto& statement : qb::engine::SplitStatements(qb::schema::DeclarationsSql()))
      session->Execute(statement);
  }
  static std::string ServerId(qb::server::Session& session) {
    ResultSet rs = session.Execute("EXECUTE PROCEDURE GetServerID();");
    EXPECT_EQ(rs.columns, std::vector<std::string>{"ServerID"});
    EXPECT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.changes, 1);
    return rs.rows.empty() ? "" : rs.rows[0][0].Display();
  }
};

// The server unloads the library while threads that called it live on (and sanitizers scan
// their thread-local blocks at exit): the library must not carry thread-local data of its own.
TEST(QuillbexLibraryFile, HoldsNoThreadLocalData) {
  std::ifstream in(QB_QUILLBEX_AEP, std::ios::binary);
  Elf64_Ehdr header{};
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(&header), sizeof header));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(header.e_ident), 4), std::string(ELFMAG, 4));
  ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  ASSERT_GT(header.e_phnum, 0);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(std::streamoff(header.e_phoff + Elf64_Off(i) * header.e_phentsize));
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(&segment), sizeof segment));
    EXPECT_NE(segment.p_type, uint32_t(PT_TLS)) << "program header " << i;
  }
}

TEST_F(QuillbexLibraryTest, ServerIdIsMadeOnceAndKept) {
  auto session = server_->Connect();
  std::string first = ServerId(*session);
  EXPECT_TRUE(IsGuidText(first)) << first;
  EXPECT_EQ(ServerId(*session), first);
  EXPECT_EQ(ServerId(*server_->Connect()), first);
}

TEST_F(QuillbexLibraryTest, StoredServerIdIsAnsweredIntact) {
  RegistryWriteValue(u"Software\\Velquist", u"TraceKey", u"it's");
  EXPECT_EQ(ServerId(*server_->Connect()), "it's");
}

TEST_F(QuillbexLibraryTest, StartupPreparesTheConnectionAndShutdownReleasesIt) {
  std::weak_ptr<qb::engine::Connection> engine_connection;
  {
    auto session = server_->Connect();
    engine_connection = qb::engine::ResolveConnection(session->handle());
    EXPECT_FALSE(session->connection().catalog().Find("#Langtext"));
    ServerId(*session);
    // Startup made the connection's own tables; its data module now shares the connection.
    EXPECT_TRUE(session->connection().catalog().Find("#Langtext"));
    EXPECT_TRUE(session->connection().catalog().Find("#txdata"));
    EXPECT_FALSE(server_->Connect()->connection().catalog().Find("#Langtext"));
  }
  // Only Shutdown frees the data module that holds the connection; so it was called.
  EXPECT_TRUE(engine_connection.expired());
}

TEST_F(QuillbexLibraryTest, SessionsCallConcurrently) {
  RegistryWriteValue(u"Software\\Velquist", u"TraceKey", u"{00000000-0000-4000-8000-000000000001}");
  // Survey tables without surveys: every call empties its connection's own list.
  auto setup = server_->Connect();
  for (const auto& sql : qb::engine::SplitStatements(qb::schema::QuantityListTablesSql())) setup->Execute(sql);
  constexpr int kThreads = 6;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto session = server_->Connect();
        session->Execute(qb::schema::KAufmassSql());
        for (int n = 0; n < 15; ++n) {
          if (ServerId(*session) != "{00000000-0000-4000-8000-000000000001}") failures[size_t(t)] = "wrong server id";
          session->Execute("INSERT INTO #KAUFMASS (AUFMID) VALUES ('D" + std::to_string(t) + "')");
          ResultSet rs = session->Execute("EXECUTE PROCEDURE GetAufmassData('D" + std::to_string(t) + "')");
          if (rs.changes != 0 || !rs.rows.empty()) failures[size_t(t)] = "GetAufmassData listed rows";
          if (!session->Execute("SELECT * FROM #KAUFMASS").rows.empty()) failures[size_t(t)] = "list not emptied";
        }
      } catch (const std::exception& e) {
        failures[size_t(t)] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
}

}  // namespace
