// Statements a client must not be able to use against the server: each one is refused with a
// clear error, the server goes on, the table's rows stay as they were and nothing is written
// outside the database's folder.
#include <gtest/gtest.h>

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
  std::vector<std::string> errors;  // one line of standard error each, in order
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
       {"statement 1: Error 7200: Not allowed: PRAGMA journal_mode = ... is not allowed (PRAGMA journal_mode=OFF)"}},
      {"a misspelt bracketed column", "DELETE FROM T WHERE [NAMEE] = 'NAMEE';",
       {"statement 1: Error 7200: no such column: NAMEE (DELETE FROM T WHERE \"NAMEE\" = 'NAMEE')"}},
      {"a double-quoted text in a table's check", "CREATE TABLE U (A Char(5) CHECK (A <> \"x\"));",
       {"statement 1: Error 7200: no such column: x (CREATE TABLE \"U\" ( \"A\" CHAR(5)  CHECK (A <> \"x\")))"}},
      {"another database file attached", "ATTACH DATABASE '@OUT@/x.db' AS x;",
       {"statement 1: Error 7201: ATTACH is not allowed: a statement works on its own database only"}},
      {"a copy written elsewhere", "VACUUM INTO '@OUT@/copy.db';",
       {"statement 1: Error 7201: VACUUM INTO is not allowed: it writes a file outside the database"}},
      {"temporary files sent elsewhere", "PRAGMA temp_store_directory = '@OUT@';",
       {"statement 1: Error 7200: Not allowed: PRAGMA temp_store_directory = ... is not allowed "
        "(PRAGMA temp_store_directory = '@OUT@')"}},
  };
  ASSERT_EQ(Run("CREATE TABLE T (NAME Char(10)); INSERT INTO T VALUES ('a'); INSERT INTO T VALUES ('b');").status, 0);
  const std::string lib = std::filesystem::path(QB_QUILLBEX_AEP).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for every case: a declaration stored by an earlier case does not count.
    Run("DROP TABLE IF EXISTS __qb_procedures;");
    Outcome o = Run(Replace(c.statements, "@OUT@", outside_) + "\nSELECT NAME FROM T ORDER BY NAME;");
    EXPECT_EQ(o.status, 1) << o.err;
    std::vector<std::string> expected;
    for (const auto& e : c.errors) expected.push_back(Replace(Replace(e, "@OUT@", outside_), "@LIB@", lib));
    EXPECT_EQ(Lines(o.err), expected);
    EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"NAME", "a", "b"}));
    EXPECT_EQ(FilesIn(outside_), std::vector<std::string>{});
  }
  Outcome after = Run("SELECT count(*) AS n FROM T;");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(Lines(after.out), (std::vector<std::string>{"n", "2"}));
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

}  // namespace
