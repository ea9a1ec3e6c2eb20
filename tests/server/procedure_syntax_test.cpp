/*
 * Tests the parsing of the two procedure statements the server handles itself. ClassifyStatement
 * sorts a statement by its first two words into CREATE PROCEDURE, EXECUTE PROCEDURE or anything
 * else. ParseCreateProcedure turns a declaration into a ProcedureDecl with a name, parameters, an
 * export and a library, and ParseExecuteProcedure turns a call into a name and literal arguments.
 * Broken input must raise ServerError with the procedure-syntax code and a message saying where
 * parsing stopped.
 */
#include "server/procedure_syntax.h"

#include <gtest/gtest.h>

#include "server/server_error.h"

using namespace qb::server;

namespace {

TEST(ProcedureSyntax, ClassifiesByTheFirstTwoWords) {
  struct Case {
    const char* sql;
    StatementKind kind;
  };
  // Leading line and block comments and letter case are skipped when the two words are read.
  // 'procedure' as the third word or inside a string literal does not count. A lone EXECUTE and an
  // unterminated string give kOther rather than an exception.
  const Case cases[] = {
      {"CREATE PROCEDURE x () FUNCTION x IN LIBRARY y", StatementKind::kCreateProcedure},
      {"  -- note\n create /* c */ procedure x", StatementKind::kCreateProcedure},
      {"execute PROCEDURE x()", StatementKind::kExecuteProcedure},
      {"CREATE TABLE procedure (a Integer)", StatementKind::kOther},
      {"SELECT 'EXECUTE PROCEDURE x()'", StatementKind::kOther},
      {"EXECUTE", StatementKind::kOther},
      {"'unterminated", StatementKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyStatement(c.sql), c.kind) << c.sql;
}

TEST(ProcedureSyntax, ParsesDeclarations) {
  // Bracketed names may hold spaces. Types are normalized by dropping the spaces inside their
  // parentheses, and OUTPUT is matched in any case.
  ProcedureDecl d = ParseCreateProcedure(
      "CREATE PROCEDURE [Get Data] (OPTYP Char( 20 ), [Betrag netto] Numeric(10, 2), RTFData Blob,"
      " Anzahl Integer OUTPUT, Res memo output) FUNCTION GetOpData IN LIBRARY Quillbex;");
  EXPECT_EQ(d.name, "Get Data");
  EXPECT_EQ(d.export_name, "GetOpData");
  EXPECT_EQ(d.library, "Quillbex");
  ASSERT_EQ(d.params.size(), 5u);
  EXPECT_EQ(d.params[0].type, "Char(20)");
  EXPECT_EQ(d.params[1].name, "Betrag netto");
  EXPECT_EQ(d.params[1].type, "Numeric(10,2)");
  EXPECT_EQ(d.params[2].type, "Blob");
  // Inputs and Outputs split params by the OUTPUT flag and keep declaration order; Outputs gives
  // pointer-like entries into params, read through ->.
  ASSERT_EQ(d.Inputs().size(), 3u);
  ASSERT_EQ(d.Outputs().size(), 2u);
  EXPECT_EQ(d.Outputs()[0]->name, "Anzahl");
  EXPECT_EQ(d.Outputs()[1]->name, "Res");

  // An empty parameter list is accepted.
  EXPECT_TRUE(ParseCreateProcedure("CREATE PROCEDURE p() FUNCTION f IN LIBRARY l").params.empty());
}

TEST(ProcedureSyntax, RejectsBrokenDeclarationsSayingWhere) {
  struct Case {
    const char* sql;
    const char* message_part;
  };
  // Widths must be 1 to 65530. Values past 32 or 64 bits are reported with their text as written
  // instead of being wrapped; for example, 4294967297 is 2^32+1 and would wrap to 1. Parameter
  // names are compared without case, so a and A clash. A missing token is reported near the word
  // found, or near the end.
  const Case cases[] = {
      {"CREATE PROCEDURE p (a Char(10) FUNCTION f IN LIBRARY l", "')' expected near 'FUNCTION'"},
      {"CREATE PROCEDURE p (a) FUNCTION f IN LIBRARY l", "type of parameter a expected"},
      {"CREATE PROCEDURE p (a Char(x)) FUNCTION f IN LIBRARY l", "width expected"},
      {"CREATE PROCEDURE p (a Char(0)) FUNCTION f IN LIBRARY l", "invalid width '0' (1 to 65530)"},
      {"CREATE PROCEDURE p (a Char(4294967297)) FUNCTION f IN LIBRARY l", "invalid width '4294967297'"},
      {"CREATE PROCEDURE p (a Char(99999999999999999999)) FUNCTION f IN LIBRARY l", "invalid width '9999"},
      {"CREATE PROCEDURE p (a Char(65531)) FUNCTION f IN LIBRARY l", "invalid width '65531'"},
      {"CREATE PROCEDURE p (a Numeric(10,4294967296)) FUNCTION f IN LIBRARY l", "invalid decimals '4294967296'"},
      {"CREATE PROCEDURE p (a Gadget) FUNCTION f IN LIBRARY l", "unknown type 'Gadget'"},
      {"CREATE PROCEDURE p (a Integer, A Memo) FUNCTION f IN LIBRARY l", "declared twice"},
      {"CREATE PROCEDURE p (a Integer) FUNCTION f", "IN expected near the end"},
      {"CREATE PROCEDURE p (a Integer) FUNCTION f IN LIBRARY l extra", "end of the statement expected"},
      {"CREATE PROCEDURE [] () FUNCTION f IN LIBRARY l", "empty procedure name"},
  };
  for (const auto& c : cases) {
    try {
      ParseCreateProcedure(c.sql);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const ServerError& e) {
      EXPECT_EQ(e.code(), qb::engine::kErrProcedureSyntax);
      // Only part of the message is checked, so the wording around it can change.
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.sql << " -> " << e.what();
    }
  }
}

TEST(ProcedureSyntax, ParsesCallLiterals) {
  // Inside a string, '' is one quote. x'..' is a blob of hex pairs, exponent notation gives a
  // real, and a trailing semicolon is accepted.
  ProcedureCall call = ParseExecuteProcedure("EXECUTE PROCEDURE p('a''b', NULL, -7, 1.5e3, x'00ff', '');");
  EXPECT_EQ(call.name, "p");
  ASSERT_EQ(call.args.size(), 6u);
  EXPECT_EQ(call.args[0].kind, Literal::Kind::kText);
  EXPECT_EQ(call.args[0].text, "a'b");
  EXPECT_EQ(call.args[1].kind, Literal::Kind::kNull);
  EXPECT_EQ(call.args[2].integer, -7);
  EXPECT_EQ(call.args[3].kind, Literal::Kind::kReal);
  EXPECT_DOUBLE_EQ(call.args[3].real, 1500.0);
  EXPECT_EQ(call.args[4].kind, Literal::Kind::kBlob);
  // The expected blob holds a zero byte, so it is built with an explicit length.
  EXPECT_EQ(call.args[4].text, std::string("\0\xff", 2));
  EXPECT_EQ(call.args[5].text, "");
  EXPECT_TRUE(ParseExecuteProcedure("EXECUTE PROCEDURE p ( )").args.empty());
  // Rejected, in order: no parentheses, an empty argument after a comma, a missing comma, an odd
  // number of hex digits, a malformed number and a bare name.
  for (const char* bad : {"EXECUTE PROCEDURE p", "EXECUTE PROCEDURE p(1,)", "EXECUTE PROCEDURE p(1 2)",
                          "EXECUTE PROCEDURE p(X'0')", "EXECUTE PROCEDURE p(1.2.3)", "EXECUTE PROCEDURE p(col)"})
    EXPECT_THROW(ParseExecuteProcedure(bad), ServerError) << bad;
}

}  // namespace
