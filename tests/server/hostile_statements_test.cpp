// Statements a client must not be able to use against the server: each one is refused with a
// clear error, the server goes on, the table's rows stay as they were and nothing is written
// outside the database's folder.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tests/server/cli_fixture.h"

namespace {

using namespace std::string_literals;

class HostileTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    std::filesystem::create_directories(dir_.File("db"));
    std::filesystem::create_directories(outside_);
    db_ = dir_.File("db/app.db");
  }

  /// Files in `folder`, by name.
  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string outside_ = dir_.File("outside");
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

struct HostileCase {
  const char* what;
  std::string statements;  // @OUT@ stands for a folder outside the database's
  std::vector<std::string> errors;  // the start of each line of standard error, in order
};

TEST_F(HostileTest, EveryStatementIsRefusedAndTheServerGoesOn) {
  const std::vector<HostileCase> cases = {
      {"a C library function declared as a procedure",
       "CREATE PROCEDURE p () FUNCTION abort IN LIBRARY Quillbex; EXECUTE PROCEDURE p();",
       {"statement 2: Error 7302: Library @LIB@ has no export 'abort'"}},
      {"a function of a library the library links against",
       "CREATE PROCEDURE p () FUNCTION getpid IN LIBRARY Quillbex; EXECUTE PROCEDURE p();",
       {"statement 2: Error 7302: Library @LIB@ has no export 'getpid'"}},
      {"a lifecycle export declared as a procedure",
       "CREATE PROCEDURE p () FUNCTION Shutdown IN LIBRARY Quillbex; EXECUTE PROCEDURE p();",
       {"statement 2: Error 7302: Export 'Shutdown' of library @LIB@ is not a procedure"}},
      {"a NUL byte in a library name",
       "CREATE PROCEDURE p () FUNCTION GetServerID IN LIBRARY [libqbplatform.so\0]; EXECUTE PROCEDURE p();"s,
       {"statement 1: Error 7304: CREATE PROCEDURE: library name contains a NUL byte",
        "statement 2: Error 7300: Procedure p does not exist"}},
      {"a NUL byte in an export name",
       "CREATE PROCEDURE p () FUNCTION [GetServerID\0x] IN LIBRARY Quillbex;"s,
       {"statement 1: Error 7304: CREATE PROCEDURE: export name contains a NUL byte"}},
      {"a parameter name that is no UTF-8", "CREATE PROCEDURE p ([\xff] Integer) FUNCTION f IN LIBRARY Quillbex;",
       {"statement 1: Error 7304: CREATE PROCEDURE p: a parameter name is not valid UTF-8"}},
      {"a native pointer planted as a tokenizer",
       "SELECT fts3_tokenizer('evil', X'4141414141414141'); CREATE VIRTUAL TABLE v USING fts3(x, tokenize=evil);",
       {"statement 1: Error 7200: not authorized to use function: fts3_tokenizer "
        "(SELECT fts3_tokenizer('evil', X'4141414141414141'))",
        "statement 2: Error 7200: unknown tokenizer: evil (CREATE VIRTUAL TABLE v USING fts3(x, tokenize=evil))"}},
      {"a native pointer handed out", "SELECT fts3_tokenizer('simple');",
       {"statement 1: Error 7200: not authorized to use function: fts3_tokenizer (SELECT fts3_tokenizer('simple'))"}},
      {"a native extension loaded", "SELECT load_extension('@OUT@/x.so');",
       {"statement 1: Error 7200: not authorized to use function: load_extension (SELECT load_extension('@OUT@/x.so'))"}},
      {"the schema made writable and overwritten",
       "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'garbage' WHERE name = 'T';",
       {"statement 1: Error 7200: Not allowed: PRAGMA writable_schema = ... is not allowed (PRAGMA writable_schema=ON)",
        "statement 2: Error 7200: table sqlite_master may not be modified "
        "(UPDATE \"sqlite_master\" SET sql = 'garbage' WHERE name = 'T')"}},
      {"the journal switched off", "PRAGMA journal_mode=OFF;",
       {"statement 1: Error 7200: Not allowed: PRAGMA journal_mode = ... is not allowed: a client sets only "
        "busy_timeout, defer_foreign_keys, foreign_keys, max_page_count, recursive_triggers and temp_store "
        "(PRAGMA journal_mode=OFF)"}},
      {"a misspelt bracketed column", "DELETE FROM T WHERE [NAMEE] = 'NAMEE';",
       {"statement 1: Error 7200: no such column: NAMEE (DELETE FROM T WHERE \"NAMEE\" = 'NAMEE')"}},
      {"a double-quoted text in a table's check", "CREATE TABLE U (A Char(5) CHECK (A <> \"x\"));",
       {"statement 1: Error 7200: no such column: x (CREATE TABLE \"U\" ( \"A\" CHAR(5)  CHECK (A <> \"x\")))"}},
      {"another database file attached", "ATTACH DATABASE '@OUT@/x.db' AS x;",
       {"statement 1: Error 7201: ATTACH is not allowed: a statement works on its own database only"}},
      {"a copy written elsewhere", "VACUUM INTO '@OUT@/copy.db';",
       {"statement 1: Error 7201: VACUUM INTO is not allowed: it writes a file outside the database"}},
      {"a number far beyond the last date", "INSERT INTO T VALUES ('c', 1e300); INSERT INTO T VALUES ('c', 1e15);",
       {"statement 1: Error 7200: '1.0e+300' ist kein gültiger Datumswert (",
        "statement 2: Error 7200: '1.0e+15' ist kein gültiger Datumswert ("}},
      {"a number far before the first date", "INSERT INTO T VALUES ('c', -1e300); UPDATE T SET D = -2e9;",
       {"statement 1: Error 7200: '-1.0e+300' ist kein gültiger Datumswert (",
        "statement 2: Error 7200: '-2000000000.0' ist kein gültiger Datumswert ("}},
      {"an attach that is only explained", "EXPLAIN ATTACH DATABASE '@OUT@/x.db' AS x;",
       {"statement 1: Error 7200: Not allowed: a statement works on its own database only; ATTACH and DETACH are "
        "not allowed (EXPLAIN ATTACH DATABASE '@OUT@/x.db' AS x)"}},
      {"a heap limit for the whole process", "PRAGMA hard_heap_limit = 200000;",
       {"statement 1: Error 7200: Not allowed: PRAGMA hard_heap_limit = ... is not allowed: it is a setting of the "
        "whole server process (PRAGMA hard_heap_limit = 200000)"}},
      {"a process setting behind EXPLAIN and in a table-valued pragma",
       "EXPLAIN PRAGMA soft_heap_limit = 1; SELECT * FROM pragma_soft_heap_limit;",
       {"statement 1: Error 7200: Not allowed: PRAGMA soft_heap_limit = ... is not allowed: it is a setting of the "
        "whole server process (EXPLAIN PRAGMA soft_heap_limit = 1)",
        "statement 2: Error 7200: Not allowed: PRAGMA soft_heap_limit is not allowed: it is a setting of the whole "
        "server process (SELECT * FROM pragma_soft_heap_limit)"}},
      {"a checkpoint that holds up every writer", "PRAGMA wal_checkpoint(TRUNCATE);",
       {"statement 1: Error 7200: Not allowed: PRAGMA wal_checkpoint = ... is not allowed: it works on the database "
        "file for every connection (PRAGMA wal_checkpoint(TRUNCATE))"}},
      {"settings beyond the client's own", "PRAGMA cache_size = -100000000; PRAGMA synchronous = OFF; PRAGMA threads = 8;",
       {"statement 1: Error 7200: Not allowed: PRAGMA cache_size = ... is not allowed: a client sets only",
        "statement 2: Error 7200: Not allowed: PRAGMA synchronous = ... is not allowed: a client sets only",
        "statement 3: Error 7200: Not allowed: PRAGMA threads = ... is not allowed: a client sets only"}},
      {"a size limit on the temporary tables", "PRAGMA temp.max_page_count = 1;",
       {"statement 1: Error 7200: Not allowed: PRAGMA temp.max_page_count = ... is not allowed: settings apply to "
        "main only (PRAGMA temp.max_page_count = 1)"}},
      {"temporary files sent elsewhere", "PRAGMA temp_store_directory = '@OUT@';",
       {"statement 1: Error 7200: Not allowed: PRAGMA temp_store_directory = ... is not allowed: it is a setting "
        "of the whole server process (PRAGMA temp_store_directory = '@OUT@')"}},
  };
  ASSERT_EQ(Run("CREATE TABLE T (NAME Char(10), D Date); INSERT INTO T (NAME) VALUES ('a');"
                "INSERT INTO T (NAME) VALUES ('b');")
                .status,
            0);
  const std::string lib = std::filesystem::path(QB_QUILLBEX_AEP).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for every case: a declaration stored by an earlier case does not count.
    Run("DROP TABLE IF EXISTS __qb_procedures;");
    Outcome o = Run(Replace(c.statements, "@OUT@", outside_) + "\nSELECT NAME FROM T ORDER BY NAME;");
    EXPECT_EQ(o.status, 1) << o.err;
    auto lines = Lines(o.err);
    ASSERT_EQ(lines.size(), c.errors.size()) << o.err;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].starts_with(Replace(Replace(c.errors[i], "@OUT@", outside_), "@LIB@", lib))) << lines[i];
    EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"NAME", "a", "b"}));
    EXPECT_EQ(FilesIn(outside_), std::vector<std::string>{});
  }
  Outcome after = Run("SELECT count(*) AS n FROM T;");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(Lines(after.out), (std::vector<std::string>{"n", "2"}));
}

// Called as a procedure, the data would be run as code and take the server down.
TEST_F(CliTest, AnExportedObjectThatIsNoFunctionIsNeverCalled) {
  Outcome o = Run(
      "CREATE PROCEDURE d () FUNCTION EchoCalls IN LIBRARY Echo;\n"
      "CREATE PROCEDURE e (Val Memo, Conn Integer OUTPUT, Got Memo OUTPUT) FUNCTION Echo IN LIBRARY Echo;\n"
      "EXECUTE PROCEDURE d();\n"
      "EXECUTE PROCEDURE e('still here');\n",
      "--format csv --lib-dir " + Quote(QB_TEST_LIB_DIR));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(Lines(o.err), (std::vector<std::string>{"statement 3: Error 7302: Export 'EchoCalls' of library " +
                                                    std::string(QB_TEST_LIB_DIR) + "/Echo.aep is not a function"}));
  auto out = Lines(o.out);
  ASSERT_EQ(out.size(), 3u) << o.out;
  EXPECT_TRUE(out[1].ends_with(",still here")) << out[1];
}

TEST_F(CliTest, AFailedProcedureAnswersItsOwnCodeWithTheExportsResult) {
  Outcome o = Run(
      "CREATE PROCEDURE f () FUNCTION FailCode IN LIBRARY Echo;\n"
      "EXECUTE PROCEDURE f();\n"
      "EXECUTE PROCEDURE f();\n",
      "--format csv --lib-dir " + Quote(QB_TEST_LIB_DIR));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Lines(o.err), (std::vector<std::string>{"statement 2: Error 7305: Procedure f failed: FailCode answered 4242",
                                                    "statement 3: Error 7305: Procedure f failed: FailCode answered 4242"}));
}

// Transactions that read before they write, from several processes at once: each waits for
// the write lock instead of failing, so no row is lost.
TEST_F(HostileTest, ConcurrentTransactionsWaitTheirTurn) {
  constexpr int kProcesses = 4;
  constexpr int kTransactions = 150;
  ASSERT_EQ(Run("CREATE TABLE T (NAME Char(20));").status, 0);
  std::string cmd = "(";
  for (int p = 0; p < kProcesses; ++p) {
    std::string script;
    for (int k = 0; k < kTransactions; ++k)
      script += "BEGIN; SELECT count(*) AS n FROM T; INSERT INTO T VALUES ('p" + std::to_string(p) + "-" +
                std::to_string(k) + "'); COMMIT;\n";
    std::string name = dir_.File("writer" + std::to_string(p));
    std::ofstream(name + ".sql") << script;
    cmd += "(" + Quote(QB_QUILLBEX_BIN) + " run " + Quote(db_) + " " + Quote(name + ".sql") + " --format csv >/dev/null 2>" +
           Quote(name + ".err") + "; echo $? >" + Quote(name + ".status") + ") & ";
  }
  ASSERT_EQ(std::system((cmd + "wait)").c_str()), 0);
  for (int p = 0; p < kProcesses; ++p) {
    std::string name = dir_.File("writer" + std::to_string(p));
    EXPECT_EQ(ReadFile(name + ".status"), "0\n") << p;
    EXPECT_EQ(ReadFile(name + ".err"), "") << p;
  }
  Outcome o = Run("SELECT count(*) AS n, count(DISTINCT NAME) AS d FROM T;");
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"n,d", "600,600"}));
}

// When another connection keeps the write lock, a transaction waits a bounded time and says why.
TEST_F(HostileTest, ATransactionGivesUpOnALockThatNeverComes) {
  ASSERT_EQ(Run("CREATE TABLE T (NAME Char(20));").status, 0);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO T VALUES ('held')", nullptr, nullptr, nullptr), SQLITE_OK);
  auto start = std::chrono::steady_clock::now();
  Outcome o = Run("BEGIN; INSERT INTO T VALUES ('late'); COMMIT;");
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Lines(o.err), (std::vector<std::string>{
                              "statement 1: Error 5004: database is locked: another connection holds it (a statement waits at "
                              "most 10 s) (BEGIN IMMEDIATE); the transaction did not begin",
                              "statement 2: Error 7306: Statement refused: the transaction was rolled back after an "
                              "error; end it with ROLLBACK",
                              "statement 3: Error 7306: Nothing committed: the transaction was rolled back after an error"}));
  EXPECT_GE(waited, 9.0);
  EXPECT_LT(waited, 30.0);
  EXPECT_EQ(Lines(Run("SELECT count(*) AS n FROM T;").out), (std::vector<std::string>{"n", "0"}));
}

// A database in a folder the server may not write is opened for reading.
TEST_F(HostileTest, AReadOnlyDatabaseCanBeQueried) {
  ASSERT_EQ(Run("CREATE TABLE T (NAME Char(10)); INSERT INTO T VALUES ('a'); INSERT INTO T VALUES ('b');").status, 0);
  ASSERT_EQ(FilesIn(dir_.File("db")), std::vector<std::string>{"app.db"});
  std::filesystem::permissions(db_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
  std::filesystem::permissions(dir_.File("db"), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                    std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // Permissions do not bind the super-user: run as nobody then.
  if (::geteuid() == 0) runner_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  Outcome o = Run(
      "SELECT NAME FROM T ORDER BY NAME;\n"
      "INSERT INTO T VALUES ('c');\n"
      "BEGIN; SELECT count(*) AS n FROM T; COMMIT;\n");
  runner_.clear();
  std::filesystem::permissions(dir_.File("db"), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"NAME", "a", "b", "n", "2"}));
  auto errors = Lines(o.err);
  ASSERT_EQ(errors.size(), 1u) << o.err;
  EXPECT_TRUE(errors[0].starts_with("statement 2: Error 7008: attempt to write a readonly database (")) << errors[0];
  EXPECT_EQ(FilesIn(dir_.File("db")), std::vector<std::string>{"app.db"});
}

// Day numbers at the ends of the calendar, and date texts behind a megabyte of blanks.
TEST_F(HostileTest, DatesStayWithinTheCalendar) {
  const std::string blanks(1 << 20, ' ');
  Outcome o = Run("CREATE TABLE D (N Integer, D Date);\n"
                  "INSERT INTO D VALUES (1, 2958465);\n"    // 31.12.9999
                  "INSERT INTO D VALUES (2, -693593);\n"    // 01.01.0001
                  "INSERT INTO D VALUES (3, 2958465.75);\n"
                  "INSERT INTO D VALUES (4, 2958466);\n"
                  "INSERT INTO D VALUES (5, -693593.5);\n"  // 01.01.0001 12:00
                  "INSERT INTO D VALUES (6, '" + blanks + "24.12.2024" + blanks + "');\n"
                  "INSERT INTO D VALUES (7, '" + blanks + "');\n"
                  "INSERT INTO D VALUES (8, -693594);\n"
                  "SELECT N, D FROM D ORDER BY N;\n");
  EXPECT_EQ(o.status, 1);
  auto errors = Lines(o.err);
  ASSERT_EQ(errors.size(), 2u) << o.err;
  EXPECT_TRUE(errors[0].starts_with("statement 5: Error 7200: '2958466' ist kein gültiger Datumswert (")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("statement 9: Error 7200: '-693594' ist kein gültiger Datumswert (")) << errors[1];
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"N,D", "1,9999-12-31", "2,0001-01-01", "3,9999-12-31",
                                                    "5,0001-01-01", "6,2024-12-24", "7,"}));
}

// "[K.ADT]" names table K in every kind of statement, as in CREATE TABLE and INSERT.
TEST_F(HostileTest, ATableNameWithItsExtensionWorksEverywhere) {
  Outcome o = Run(
      "CREATE TABLE [K.ADT] (NAME Char(10), N Integer);\n"
      "INSERT INTO [K.ADT] VALUES ('a', 1);\n"
      "INSERT INTO [k.adt] (NAME, N) SELECT 'b', 2;\n"
      "INSERT INTO [K.ADT] (NAME, N) SELECT NAME || 'x', N + 10 FROM [K.ADT];\n"
      "SELECT NAME, N FROM [K.ADT] ORDER BY N;\n"
      "SELECT x.NAME, y.N FROM [K.ADT] x JOIN [K.ADT] y ON y.N = x.N + 10, [K.ADT] z WHERE z.N = 1;\n"
      "UPDATE [K.ADT] SET N = 3 WHERE NAME IN (SELECT NAME FROM [K.ADT] WHERE N = 2);\n"
      "DELETE FROM [K.ADT] WHERE NAME = 'a';\n"
      "SELECT NAME, N FROM K ORDER BY N;\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"NAME,N", "a,1", "b,2", "ax,11", "bx,12",
                                                    "NAME,N", "a,11", "b,12",
                                                    "NAME,N", "b,3", "ax,11", "bx,12"}));
}

// Statements spread over many lines, with ';' inside texts, names and comments, end where
// their closing ';' is.
TEST_F(HostileTest, TheShellEndsAStatementOnlyAtItsOwnSemicolon) {
  Outcome o = Quillbex("shell " + Quote(db_) + " --format csv",
                       "CREATE TABLE t (a Char(20));\n"
                       "INSERT INTO t VALUES\n"
                       "('x;'),   -- a comment; with a ';'\n"
                       "('[;]'),\n"
                       "/* a block; comment\n"
                       "   over; two lines */ ('two\n"
                       "lines;'),\n"
                       "(\"no such column;\");\n"
                       "INSERT INTO t VALUES ('y'); -- the comment follows the ';'\n"
                       "INSERT INTO t SELECT [x;\ny] FROM (SELECT 'q' AS [x;\ny]);\n"
                       "INSERT INTO t VALUES ('z');\n"
                       "SELECT a FROM t ORDER BY a;\n");
  EXPECT_EQ(o.status, 1);
  // The one error quotes the statement, over several lines.
  EXPECT_TRUE(o.err.starts_with("Error 7200: no such column: no such column; (")) << o.err;
  EXPECT_EQ(o.err.find("Error", 1), std::string::npos) << o.err;
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"a", "q", "y", "z"}));
}

}  // namespace
