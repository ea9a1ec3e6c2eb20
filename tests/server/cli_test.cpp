// The quillbex program as a user runs it: run, shell and demo, with their exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>

#include "platform/rtl/registry.h"
#include "schema/declarations.h"
#include "tests/server/cli_fixture.h"

namespace {

using qb::schema::kGetServerIdDeclaration;

TEST_F(CliTest, RunAnswersTheServerIdInCsvTheSameEveryTime) {
  Outcome first = Run(std::string(kGetServerIdDeclaration) +
                      "EXECUTE PROCEDURE GetServerID();\nEXECUTE PROCEDURE GetServerID();\n");
  ASSERT_EQ(first.status, 0) << first.err;
  // Each call: the header, the identifier, and the status record with the row count 1.
  const std::string status = "EXECUTE PROCEDURE GetServerID: 1 row";
  auto lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 6u) << first.out;
  EXPECT_EQ(lines[0], "ServerID");
  EXPECT_TRUE(IsGuidText(lines[1])) << lines[1];
  EXPECT_EQ(lines[2], status);
  EXPECT_EQ(lines[3], "ServerID");
  EXPECT_EQ(lines[4], lines[1]);
  EXPECT_EQ(lines[5], status);

  Outcome again = Run("EXECUTE PROCEDURE GetServerID();");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Lines(again.out), (std::vector<std::string>{"ServerID", lines[1], status}));
}

TEST_F(CliTest, RunAnswersAStoredServerIdIntact) {
  RegistryWriteValue(u"Software\\Velquist", u"TraceKey", u"it's");
  Outcome o = Run(std::string(kGetServerIdDeclaration) + "EXECUTE PROCEDURE GetServerID();");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"ServerID", "it's", "EXECUTE PROCEDURE GetServerID: 1 row"}));
}

TEST_F(CliTest, RunReportsEachFailureAndGoesOn) {
  Outcome o = Run(std::string(kGetServerIdDeclaration) +
                      "EXECUTE PROCEDURE Unknown();\n"
                      "EXECUTE PROCEDURE GetServerID('extra');\n"
                      "SELECT 'still running' AS s;\n",
                  "--format table");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("statement 2: Error 7300: Procedure Unknown does not exist"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("statement 3: Error 7301: Procedure GetServerID takes 0 arguments, 1 given"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.out.find("still running"), std::string::npos) << o.out;
}

TEST_F(CliTest, AConnectionWithItsOwnLangtextCallsProceduresAfterAWarning) {
  Outcome o = Run("CREATE TABLE #Langtext (text Char(10));\n" + std::string(kGetServerIdDeclaration) +
                  "EXECUTE PROCEDURE GetServerID();\nEXECUTE PROCEDURE GetServerID();\n");
  EXPECT_EQ(o.status, 0) << o.err;
  auto lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 6u) << o.out;
  EXPECT_TRUE(IsGuidText(lines[1])) << lines[1];
  EXPECT_EQ(lines[4], lines[1]);
  // Startup ran once; its failed CREATE TABLE is a warning, not the calls' error.
  auto err = Lines(o.err);
  ASSERT_EQ(err.size(), 1u) << o.err;
  EXPECT_TRUE(err[0].starts_with("warning: Startup of Quillbex.aep for connection ")) << err[0];
  EXPECT_NE(err[0].find("#Langtext"), std::string::npos) << err[0];
}

TEST_F(CliTest, MissingLibraryIsAClearError) {
  Outcome o = Run(std::string(kGetServerIdDeclaration) + "EXECUTE PROCEDURE GetServerID();",
                  "--lib-dir " + Quote(dir_.File("nowhere")));
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("Error 7302: Library file not found: " + dir_.File("nowhere") + "/Quillbex.aep"),
            std::string::npos)
      << o.err;
}

TEST_F(CliTest, AHostThatExitsWithTheLibraryLoadedExitsCleanly) {
  std::string cmd = "exec " + Quote(QB_UNLOAD_PROBE) + " " + Quote(QB_QUILLBEX_AEP) + " 2>" + Quote(dir_.File("stderr"));
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "killed by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << ": "
                              << ReadFile(dir_.File("stderr"));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadFile(dir_.File("stderr"));
}

TEST_F(CliTest, ShellTakesACommentAfterTheLastStatementForNoStatement) {
  Outcome ended = Quillbex("shell " + Quote(db_) + " --format csv", "SELECT 1 AS a;\n-- done\n/* really */\n");
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  Outcome open = Quillbex("shell " + Quote(db_) + " --format csv", "SELECT 1 AS a;\nSELECT 2 -- no end\n");
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(Lines(open.err),
            std::vector<std::string>{"Incomplete statement at end of input (missing ';'): SELECT 2 -- no end"});
}

TEST_F(CliTest, ShellReadsStatementsAcrossLinesAndStopsAtQuit) {
  Outcome o = Quillbex("shell " + Quote(db_) + " --format json",
                       "CREATE TABLE t (a Char(5));\n"
                       "INSERT INTO t\n VALUES ('x;y');\n"
                       "EXECUTE PROCEDURE Nope();\n"
                       ".help\n"
                       "SELECT a FROM t; SELECT 2 AS two;\n"
                       "\\q\n"
                       "SELECT 'after quit';\n");
  EXPECT_EQ(o.status, 1) << "one statement failed";
  EXPECT_TRUE(o.out.starts_with("{\"changes\":0,\"status\":\"0 rows changed\"}\n"
                                "{\"changes\":1,\"status\":\"1 row changed\"}\n"
                                "Statements end with ';'"))
      << o.out;
  EXPECT_TRUE(o.out.ends_with("[{\"a\":\"x;y\"}]\n[{\"two\":2}]\n")) << o.out;
  EXPECT_EQ(Lines(o.err), std::vector<std::string>{"Error 7300: Procedure Nope does not exist"});
}

TEST_F(CliTest, DemoRebuildsItsDatabase) {
  std::string dir = dir_.File("demo");
  Outcome first = Quillbex("demo " + Quote(dir));
  ASSERT_EQ(first.status, 0) << first.err;
  // The server id's table holds the answer as " {GUID}", then "(1 row)" and the call's status.
  std::string id;
  auto first_lines = Lines(first.out);
  for (size_t i = 0; i + 2 < first_lines.size(); ++i)
    if (first_lines[i].size() > 1 && IsGuidText(first_lines[i].substr(1))) {
      id = first_lines[i].substr(1);
      EXPECT_EQ(first_lines[i + 1], "(1 row)");
      EXPECT_EQ(first_lines[i + 2], "EXECUTE PROCEDURE GetServerID: 1 row");
    }
  ASSERT_TRUE(IsGuidText(id)) << first.out;
  // It shows what the procedures answer, not the statuses of the statements that build its data.
  EXPECT_EQ(first.out.find(" changed\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("EXECUTE PROCEDURE GetOpData: "), std::string::npos) << first.out;

  db_ = dir + "/demo.db";
  Outcome calls = Run(
      "CREATE TABLE leftover (a Integer);\n"
      "EXECUTE PROCEDURE GetOpData('R', '', '', '', '', '', '', '', '');\n"
      "EXECUTE PROCEDURE GetAufmassData('D');\n"
      "EXECUTE PROCEDURE GetLangText('{\\rtf1 x}');\n"
      "EXECUTE PROCEDURE SetLangText('x');\n");
  // All four are declared: the library itself answers. GetOpData and GetAufmassData find no
  // result table of their client in this new session.
  auto errors = Lines(calls.err);
  ASSERT_EQ(errors.size(), 2u) << calls.err;
  for (const auto& e : errors) EXPECT_NE(e.find("Error 7041: Tabelle nicht gefunden"), std::string::npos) << e;
  EXPECT_NE(calls.out.find("LANGTEXTOK"), std::string::npos) << calls.out;

  Outcome second = Quillbex("demo " + Quote(dir));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find(id), std::string::npos) << "same server id after rebuilding";
  Outcome gone = Run("SELECT * FROM leftover;");
  EXPECT_NE(gone.err.find("leftover"), std::string::npos) << "the rebuilt database starts empty";
}

}  // namespace

namespace {

// "statement N: message" lines of a run, by N.
std::map<int, std::string> ErrorsByStatement(const std::string& err) {
  std::map<int, std::string> out;
  for (const auto& line : Lines(err)) {
    int n = 0;
    if (std::sscanf(line.c_str(), "statement %d:", &n) == 1) out[n] = line.substr(line.find(':') + 2);
  }
  return out;
}

TEST_F(CliTest, ACallAfterAFailedOneAnswersAsOnAFreshConnection) {
  const std::string declarations =
      "CREATE PROCEDURE AufmassOhneDokname (DOKUMENT Char(60), Anzahl Integer OUTPUT) FUNCTION GetAufmassData IN "
      "LIBRARY Quillbex;\n"
      "CREATE PROCEDURE GetAufmassData (DOKNAME Char(60), Anzahl Integer OUTPUT) FUNCTION GetAufmassData IN "
      "LIBRARY Quillbex;\n"
      "CREATE PROCEDURE OpDataKurz (OPTYP Char(5), Anzahl Integer OUTPUT) FUNCTION GetOpData IN LIBRARY Quillbex;\n"
      "CREATE PROCEDURE GetOpData (OPTYP Char(20), NummerVon Char(20), NummerBis Char(20), KontoVon Char(20), "
      "KontoBis Char(20), FaelligVon Char(10), FaelligBis Char(10), BelegVon Char(10), BelegBis Char(10), "
      "Anzahl Integer OUTPUT) FUNCTION GetOpData IN LIBRARY Quillbex;\n"
      "CREATE PROCEDURE SetLangTextOhneRes (Text Memo, Other Memo OUTPUT) FUNCTION SetLangText IN LIBRARY "
      "Quillbex;\n"
      "CREATE PROCEDURE SetLangText (Text Memo, Res Memo OUTPUT) FUNCTION SetLangText IN LIBRARY Quillbex;\n"
      "CREATE PROCEDURE SetLangTextOhneText (Res Memo OUTPUT) FUNCTION SetLangText IN LIBRARY Quillbex;\n";
  // Statements 8 to 15: each failing call is followed by a well-formed one.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"EXECUTE PROCEDURE AufmassOhneDokname('D9');", "EXECUTE PROCEDURE GetAufmassData('D1');"},
      {"EXECUTE PROCEDURE OpDataKurz('R');", "EXECUTE PROCEDURE GetOpData('R', '1', '9', '', '', '', '', '', '');"},
      {"EXECUTE PROCEDURE SetLangTextOhneRes('Adios');", "EXECUTE PROCEDURE SetLangText('Hola');"},
      {"EXECUTE PROCEDURE SetLangTextOhneText();", "EXECUTE PROCEDURE SetLangText('Hola');"},
  };
  std::string after_failures = declarations, fresh = declarations;
  for (const auto& [bad, good] : calls) {
    after_failures += bad + "\n" + good + "\n";
    fresh += "SELECT 1 AS filler;\n" + good + "\n";
  }
  Outcome a = Run(after_failures);
  db_ = dir_.File("fresh.db");
  Outcome b = Run(fresh);
  auto a_errors = ErrorsByStatement(a.err), b_errors = ErrorsByStatement(b.err);
  const int first = 8;
  for (int n = first; n < first + 2 * int(calls.size()); n += 2) {
    EXPECT_TRUE(a_errors.count(n)) << "statement " << n << " fails: " << a.err;
    EXPECT_EQ(a_errors[n + 1], b_errors[n + 1]) << "statement " << n + 1;
  }
  EXPECT_NE(a_errors[first].find("'DOKNAME'"), std::string::npos) << a_errors[first];
  EXPECT_NE(a_errors[first + 2].find("'NummerVon'"), std::string::npos) << a_errors[first + 2];
}

}  // namespace
