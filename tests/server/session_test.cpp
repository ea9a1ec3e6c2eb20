// Sessions against the Echo test library: arguments, call tables, errors, Startup/Shutdown,
// and several sessions on several threads.
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/engine/errors.h"
#include "server/session.h"
#include "tests/server/server_fixture.h"

using qb::server::Cell;
using qb::server::ResultSet;
using qb::server::ServerError;
using qb::server::Session;

namespace {

// Echo has one input and two outputs. The tests below expect Conn to carry the connection id and
// Got to carry the input back.
constexpr char kDeclareEcho[] =
    "CREATE PROCEDURE Echo (Val Memo, Conn Integer OUTPUT, Got Memo OUTPUT) FUNCTION Echo IN LIBRARY Echo";

class SessionTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Each test starts with Echo declared through a session that closes again at once; the
    // declaration lives in the database, so later sessions see it.
    server_->Connect()->Execute(kDeclareEcho);
  }
  // Reads the log the test library writes to the file named in QB_ECHO_LOG. Each line records a
  // startup or shutdown with its connection id.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir_.File("echo.log")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(SessionTest, ArgumentsReachTheLibraryUnchanged) {
  struct Case {
    const char* literal;
    Cell::Kind kind;
    std::string display;
  };
  // Each literal kind crosses to the library and back. Display shows NULL as empty and a blob in
  // X'..' form.
  const Case cases[] = {
      {"'it''s'", Cell::Kind::kText, "it's"},
      {"''", Cell::Kind::kText, ""},
      {"'a;b -- c'", Cell::Kind::kText, "a;b -- c"},
      {"'Größe €'", Cell::Kind::kText, "Größe €"},
      {"NULL", Cell::Kind::kNull, ""},
      // Val is a Memo column: numbers reach it in their text form.
      {"-42", Cell::Kind::kText, "-42"},
      {"2.5", Cell::Kind::kText, "2.5"},
      {"X'410042'", Cell::Kind::kBlob, "X'410042'"},
  };
  auto session = server_->Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    ResultSet rs = session->Execute(std::string("EXECUTE PROCEDURE Echo(") + c.literal + ");");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.columns, (std::vector<std::string>{"Conn", "Got"}));
    // Conn must equal session->id(), which ties each answer to its own connection.
    EXPECT_EQ(rs.rows[0][0].integer, session->id());
    EXPECT_EQ(rs.rows[0][1].kind, c.kind);
    EXPECT_EQ(rs.rows[0][1].Display(), c.display);
    // changes counts the single returned row.
    EXPECT_EQ(rs.changes, 1);
  }
}

TEST_F(SessionTest, ATextGivenToABlobParameterArrivesAsTheTextsCodePageBytes) {
  auto session = server_->Connect();
  session->Execute("CREATE PROCEDURE EchoBlob (Val Blob, Conn Integer OUTPUT, Got Blob OUTPUT) FUNCTION Echo IN LIBRARY Echo");
  struct Case {
    std::string literal;
    std::string bytes;  // Windows-1252
  };
  // The long literal and its expected bytes are built from 5000 repeats of one piece, so the
  // conversion is tested far beyond the short cases.
  std::string long_literal = "'", long_bytes;
  for (int i = 0; i < 5000; ++i) long_literal += "Stahltr\xC3\xA4ger \xE2\x82\xAC\xD0\x96 ", long_bytes += "Stahltr\xE4ger \x80? ";
  const Case cases[] = {
      {"'Größe €'", "Gr\xF6\xDF" "e \x80"},
      {"'„Zitat“ – ‚ok‘'", "\x84Zitat\x93 \x96 \x82ok\x91"},
      {"'abc'", "abc"},
      {"'Ж \xF0\x9F\x98\x80 x'", "? ? x"},  // one replacement per character outside the code page
      {long_literal + "'", long_bytes},
      {"X'C3B6'", "\xC3\xB6"},  // bytes stay bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal.substr(0, 40));
    ResultSet rs = session->Execute("EXECUTE PROCEDURE EchoBlob(" + c.literal + ");");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][1].kind, Cell::Kind::kBlob);
    EXPECT_TRUE(rs.rows[0][1].bytes == c.bytes);
  }
}

TEST_F(SessionTest, FailuresReachTheClientWithCodeAndMessage) {
  auto session = server_->Connect();
  // These declarations succeed. A missing library, an old interface version or a missing export
  // only shows when the procedure is called.
  session->Execute("CREATE PROCEDURE Missing (x Integer OUTPUT) FUNCTION Echo IN LIBRARY NoSuchLib");
  session->Execute("CREATE PROCEDURE Old (x Integer OUTPUT) FUNCTION Echo IN LIBRARY OldVersion");
  session->Execute("CREATE PROCEDURE NoExport (x Integer OUTPUT) FUNCTION NoSuchExport IN LIBRARY Echo");
  session->Execute("CREATE PROCEDURE FailCode (x Integer OUTPUT) FUNCTION FailCode IN LIBRARY Echo");
  session->Execute("CREATE PROCEDURE FailRow (x Integer OUTPUT) FUNCTION FailRow IN LIBRARY Echo");
  struct Case {
    const char* sql;
    int64_t code;
    const char* message_part;
  };
  // The argument count is checked against input parameters only: Echo takes one input besides its
  // two outputs. Procedure names match without case, so declaring echo clashes with Echo.
  const Case cases[] = {
      {"EXECUTE PROCEDURE Nope()", qb::engine::kErrProcedureNotFound, "Nope does not exist"},
      {"EXECUTE PROCEDURE Echo()", qb::engine::kErrArgumentCount, "takes 1 argument, 0 given"},
      {"EXECUTE PROCEDURE Echo('a', 'b')", qb::engine::kErrArgumentCount, "takes 1 argument, 2 given"},
      {"EXECUTE PROCEDURE Missing()", qb::engine::kErrLibrary, "NoSuchLib.aep"},
      {"EXECUTE PROCEDURE Old()", qb::engine::kErrLibrary, "interface version 2"},
      {"EXECUTE PROCEDURE NoExport()", qb::engine::kErrLibrary, "no export 'NoSuchExport'"},
      {"EXECUTE PROCEDURE FailCode()", qb::engine::kErrProcedureFailed, "FailCode answered 4242"},
      {"EXECUTE PROCEDURE FailRow()", -1, "it's broken"},
      {"EXECUTE PROCEDURE Echo(abc)", qb::engine::kErrProcedureSyntax, "not a literal"},
      {"EXECUTE PROCEDURE Echo('open)", qb::engine::kErrProcedureSyntax, "Unterminated"},
      {"CREATE PROCEDURE echo (x Integer) FUNCTION Echo IN LIBRARY Echo", qb::engine::kErrProcedureExists,
       "already exists"},
      {"CREATE PROCEDURE P2 (x Wibble) FUNCTION Echo IN LIBRARY Echo", qb::engine::kErrProcedureSyntax,
       "unknown type 'Wibble'"},
      {"SELECT * FROM no_such_table", qb::engine::kErrTableNotFound, "no_such_table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    ServerError e = ErrorOf(*session, c.sql);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
  }
  // Nothing of a failed call lingers on the connection, and the session still works.
  auto& catalog = session->connection().catalog();
  for (const char* table : {"__input", "__output", "__error"}) EXPECT_FALSE(catalog.Find(table)) << table;
  EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('still here')").rows.at(0).at(1).Display(), "still here");
}

// A call that fails after its library began a transaction leaves none open: the client's next
// statement stands alone and is stored, as after any failed statement outside a transaction.
TEST_F(SessionTest, AFailedCallLeavesNoTransactionOpen) {
  auto session = server_->Connect();
  session->Execute("CREATE PROCEDURE Half (x Integer OUTPUT) FUNCTION FailInTransaction IN LIBRARY Echo");
  session->Execute("CREATE TABLE T (A Integer)");
  ServerError e = ErrorOf(*session, "EXECUTE PROCEDURE Half()");
  // The library's own code and message reach the client unchanged.
  EXPECT_EQ(e.code(), 79);
  EXPECT_STREQ(e.what(), "half done");
  session->Execute("INSERT INTO T VALUES (1)");
  // A second connection sees the row, so the insert was committed by itself and did not join a
  // transaction left open by the call.
  EXPECT_EQ(server_->Connect()->Execute("SELECT count(*) FROM T").rows.at(0).at(0).integer, 1);
}

TEST_F(SessionTest, CallTablesAreTemporaryAndGoneAfterTheCall) {
  auto session = server_->Connect();
  // After a successful call, too, no call table stays in the catalog.
  session->Execute("EXECUTE PROCEDURE Echo('x')");
  for (const char* table : {"__input", "__output", "__error"})
    EXPECT_FALSE(session->connection().catalog().Find(table)) << table;
  // A table of the application named like a call table is not touched.
  session->Execute("CREATE TABLE __output (keep Integer)");
  session->Execute("INSERT INTO __output VALUES (7)");
  EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('y')").rows.at(0).at(1).Display(), "y");
  // The main. prefix names the application's table, since a call's temporary __output would hide
  // it by name.
  auto rows = session->Execute("SELECT keep FROM main.__output").rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].integer, 7);
}

TEST_F(SessionTest, DeclarationsAreSeenByOtherSessionsAndServers) {
  // A second Server on the same database file reads the declaration. The upper-case ECHO and
  // lower-case keywords show that names and keywords match without case.
  qb::server::Server other(dir_.File("app.db"), QB_TEST_LIB_DIR);
  auto session = other.Connect();
  EXPECT_EQ(session->Execute("execute procedure ECHO('z');").rows.at(0).at(1).Display(), "z");
}

TEST_F(SessionTest, StartupOnceBeforeFirstCallShutdownWhenSessionEnds) {
  uint32_t id = 0;
  {
    auto idle = server_->Connect();
    // Plain SQL must not load the library, so the log stays empty.
    idle->Execute("SELECT 1");
  }
  EXPECT_TRUE(LogLines().empty()) << "a session without procedure calls starts no library";
  {
    auto session = server_->Connect();
    id = session->id();
    session->Execute("EXECUTE PROCEDURE Echo('1')");
    session->Execute("EXECUTE PROCEDURE Echo('2')");
    // Two calls give one startup: Startup runs once per session, before its first call.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"startup " + std::to_string(id)}));
  }
  // Leaving the scope destroys the session, which runs Shutdown.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"startup " + std::to_string(id), "shutdown " + std::to_string(id)}));
}

TEST_F(SessionTest, FailedStartupIsReportedAndTriedAgain) {
  // The test library reads QB_ECHO_STARTUP; "code" makes its Startup answer a nonzero code, 77
  // here.
  setenv("QB_ECHO_STARTUP", "code", 1);
  auto session = server_->Connect();
  ServerError e = ErrorOf(*session, "EXECUTE PROCEDURE Echo('x')");
  EXPECT_EQ(e.code(), 77);
  EXPECT_NE(std::string(e.what()).find("Startup of Echo.aep failed"), std::string::npos) << e.what();
  EXPECT_NE(std::string(e.what()).find("with code 77"), std::string::npos) << e.what();
  unsetenv("QB_ECHO_STARTUP");
  // With the variable cleared, the same session tries Startup again and the call works. The log
  // shows a shutdown between the failed startup and the retry.
  EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('x')").rows.at(0).at(1).Display(), "x");
  std::string id = std::to_string(session->id());
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"startup " + id, "shutdown " + id, "startup " + id}));
}

TEST_F(SessionTest, AStartupThatAnswersZeroWithAnErrorRowKeepsItsModule) {
  // "row" makes Startup answer zero but write an error row. The server warns on stderr, keeps the
  // module and runs the call.
  setenv("QB_ECHO_STARTUP", "row", 1);
  auto session = server_->Connect();
  std::string id = std::to_string(session->id());
  testing::internal::CaptureStderr();
  ResultSet first = session->Execute("EXECUTE PROCEDURE Echo('x')");
  std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warning, "warning: Startup of Echo.aep for connection " + id + " reported Error 78: no module for you\n");
  EXPECT_EQ(first.rows.at(0).at(1).Display(), "x");
  // Started once: later calls neither run Startup again nor see its error row.
  EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('y')").rows.at(0).at(1).Display(), "y");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"startup " + id}));
}

// What Startup made inside the client's transaction outlives the transaction, indexes too.
TEST_F(SessionTest, TheTablesStartupMadeOutliveTheTransactionItRanIn) {
  // "table" makes Startup create echo_seen and its index echo_seen_v in the temp schema.
  setenv("QB_ECHO_STARTUP", "table", 1);
  auto session = server_->Connect();
  auto objects = [&] {
    return session->Execute("SELECT group_concat(type || ':' || name, ' ') FROM (SELECT type, name FROM "
                            "temp.sqlite_master WHERE name LIKE 'echo%' ORDER BY name)")
        .rows.at(0)
        .at(0)
        .Display();
  };
  // Startup runs inside the client's BEGIN. The ROLLBACK undoes the inserted row but not the table
  // and index Startup made.
  session->Execute("BEGIN");
  EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('x')").rows.at(0).at(1).Display(), "x");
  session->Execute("INSERT INTO echo_seen VALUES (1)");
  session->Execute("ROLLBACK");
  EXPECT_EQ(objects(), "table:echo_seen index:echo_seen_v");
  EXPECT_EQ(session->Execute("SELECT count(*) FROM echo_seen").rows.at(0).at(0).integer, 0);
  // SQLite drops temporary objects when temp_store changes. The objects Startup made are still
  // there afterwards, while the client's #mine below is not.
  session->Execute("PRAGMA temp_store = FILE");
  EXPECT_EQ(objects(), "table:echo_seen index:echo_seen_v");
  // The client's own temporary tables are the client's.
  session->Execute("CREATE TABLE #mine (v Integer)");
  session->Execute("PRAGMA temp_store = MEMORY");
  EXPECT_FALSE(session->connection().catalog().Find("#mine"));
  // The objects were kept without a second Startup.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"startup " + std::to_string(session->id())}));
}

TEST_F(SessionTest, SessionsOnSeveralThreadsGetTheirOwnAnswers) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 40;
  std::vector<std::string> failures(kThreads);
  std::vector<uint32_t> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto session = server_->Connect();
        // Each thread writes only its own index of ids, so no lock is needed; ids is read only
        // after the joins.
        ids[size_t(t)] = session->id();
        for (int n = 0; n < kCalls; ++n) {
          const std::string text = fmt::format("t{}-{}", t, n);
          ResultSet rs = session->Execute("EXECUTE PROCEDURE Echo('" + text + "')");
          // Every answer must carry this session's id and its own text, so crossed answers between
          // threads show up.
          if (rs.rows.size() != 1 || rs.rows[0][0].integer != session->id() || rs.rows[0][1].Display() != text)
            failures[size_t(t)] = "wrong answer for " + text;
        }
      } catch (const std::exception& e) {
        failures[size_t(t)] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), size_t(kThreads)) << "connection ids are unique";
  auto lines = LogLines();
  for (uint32_t id : ids) {
    // Each connection started and shut down its module exactly once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "startup " + std::to_string(id)), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "shutdown " + std::to_string(id)), 1);
  }
}

TEST_F(SessionTest, OtherStatementsGoToTheEngine) {
  auto session = server_->Connect();
  EXPECT_FALSE(session->Execute("CREATE TABLE #t (name Char(10), n Integer)").has_rows);
  EXPECT_EQ(session->Execute("INSERT INTO #t VALUES ('a  ', 1), ('b', 2)").changes, 2);
  ResultSet rs = session->Execute("SELECT name, n FROM #t ORDER BY n");
  ASSERT_TRUE(rs.has_rows);
  ASSERT_EQ(rs.rows.size(), 2u);
  // The Char(10) value 'a  ' comes back with its trailing spaces trimmed.
  EXPECT_EQ(rs.rows[0][0].Display(), "a");
  EXPECT_EQ(rs.rows[1][1].integer, 2);
  // The temporary table belongs to this session's connection only.
  EXPECT_EQ(ErrorOf(*server_->Connect(), "SELECT * FROM #t").code(), qb::engine::kErrTableNotFound);
}

// Transactions that read before they write, on several threads at once: each waits for the
// write lock, so every row arrives.
TEST_F(SessionTest, TransactionsOnSeveralThreadsLoseNoWrite) {
  constexpr int kThreads = 4;
  constexpr int kTransactions = 150;
  server_->Connect()->Execute("CREATE TABLE T (NAME Char(20))");
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        auto session = server_->Connect();
        for (int n = 0; n < kTransactions; ++n) {
          session->Execute("BEGIN");
          // The SELECT before the INSERT makes each transaction hold a read before it asks to
          // write, which is the case that must wait rather than fail.
          session->Execute("SELECT count(*) FROM T");
          session->Execute("INSERT INTO T VALUES ('t" + std::to_string(t) + "-" + std::to_string(n) + "')");
          session->Execute("COMMIT");
        }
      } catch (const std::exception& e) {
        failures[size_t(t)] = e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  ResultSet rs = server_->Connect()->Execute("SELECT count(*), count(DISTINCT NAME) FROM T");
  ASSERT_EQ(rs.rows.size(), 1u);
  // Every insert has a unique name, so equal total and distinct counts mean no write was lost and
  // none was doubled.
  EXPECT_EQ(rs.rows[0][0].integer, kThreads * kTransactions);
  EXPECT_EQ(rs.rows[0][1].integer, kThreads * kTransactions);
}

// The process is shared by every session: no statement of one session may change it for the
// others, which go on calling on their own threads meanwhile.
TEST_F(SessionTest, NoSessionChangesTheProcessForTheOthers) {
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::atomic<bool> failed{false};
  std::string failure;  // written by the other thread only, read after it ends
  // The other session keeps calling Echo and reading __qb_procedures until stop is set, counting
  // each round.
  std::thread other([&] {
    try {
      auto session = server_->Connect();
      while (!stop) {
        std::string text = "n" + std::to_string(calls);
        if (session->Execute("EXECUTE PROCEDURE Echo('" + text + "')").rows.at(0).at(1).Display() != text)
          throw std::runtime_error("wrong answer for " + text);
        session->Execute("SELECT count(*) FROM __qb_procedures");
        ++calls;
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // failed lets the waiting loop below stop if this thread dies.
    failed = !failure.empty();
  });
  auto session = server_->Connect();
  for (const char* sql : {"PRAGMA hard_heap_limit = 1000", "PRAGMA soft_heap_limit = 1000",
                          "EXPLAIN PRAGMA hard_heap_limit = 1000", "SELECT * FROM pragma_soft_heap_limit"}) {
    SCOPED_TRACE(sql);
    // before records the call count, so the wait below can see at least three more calls after the
    // refused statement.
    int before = calls;
    ServerError e = ErrorOf(*session, sql);
    EXPECT_EQ(e.code(), qb::engine::kErrSql);
    EXPECT_NE(std::string(e.what()).find("is not allowed: it is a setting of the whole server process"),
              std::string::npos)
        << e.what();
    EXPECT_EQ(session->Execute("EXECUTE PROCEDURE Echo('after')").rows.at(0).at(1).Display(), "after");
    // The other session calls on after the statement.
    while (calls < before + 3 && !failed) std::this_thread::yield();
  }
  stop = true;
  other.join();
  EXPECT_EQ(failure, "");
  EXPECT_GT(calls, 0);
  // A limit that got through must not stay for the other tests of this process.
  sqlite3_hard_heap_limit64(0);
  sqlite3_soft_heap_limit64(0);
}

}  // namespace
