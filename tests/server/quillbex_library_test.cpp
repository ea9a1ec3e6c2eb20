// The server driving the real Quillbex.aep: the server identifier, the frames of the
// procedures whose business methods are still missing, Shutdown, and concurrent sessions.
#include <thread>
#include <vector>

#include "platform/engine/handle_table.h"
#include "platform/engine/sql_dialect.h"
#include "platform/rtl/registry.h"
#include "server/demo.h"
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
    for (const auto& statement : qb::engine::SplitStatements(qb::server::kQuillbexDeclarations)) session->Execute(statement);
  }
  static std::string ServerId(qb::server::Session& session) {
    ResultSet rs = session.Execute("EXECUTE PROCEDURE GetServerID();");
    EXPECT_EQ(rs.columns, std::vector<std::string>{"ServerID"});
    EXPECT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.changes, 1);
    return rs.rows.empty() ? "" : rs.rows[0][0].Display();
  }
};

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

TEST_F(QuillbexLibraryTest, MissingBusinessMethodsReachTheClientAsErrorRows) {
  struct Case {
    const char* call;
    const char* method;
  };
  const Case cases[] = {
      {"EXECUTE PROCEDURE GetOpData('R', '', '', '', '', '', '', '', '')", "GetOPData"},
      {"EXECUTE PROCEDURE GetAufmassData('DOC1')", "MakeKumulierteListe"},
      {"EXECUTE PROCEDURE GetLangText('{\\rtf1 Hallo}')", "GetLangTextFromVariant"},
      {"EXECUTE PROCEDURE SetLangText('Hallo')", "GetBlobFromText"},
  };
  auto session = server_->Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ServerError e = ErrorOf(*session, c.call);
    EXPECT_EQ(e.code(), 1);
    EXPECT_NE(std::string(e.what()).find(c.method), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("nicht verfügbar"), std::string::npos) << e.what();
  }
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
  constexpr int kThreads = 6;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto session = server_->Connect();
        for (int n = 0; n < 15; ++n) {
          if (ServerId(*session) != "{00000000-0000-4000-8000-000000000001}") failures[size_t(t)] = "wrong server id";
          try {
            session->Execute("EXECUTE PROCEDURE GetAufmassData('D" + std::to_string(t) + "')");
            failures[size_t(t)] = "GetAufmassData answered rows";
          } catch (const ServerError& e) {
            if (e.code() != 1) failures[size_t(t)] = e.what();
          }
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
