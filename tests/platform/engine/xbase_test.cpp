/*
 * Checks the xBase expression engine by running each expression through two back ends and
 * comparing the results. One evaluates the expression directly against a Record; the other
 * translates it to SQL conditions, values or index keys that SQLite runs on an in-memory database
 * with the engine's SQL functions registered. Table t holds six rows stored as the engine stores
 * them, and schema_ gives their xBase types and widths. RowRecord reads one field of one row by
 * rowid for evaluation, SqlValue runs the translated value on the same row, and Show renders
 * either result as comparable text.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/xbase/expression.h"
#include "platform/rtl/exceptions.h"

using namespace qb::xbase;

namespace {

// Convert between UTF-8 test text and the engine's UTF-16 String.
String U(std::string_view s) { return Utf8ToString(s); }
std::string A(std::u16string_view s) { return StringToUtf8(s); }

// sql_ref is the name in double quotes, which is how translated SQL refers to the column; ci marks
// a column compared without letter case, as CITY is in the fixture schema.
ColumnInfo Col(const char* name, XType type, int width = 0, int decimals = 0, bool ci = false) {
  return ColumnInfo{U(name), type, width, decimals, ci, std::string("\"") + name + "\"", false};
}

// Stored the way the engine stores rows: character text without trailing blanks, NULL for
// empty numbers, dates and logicals, dates as ISO text.
const char* kFixture = R"sql(
CREATE TABLE t(NAME TEXT, CITY TEXT, NOTE TEXT, QTY REAL, CNT INTEGER, BORN TEXT, OK INTEGER);
INSERT INTO t(rowid, NAME, CITY, NOTE, QTY, CNT, BORN, OK) VALUES
 (1, 'Müller', 'Berlin', 'first note', 12.5, 3, '1980-05-17', 1),
 (2, 'Meier', 'berlin', NULL, -4, NULL, NULL, 0),
 (3, NULL, NULL, '', NULL, 0, '2024-02-29', NULL),
 (4, 'Schmidt Jo', 'Köln', 'a $ sign', 1000000, 42, '1899-12-31', 1),
 (5, 'ab', 'KÖLN', 'x', 0.005, -7, '2000-01-01', 0),
 (6, '  lead', 'Ulm', 'second note', 2.5, 10, '1999-12-31', 1);
)sql";

class RowRecord : public Record {
 public:
  RowRecord(sqlite3* db, int64_t rowid, std::string table = "t") : db_(db), rowid_(rowid), table_(std::move(table)) {}
  // Each field read runs its own query by rowid. ValueFromSqlite gets the column's type and width,
  // so padding, NULL handling and cutting are the same as for the SQL back end. EXPECT failures
  // are recorded without leaving, so finalize still runs.
  Value Get(const ColumnInfo& c) const override {
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT " + c.sql_ref + " FROM " + table_ + " WHERE rowid = ?";
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int64(st, 1, rowid_);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    Value v = ValueFromSqlite(sqlite3_column_value(st, 0), c.type, c.width);
    sqlite3_finalize(st);
    return v;
  }
  // The rowid serves as the record number, so RECNO() on row 4 gives 4.
  int64_t RecNo() const override { return rowid_; }

 private:
  sqlite3* db_;
  int64_t rowid_;
  std::string table_;
};

// A record without fields, for expressions of literals only.
class NoRecord : public Record {
 public:
  // Any field reads as empty text; the literal tests that use this record name no fields.
  Value Get(const ColumnInfo&) const override { return Value::Char(u""); }
  int64_t RecNo() const override { return 7; }
};

// Numbers are shown with 10 significant digits, so rounding noise below that does not count as a
// difference between the back ends. Dates are shown as their day number in braces, with 0 as the
// empty date {}, and character and memo values are quoted.
std::string Show(const Value& v) {
  char buf[64];
  switch (v.type) {
    case XType::Numeric:
      std::snprintf(buf, sizeof buf, "%.10g", v.num);
      return buf;
    case XType::Logical:
      return v.log ? "T" : "F";
    case XType::Date: {
      if (v.num == 0) return "{}";
      Value s = v;
      return "{" + std::to_string(int64_t(s.num)) + "}";
    }
    default:
      return "\"" + A(v.str) + "\"";
  }
}

class XbaseTest : public ::testing::Test {
 protected:
  // The functions are registered before any translated SQL runs, since that SQL calls them.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    RegisterSqlFunctions(db_);
    ASSERT_EQ(sqlite3_exec(db_, kFixture, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  void TearDown() override { sqlite3_close(db_); }

  // Ordered by rowid, so per-row evaluation visits rows in the same order as the SQL queries'
  // ORDER BY rowid.
  std::vector<int64_t> RowIds() {
    std::vector<int64_t> ids;
    Query("SELECT rowid FROM t ORDER BY rowid", [&](sqlite3_stmt* st) { ids.push_back(sqlite3_column_int64(st, 0)); });
    return ids;
  }

  template <class F>
  void Query(const std::string& sql, F each) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << "\n" << sqlite3_errmsg(db_);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) each(st);
    EXPECT_EQ(rc, SQLITE_DONE) << sql << "\n" << sqlite3_errmsg(db_);
    sqlite3_finalize(st);
  }

  // Value of an expression on a row, computed by SQL.
  Value SqlValue(const Expression& e, int64_t rowid, const std::string& table = "t") {
    Value out;
    // A memo result is read as Character; Show prints both in the same quoted form.
    XType type = e.Type() == XType::Memo ? XType::Character : e.Type();
    Query("SELECT " + ToSqlValue(e) + " FROM " + table + " WHERE rowid = " + std::to_string(rowid),
          [&](sqlite3_stmt* st) { out = ValueFromSqlite(sqlite3_column_value(st, 0), type); });
    return out;
  }

  sqlite3* db_ = nullptr;
  // The widths decide results below: NAME is 10 wide, CITY 8 wide and without letter case, and QTY
  // 8 wide with 2 decimals, so NAME + CITY is 18 wide and STR(QTY) gives "   12.50".
  VectorSchema schema_{{Col("NAME", XType::Character, 10), Col("CITY", XType::Character, 8, 0, true),
                        Col("NOTE", XType::Memo), Col("QTY", XType::Numeric, 8, 2), Col("CNT", XType::Numeric),
                        Col("BORN", XType::Date), Col("OK", XType::Logical)}};
};

// Returns 0 when the text parses and checks against the schema, otherwise the engine error code,
// with the message stored through the pointer.
uint32_t ErrorCode(const std::string& text, const Schema& schema, std::string* message) {
  try {
    Expression e(U(text), schema);
  } catch (const EADSDatabaseError& ex) {
    *message = ex.what();
    return ex.ACEErrorCode;
  }
  return 0;
}

// Positions count characters from 1 and may point one past the end. "A +" fails at 4 and "(QTY +
// 1" at 9, and a run of 300 parentheses is refused at the 257th. Syntax errors come from the text
// alone; semantic ones, such as unknown fields or mixed types, need the schema.
TEST_F(XbaseTest, RejectsBadTextWithPositionAndReason) {
  struct Case {
    std::string text;
    uint32_t code;
    std::string where;  // "position N" or "" when no position applies
    std::string reason;
  } cases[] = {
      {"A +", qb::engine::kErrExprSyntax, "position 4", "operand expected"},
      {"", qb::engine::kErrExprSyntax, "position 1", "expression expected"},
      {"(QTY + 1", qb::engine::kErrExprSyntax, "position 9", "')' expected"},
      {"QTY + 1)", qb::engine::kErrExprSyntax, "position 8", "unbalanced ')'"},
      {"NAME NAME", qb::engine::kErrExprSyntax, "position 6", "operator expected"},
      {"NAME = 'abc", qb::engine::kErrExprSyntax, "position 8", "unterminated string"},
      {"OK .XOR. OK", qb::engine::kErrExprSyntax, "position 4", "unknown operator .XOR."},
      {"QTY ; 1", qb::engine::kErrExprSyntax, "position 5", "unexpected character ';'"},
      {"SUBSTR(NAME, 1,)", qb::engine::kErrExprSyntax, "position 16", "operand expected"},
      {"BORN = {^2023-02-29}", qb::engine::kErrExprSyntax, "position 8", "no such date"},
      {"BORN = {2023-02-01}", qb::engine::kErrExprSyntax, "position 8", "{^YYYY-MM-DD}"},
      {"X->", qb::engine::kErrExprSyntax, "position 4", "field name expected"},
      {std::string(300, '(') + "1" + std::string(300, ')'), qb::engine::kErrExprSyntax, "position 257", "nested too deeply"},
      {std::string(65536, ' '), qb::engine::kErrExprSyntax, "position 65536", "longer than 65535"},
      {"NOPE = 1", qb::engine::kErrExprSemantic, "position 1", "unknown field 'NOPE'"},
      {"QTY > FOO(1)", qb::engine::kErrExprSemantic, "position 7", "unknown function 'FOO'"},
      {"\"A\" + 1", qb::engine::kErrExprSemantic, "position 5", "character + numeric"},
      {"NAME = QTY", qb::engine::kErrExprSemantic, "position 6", "character compared with numeric"},
      {"OK < .T.", qb::engine::kErrExprSemantic, "position 4", "only be compared for equality"},
      {"SUBSTR(NAME)", qb::engine::kErrExprSemantic, "position 1", "SUBSTR takes 2 to 3 argument(s), not 1"},
      {"UPPER(QTY) = 'A'", qb::engine::kErrExprSemantic, "position 7", "character argument expected, found numeric"},
      {"IIF(OK, 1, 'a') = 1", qb::engine::kErrExprSemantic, "position 12", "IIF branches differ"},
      {".NOT. NAME", qb::engine::kErrExprSemantic, "position 7", "logical operand expected"},
      {"BORN * 2", qb::engine::kErrExprSemantic, "position 6", "date * numeric"},
  };
  // Only the position and the reason are searched for in the message, so the wording around them
  // may change.
  for (const Case& c : cases) {
    std::string msg;
    EXPECT_EQ(ErrorCode(c.text, schema_, &msg), c.code) << c.text.substr(0, 40);
    EXPECT_NE(msg.find(c.where), std::string::npos) << c.text.substr(0, 40) << " -> " << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << c.text.substr(0, 40) << " -> " << msg;
  }
}

TEST_F(XbaseTest, OperatorChainsAndNestingAreBounded) {
  // A long chain builds a deep tree without any parenthesis; it must be refused, not recursed.
  std::string chain = "QTY";
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  std::string msg;
  EXPECT_EQ(ErrorCode(chain, schema_, &msg), qb::engine::kErrExprSyntax);
  // Prefix operators stack in the same way, 100000 minus signs or 1000 '!' deep, and must be
  // refused rather than recursed through.
  EXPECT_EQ(ErrorCode(std::string(100000, '-') + "1", schema_, &msg), qb::engine::kErrExprSyntax);
  EXPECT_EQ(ErrorCode(std::string(1000, '!') + "OK", schema_, &msg), qb::engine::kErrExprSyntax);
  // CheckSyntax takes no schema, so unknown field names pass; only a syntax fault such as a
  // missing operand throws.
  EXPECT_NO_THROW(CheckSyntax(u"NAME = 'x' .AND. (QTY > 1 .OR. !OK)"));
  EXPECT_THROW(CheckSyntax(u"NAME ="), EADSDatabaseError);
}

// Literal-only expressions: precedence, the cut comparison of texts and the functions, through both
// back ends.
struct LiteralCase {
  const char* expr;
  std::string expected;  // Show() of the result
};

class XbaseLiteralTest : public XbaseTest {
 protected:
  // Evaluation on NoRecord and the SQL value must both show the expected text; row 1 only supplies
  // a row to select from.
  void Check(const LiteralCase& c) {
    SCOPED_TRACE(c.expr);
    Expression e(U(c.expr), schema_);
    EXPECT_EQ(Show(Evaluate(e, NoRecord())), c.expected) << "evaluation";
    EXPECT_EQ(Show(SqlValue(e, 1)), c.expected) << "SQL: " << ToSqlValue(e);
  }
};

// .NOT. binds tighter than .AND.: ".NOT. .F. .AND. .F." gives F, not T. '!' binds looser than '=':
// "!1 = 2" negates the comparison. '+' concatenates before '$' tests containment.
TEST_F(XbaseLiteralTest, Precedence) {
  const LiteralCase cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"-2 * -3", "6"},
      {"- 2 + 5", "3"},
      {"10 - 2 - 3", "5"},
      {"8 / 2 / 2", "2"},
      {"2 * 3 = 6", "T"},
      {".NOT. .F. .AND. .F.", "F"},
      {".T. .OR. .F. .AND. .F.", "T"},
      {"(.T. .OR. .F.) .AND. .F.", "F"},
      {"!1 = 2", "T"},
      {".not. .t. .or. .y.", "T"},
      {"!!.n.", "F"},
      {"'a' + 'b' $ 'xaby'", "T"},
      {"1 + 1 = 2 .AND. 'A' < 'B'", "T"},
  };
  for (const auto& c : cases) Check(c);
}

// '=' cuts the left text to the right text's length: 'ABC' = 'AB' is T, 'AB' = 'ABC' is F, and any
// text equals ''. '==' compares whole texts. '<>', '#' and '!=' negate '=', and '>' is false where
// '=' holds. Order goes by code unit, so 'a' > 'B' and 'Ä' > 'Z'. An empty date precedes every
// date, and two empty dates are equal.
TEST_F(XbaseLiteralTest, TextEqualityCutsTheLeftTextToTheRightOnesLength) {
  const LiteralCase cases[] = {
      {"'ABC' = 'AB'", "T"},
      {"'AB' = 'ABC'", "F"},
      {"'AB ' = 'AB'", "T"},
      {"'AB' = 'AB '", "F"},
      {"'A' = ''", "T"},
      {"'' = 'A'", "F"},
      {"'' = ''", "T"},
      {"'AB' == 'AB '", "F"},
      {"'AB' == 'AB'", "T"},
      {"'ABC' == 'AB'", "F"},
      {"'ABC' <> 'AB'", "F"},
      {"'ABC' # 'ABD'", "T"},
      {"'ABC' != 'AB'", "F"},
      {"'ABC' > 'AB'", "F"},
      {"'ABC' >= 'AB'", "T"},
      {"'AB' < 'ABC'", "T"},
      {"'B' > 'ABC'", "T"},
      {"'a' > 'B'", "T"},
      {"'Ä' > 'Z'", "T"},
      {"'abc' <= 'abd'", "T"},
      {"'x' < ''", "F"},
      {"'x' <= ''", "T"},
      {"'bc' $ 'abcd'", "T"},
      {"'' $ 'abc'", "F"},
      {"'ABC' $ 'abc'", "F"},
      {"{^2024-01-02} > {^2023-12-31}", "T"},
      {"CTOD('') < {^0001-01-01}", "T"},
      {"CTOD('') = CTOD('x')", "T"},
      {".T. = .T.", "T"},
      {".T. # .F.", "T"},
      {"1.5 == 1.50", "T"},
      {"-1 < 0.5", "T"},
  };
  for (const auto& c : cases) Check(c);
}

TEST_F(XbaseLiteralTest, Functions) {
  // STR defaults to width 10, rounds half away from zero (3.5 to 4, -2.5 to -3, 0.125 to 0.13),
  // fills with '*' on overflow and caps width at 255 characters. Division by zero gives 0. SUBSTR
  // counts a negative start from the end. CTOD reads two-digit years and gives an empty date for
  // invalid text. '-' moves the left text's trailing blanks to the end. A date past 9999-12-31 is
  // empty.
  const LiteralCase cases[] = {
      {"UPPER('äbc ß')", "\"ÄBC ß\""},
      {"LOWER('ÄBC Œ')", "\"äbc œ\""},
      {"TRIM('  a  ')", "\"  a\""},
      {"RTRIM('a  ')", "\"a\""},
      {"LTRIM('  a  ')", "\"a  \""},
      {"ALLTRIM('  a b  ')", "\"a b\""},
      {"SUBSTR('hello', 2, 3)", "\"ell\""},
      {"SUBSTR('hello', 2)", "\"ello\""},
      {"SUBSTR('hello', -3)", "\"llo\""},
      {"SUBSTR('hello', -3, 2)", "\"ll\""},
      {"SUBSTR('hello', 0, 2)", "\"he\""},
      {"SUBSTR('hello', -9, 2)", "\"he\""},
      {"SUBSTR('hello', 9)", "\"\""},
      {"SUBSTR('hello', 2, -1)", "\"\""},
      {"SUBSTR('hello', 1 + 1, 1 + 1)", "\"el\""},
      {"LEFT('hello', 2)", "\"he\""},
      {"LEFT('hello', -1)", "\"\""},
      {"LEFT('hello', 3 - 1)", "\"he\""},
      {"RIGHT('hello', 3)", "\"llo\""},
      {"RIGHT('hello', 9)", "\"hello\""},
      {"RIGHT('hello', 0)", "\"\""},
      {"RIGHT('hello', 1 + 1)", "\"lo\""},
      {"STR(3.5)", "\"         4\""},
      {"STR(-2.5, 5)", "\"   -3\""},
      {"STR(1234.567, 8, 2)", "\" 1234.57\""},
      {"STR(0.125, 5, 2)", "\" 0.13\""},
      {"STR(123456, 3)", "\"***\""},
      {"STR(-0.4)", "\"         0\""},
      {"STR(1, 400)", "\"" + std::string(254, ' ') + "1\""},
      {"STR(1 / 0, 3)", "\"  0\""},
      {"VAL(' -12.5xyz')", "-12.5"},
      {"VAL('abc')", "0"},
      {"VAL('.5')", "0.5"},
      {"DTOS(CTOD('01.02.2024'))", "\"20240201\""},
      {"DTOS(CTOD(' 1.2.24 '))", "\"20240201\""},
      {"DTOS(CTOD('1/2/75'))", "\"19750201\""},
      {"DTOS(CTOD('31.02.2024'))", "\"        \""},
      {"DTOS(CTOD('1.2.024'))", "\"        \""},
      {"DTOS(CTOD('01.02.2024' + ''))", "\"20240201\""},
      {"YEAR({^2024-03-05})", "2024"},
      {"MONTH({^2024-03-05})", "3"},
      {"DAY({^2024-03-05})", "5"},
      {"YEAR(CTOD(''))", "0"},
      {"IIF(1 < 2, 'a', 'bb')", "\"a\""},
      {"IIF(1 > 2, 1, 2)", "2"},
      {"EMPTY(' \t\r\n')", "T"},
      {"EMPTY('  ')", "T"},
      {"EMPTY(' x')", "F"},
      {"EMPTY(0)", "T"},
      {"EMPTY(CTOD('x'))", "T"},
      {"EMPTY({^2024-01-01})", "F"},
      {"EMPTY(.F.)", "T"},
      {"LEN('abc ')", "4"},
      {"LEN('')", "0"},
      {"DELETED()", "F"},
      {"'AB  ' - 'CD'", "\"ABCD  \""},
      {"'AB' + 'CD'", "\"ABCD\""},
      {"DTOS({^2024-02-28} + 2)", "\"20240301\""},
      {"DTOS(2 + {^2024-02-28})", "\"20240301\""},
      {"DTOS({^2024-03-01} - 1.5)", "\"20240228\""},
      {"{^2024-03-01} - {^2024-02-28}", "2"},
      {"EMPTY(CTOD('') + 5)", "T"},
      {"EMPTY({^9999-12-31} + 1)", "T"},
      {"1 / 0", "0"},
      {"0 / 0 + 5", "0"},
      {"(1 / 0) * 0 = 0", "T"},
  };
  for (const auto& c : cases) Check(c);
}

TEST_F(XbaseTest, AliasIsIgnored) {
  // The t-> and FIELD-> prefixes are dropped; on row 1, QTY 12.5 plus CNT 3 gives 15.5.
  Expression e(u"t->QTY + FIELD->CNT", schema_);
  EXPECT_EQ(Evaluate(e, RowRecord(db_, 1)).num, 15.5);
  EXPECT_EQ(SqlValue(e, 1).num, 15.5);
}

TEST_F(XbaseTest, RecnoAndDeletedOnRecords) {
  Expression e(u"RECNO() * 10", schema_);
  // On row 4, RECNO() * 10 gives 40.
  EXPECT_EQ(Evaluate(e, RowRecord(db_, 4)).num, 40);
  EXPECT_EQ(SqlValue(e, 4).num, 40);
  // The fixture rows carry no deletion mark, so DELETED() is false.
  EXPECT_FALSE(EvalLogical(Expression(u"DELETED()", schema_), RowRecord(db_, 1)));
}

// The two back ends agree on every row, and the expected number of rows passes.
TEST_F(XbaseTest, FilterTranslationAgreesWithEvaluation) {
  // The expected count guards against both back ends being wrong in the same way. NAME = '' admits
  // all six rows, NULL included. '?', '*' and '[' are plain characters, not wildcards. 'Meier
  // ', padded to the width of 10, matches with '==' because fields are read padded.
  struct Case {
    const char* cond;
    int rows;
  } cases[] = {
      {"NAME = 'M'", 2},
      {"NAME == 'Meier'", 0},
      {"NAME == 'Meier     '", 1},
      {"TRIM(NAME) == 'Meier'", 1},
      {"NAME = ''", 6},
      {"NAME <> 'M'", 4},
      {"!(NAME = 'M')", 4},
      {"NAME = 'M?'", 0},
      {"NAME = '[M]'", 0},
      {"NAME # 'M*'", 6},
      {"NAME = '  l'", 1},
      {"NAME = 'ab '", 1},
      {"NAME = 'Schmidt Jo'", 1},
      {"NAME = 'Schmidt Jox'", 0},
      {"name = 'Müller' .and. city = 'Berlin'", 1},
      {"CITY = 'BERLIN'", 2},
      {"CITY == 'köln    '", 2},
      {"CITY $ 'xxKÖLNxx'", 0},
      {"'ÖL' $ CITY", 2},
      {"UPPER(CITY) = 'KÖ'", 2},
      {"'note' $ NOTE", 2},
      {"'NOTE' $ NOTE", 0},
      {"'' $ NOTE", 0},
      {"LEFT(NOTE, 0) $ NOTE", 0},
      {"QTY > 0", 4},
      {"QTY < 0", 1},
      {"QTY = 0", 1},
      {"CNT * 2 > 10", 2},
      {"QTY / CNT > 1", 2},
      {"-QTY > 3 .OR. QTY * 0 <> 0", 1},
      {"BORN < {^2000-01-01}", 4},
      {"EMPTY(BORN)", 1},
      {"YEAR(BORN) = 2024 .AND. MONTH(BORN) = 2 .AND. DAY(BORN) = 29", 1},
      {"DTOS(BORN) >= '2000'", 2},
      {"BORN + 1 = {^2024-03-01}", 1},
      {"BORN - {^1980-05-10} = 7", 1},
      {"CTOD('29.02.2024') = BORN", 1},
      {"OK", 3},
      {".NOT. OK .AND. QTY <> 0", 2},
      {"!OK .OR. CNT > 40", 4},
      {"IIF(OK, QTY, CNT) > 5", 2},
      {"LEN(TRIM(NAME)) = 2", 1},
      {"LEN(NAME) = 10", 6},
      {"LTRIM(NAME) = 'lead'", 1},
      {"SUBSTR(NAME, 2, 3) = 'eie'", 1},
      {"SUBSTR(NAME, CNT) = 'l'", 1},
      {"RIGHT(TRIM(NAME), 2) = 'Jo'", 1},
      {"LEFT(NAME, 1) $ 'MS'", 3},
      {"STR(QTY, 8, 2) = '   12.50'", 1},
      {"STR(QTY) = '   -4.00'", 1},
      {"VAL(STR(CNT)) = CNT", 6},
      {"RECNO() > 4", 2},
      {"DELETED()", 0},
      {"NAME - CITY = 'MüllerBerlin'", 1},
      {"NAME + '|' = 'ab        |'", 1},
      {"EMPTY(NAME)", 1},
      {"EMPTY(NOTE)", 2},
      {"VAL(NOTE) = 0", 6},
      {"ALLTRIM(NAME) < 'M'", 1},
      {"NAME >= 'ab'", 1},
      {"NOTE = 'second'", 1},
      {"NOTE = TRIM(NAME)", 1},
      {"NAME > CITY", 3},
  };
  // Rows chosen by the SQL condition must equal those for which evaluation gives true.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    Expression e(U(c.cond), schema_);
    std::vector<int64_t> by_sql, by_eval;
    Query("SELECT rowid FROM t WHERE " + ToSqlCondition(e) + " ORDER BY rowid",
          [&](sqlite3_stmt* st) { by_sql.push_back(sqlite3_column_int64(st, 0)); });
    for (int64_t id : RowIds())
      if (EvalLogical(e, RowRecord(db_, id))) by_eval.push_back(id);
    EXPECT_EQ(by_sql, by_eval) << ToSqlCondition(e);
    EXPECT_EQ(int(by_eval.size()), c.rows);
  }
}

// `field = 'text'` on a character column, whatever the column holds: text, a blob or a number
// (other clients may store those), NULL, broken UTF-8. A number counts as its text, a blob never
// matches, broken UTF-8 counts as the characters SQLite reads from it.
TEST_F(XbaseTest, FieldPrefixFiltersTakeEveryStoredValueAsItsText) {
  ASSERT_EQ(sqlite3_exec(db_,
                         "CREATE TABLE u(V);"  // no affinity: every value stays as given
                         "INSERT INTO u(rowid, V) VALUES (1, 'ABC'), (2, X'414243'), (3, 12), (4, 12.5), (5, NULL),"
                         " (6, CAST(X'4180' AS TEXT)), (7, CAST(X'E08384' AS TEXT)), (8, 'A~x'),"
                         " (9, CAST(X'417F' AS TEXT)), (10, 'AB'), (11, 'B'), (12, ''), (13, 'Äpfel'),"
                         " (14, 'A'''), (15, 'AB_'), (16, 'ABZ');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db_);
  // Width 6 for the one column of table u.
  VectorSchema schema{{Col("V", XType::Character, 6)}};
  struct Case {
    const char* cond;
    std::vector<int64_t> rows;
  } cases[] = {
      {"V = 'AB'", {1, 10, 15, 16}},
      {"V = '12'", {3, 4}},
      {"V = '12.'", {4}},
      {"V = 'A'", {1, 6, 8, 9, 10, 14, 15, 16}},  // 6: A and a stray continuation byte
      {"V = 'A~'", {8}},                          // ~ raised is DEL, which row 9 holds
      {"V = 'Ä'", {7, 13}},                       // 7: an overlong Ä, which SQLite reads as Ä
      {"V = \"A'\"", {14}},
      {"V = 'AB_'", {15}},
      {"V <> 'AB'", {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14}},
      {".NOT. V = 'A'", {2, 3, 4, 5, 7, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    Expression e(U(c.cond), schema);
    const std::string cond = ToSqlCondition(e);
    std::vector<int64_t> got;
    Query("SELECT rowid FROM u WHERE " + cond + " ORDER BY rowid",
          [&](sqlite3_stmt* st) { got.push_back(sqlite3_column_int64(st, 0)); });
    EXPECT_EQ(got, c.rows) << cond;
    // The condition is 0 or 1 on every row, NULL included, so that it can be negated and compared.
    int64_t answered = 0;
    Query("SELECT count(*) FROM u WHERE (" + cond + ") IN (0, 1)",
          [&](sqlite3_stmt* st) { answered = sqlite3_column_int64(st, 0); });
    // 16 is the number of rows in u.
    EXPECT_EQ(answered, 16);
  }
  // A column that another client declared to ignore letter case still compares byte by byte.
  ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE w(V COLLATE NOCASE); INSERT INTO w VALUES ('Zoo'), ('zoo'), ('Z['), ('[');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::vector<std::string> got;
  // NOCASE on the column is ignored: 'Z' matches 'Zoo' and 'Z[' but not 'zoo' or '['.
  Query("SELECT V FROM w WHERE " + ToSqlCondition(Expression(u"V = 'Z'", schema)) + " ORDER BY rowid",
        [&](sqlite3_stmt* st) { got.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
  EXPECT_EQ(got, (std::vector<std::string>{"Zoo", "Z["}));
  // A column of TEXT affinity (every Char column the engine makes) is compared without a cast:
  // it holds no numbers, and a blob never passes GLOB.
  ASSERT_EQ(sqlite3_exec(db_,
                         "CREATE TABLE x(V CHAR(6) COLLATE NOCASE);"
                         "INSERT INTO x(rowid, V) VALUES (1, 'ABC'), (2, X'414243'), (3, 12), (4, NULL), (5, 'abc'),"
                         " (6, CAST(X'4180' AS TEXT)), (7, 'A~'), (8, 'AC'), (9, 'ZOO'), (10, 'Z[');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ColumnInfo text_col = Col("V", XType::Character, 6);
  // With the flag set, the condition is expected to contain no CAST. Row 2, a blob, matches no
  // text; row 3's 12 was stored as text by the column's affinity, so '12' matches it; and 'abc'
  // does not match 'AB' despite NOCASE.
  text_col.text_affinity = true;
  VectorSchema text_schema{{text_col}};
  struct TextCase {
    const char* cond;
    std::vector<int64_t> rows;
  } text_cases[] = {
      {"V = 'AB'", {1}}, {"V = 'A'", {1, 6, 7, 8}}, {"V = '12'", {3}}, {"V = 'Z'", {9, 10}}, {"V <> 'A'", {2, 3, 4, 5, 9, 10}},
  };
  for (const TextCase& c : text_cases) {
    SCOPED_TRACE(std::string("TEXT affinity: ") + c.cond);
    const std::string cond = ToSqlCondition(Expression(U(c.cond), text_schema));
    EXPECT_EQ(cond.find("CAST"), std::string::npos) << cond;
    std::vector<int64_t> rows;
    Query("SELECT rowid FROM x WHERE " + cond + " ORDER BY rowid",
          [&](sqlite3_stmt* st) { rows.push_back(sqlite3_column_int64(st, 0)); });
    EXPECT_EQ(rows, c.rows) << cond;
  }
}

// Every expression must show the same value from both back ends on every row, including row 2 with
// NULL CNT and row 3 with NULL QTY, where 1 / QTY divides by zero.
TEST_F(XbaseTest, ValueTranslationAgreesWithEvaluation) {
  const char* exprs[] = {
      "NAME + CITY",
      "UPPER(NAME) + LOWER(CITY)",
      "SUBSTR(NOTE, 3)",
      "STR(QTY)",
      "STR(QTY * CNT, CNT + 5, 2)",
      "QTY / CNT",
      "1 / QTY",
      "-QTY * 3 + CNT",
      "BORN + 30",
      "BORN - CNT",
      "DTOS(BORN - 1)",
      "BORN - BORN",
      "BORN - {^2000-01-01}",
      "IIF(OK, 'yes', 'no')",
      "IIF(OK, BORN, CTOD(''))",
      "IIF(OK, QTY, 1 / 0)",
      "LEN(NOTE)",
      "CTOD(SUBSTR(DTOS(BORN), 7, 2) + '.' + SUBSTR(DTOS(BORN), 5, 2) + '.' + LEFT(DTOS(BORN), 4))",
      "RIGHT(NAME, CNT)",
      "LEFT(NAME, CNT)",
      "SUBSTR(NAME, -CNT, 2)",
      "NAME - 'x'",
      "NOTE - NAME",
      "VAL(NOTE)",
      "RECNO()",
      "YEAR(BORN) * 2 + MONTH(BORN) + DAY(BORN)",
      "OK .OR. QTY > 100",
      "ALLTRIM(NAME) + '|'",
      "EMPTY(NAME) .AND. EMPTY(QTY)",
  };
  for (const char* text : exprs) {
    SCOPED_TRACE(text);
    Expression e(U(text), schema_);
    for (int64_t id : RowIds()) {
      EXPECT_EQ(Show(SqlValue(e, id)), Show(Evaluate(e, RowRecord(db_, id)))) << "row " << id << ": " << ToSqlValue(e);
    }
  }
}

// Concatenation adds widths (10 + 8 = 18). SUBSTR(NAME, 3) is 10 - 3 + 1 = 8 wide, and a length of
// 40 is cut to that. A start that is not constant keeps the given length 4. TRIM keeps the
// declared width. STR takes QTY's width 8 or 10 by default. A memo result is -1 wide unless LEFT
// gives a constant length.
TEST_F(XbaseTest, ResultTypeAndWidth) {
  struct Case {
    const char* expr;
    XType type;
    int width;
  } cases[] = {
      {"NAME", XType::Character, 10},
      {"'abc'", XType::Character, 3},
      {"NAME + CITY", XType::Character, 18},
      {"NAME - 'xy'", XType::Character, 12},
      {"SUBSTR(NAME, 3)", XType::Character, 8},
      {"SUBSTR(NAME, 3, 4)", XType::Character, 4},
      {"SUBSTR(NAME, 3, 40)", XType::Character, 8},
      {"SUBSTR(NAME, CNT, 4)", XType::Character, 4},
      {"LEFT(NAME, 4)", XType::Character, 4},
      {"RIGHT(NAME, 40)", XType::Character, 10},
      {"TRIM(NAME)", XType::Character, 10},
      {"STR(QTY)", XType::Character, 8},
      {"STR(CNT)", XType::Character, 10},
      {"STR(CNT, 6)", XType::Character, 6},
      {"DTOS(BORN)", XType::Character, 8},
      {"IIF(OK, NAME, 'x')", XType::Character, 10},
      {"NOTE", XType::Memo, -1},
      {"NAME + NOTE", XType::Memo, -1},
      {"LEFT(NOTE, 5)", XType::Memo, 5},
      {"QTY", XType::Numeric, 0},
      {"BORN + 1", XType::Date, 0},
      {"OK", XType::Logical, 0},
  };
  for (const auto& c : cases) {
    Expression e(U(c.expr), schema_);
    EXPECT_EQ(e.Type(), c.type) << c.expr;
    EXPECT_EQ(e.Width(), c.width) << c.expr;
  }
  // LEFT keeps CITY's freedom from letter case; UPPER produces a value that is compared as
  // written.
  EXPECT_TRUE(Expression(u"LEFT(CITY, 2)", schema_).CaseInsensitive());
  EXPECT_FALSE(Expression(u"UPPER(CITY)", schema_).CaseInsensitive());
  // Each field appears once, in upper case, in order of first use.
  EXPECT_EQ(Expression(u"UPPER(name) + DTOS(Born) + Name + STR(cnt)", schema_).Fields(),
            (std::vector<String>{u"NAME", u"BORN", u"CNT"}));
}

// The SQL key must be usable in CREATE INDEX, and the evaluated key must be KeyWidth long on every
// row. Sorting evaluated keys with rowid must give the SQL order by key then rowid. A numeric SQL
// key is a REAL that is converted with NumericKey before the comparison. CITY is keyed in upper
// case, and TRIM(NAME) is still padded to 10.
TEST_F(XbaseTest, KeyFormsAgreeAndSortLikeTheirText) {
  struct Case {
    const char* key;
    const char* row1;  // key of row 1
  } cases[] = {
      {"NAME", "Müller    "},
      {"NAME + DTOS(BORN)", "Müller    19800517"},
      {"CITY", "BERLIN  "},
      {"CITY + NAME", "BERLIN  MÜLLER    "},
      // Numbers key by value: the bits of the double, sign bit set for positives.
      {"QTY", "C029000000000000"},      // 12.5 = 1.5625 * 2^3
      {"CNT", "C008000000000000"},      // 3 = 1.5 * 2^1
      {"QTY * 2", "C039000000000000"},  // 25 = 1.5625 * 2^4
      {"OK", "T"},
      {"BORN", "19800517"},
      {"SUBSTR(NAME, 1, 3)", "Mül"},
      {"TRIM(NAME)", "Müller    "},
      {"IIF(OK, 'y', 'nope')", "y   "},
      {"STR(CNT, 4) + NAME", "   3Müller    "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Expression e(U(c.key), schema_);
    std::string sql = ToSqlKey(e);
    // Each key gets its own index name, k0, k1 and so on, so earlier indexes do not clash.
    std::string idx = "CREATE INDEX k" + std::to_string(n++) + " ON t(" + sql + ")";
    ASSERT_EQ(sqlite3_exec(db_, idx.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << idx << sqlite3_errmsg(db_);

    std::vector<std::pair<String, int64_t>> by_eval;
    for (int64_t id : RowIds()) {
      String key = EvalKey(e, RowRecord(db_, id));
      EXPECT_EQ(int(key.size()), e.KeyWidth()) << "row " << id;
      if (id == 1) {
        EXPECT_EQ(A(key), c.row1);
      }
      by_eval.emplace_back(key, id);
    }
    // Pairs sort by key, then by rowid, matching ORDER BY 1, 2.
    std::sort(by_eval.begin(), by_eval.end());
    // A numeric key is its value in SQL, a REAL that orders by value; as a text, its NumericKey.
    const bool numeric = e.Type() == XType::Numeric;
    std::vector<std::pair<String, int64_t>> by_sql;
    Query("SELECT " + sql + ", rowid, typeof(" + sql + ") FROM t ORDER BY 1, 2", [&](sqlite3_stmt* st) {
      EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), std::string(numeric ? "real" : "text"));
      by_sql.emplace_back(numeric ? U(NumericKey(sqlite3_column_double(st, 0)))
                                  : U(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                          sqlite3_column_int64(st, 1));
    });
    EXPECT_EQ(by_sql, by_eval) << sql;
  }
}

// A character beyond U+FFFF takes two units in fields and keys as in texts: padding, cuts,
// lengths and positions agree between the back ends, and a cut between the two units leaves
// U+FFFD. Row 7 holds broken UTF-8: 'A' and the first two bytes of a four-byte character.
TEST_F(XbaseTest, CharactersBeyondTheBasicPlaneTakeTwoUnits) {
  // In a field 4 wide, 'abc😀' keeps 'abc' and the first unit of the character, which becomes
  // U+FFFD. NULL gives four blanks. Row 7's broken bytes give 'A', two U+FFFD and a blank.
  ASSERT_EQ(sqlite3_exec(db_,
                         "CREATE TABLE s(V TEXT); INSERT INTO s(rowid, V) VALUES (1, 'R😀'), (2, 'R😀xy'), "
                         "(3, '😀😀😀'), (4, 'ab😀'), (5, 'abc😀'), (6, NULL), (7, CAST(X'41F09F' AS TEXT));",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  VectorSchema schema{{Col("V", XType::Character, 4)}};
  const std::vector<std::string> keys = {"R😀 ", "R😀x", "😀😀", "ab😀", "abc\uFFFD", "    ", "A\uFFFD\uFFFD "};
  Expression key(u"V", schema);
  std::vector<std::string> by_sql, by_eval;
  Query("SELECT " + ToSqlKey(key) + " FROM s ORDER BY rowid",
        [&](sqlite3_stmt* st) { by_sql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
  for (int64_t id = 1; id <= 7; ++id) by_eval.push_back(A(EvalKey(key, RowRecord(db_, id, "s"))));
  std::vector<std::string> want;
  // Each expected key goes through the same UTF-16 round trip as the results before comparison.
  for (const auto& k : keys) want.push_back(A(U(k)));
  EXPECT_EQ(by_sql, want) << ToSqlKey(key);
  EXPECT_EQ(by_eval, want);

  struct Case {
    const char* expr;
    std::vector<std::string> shown;  // Show() of the value on rows 1 to 5
  } cases[] = {
      {"LEN(TRIM(V))", {"3", "4", "4", "4", "4"}},
      {"SUBSTR(V, 2, 2)", {"\"😀\"", "\"😀\"", "\"\uFFFD\uFFFD\"", "\"b\uFFFD\"", "\"bc\""}},
      {"SUBSTR(V, 3)", {"\"\uFFFD \"", "\"\uFFFDx\"", "\"😀\"", "\"😀\"", "\"c\uFFFD\""}},
      {"LEFT(V, 2)", {"\"R\uFFFD\"", "\"R\uFFFD\"", "\"😀\"", "\"ab\"", "\"ab\""}},
      {"RIGHT(TRIM(V), 2)", {"\"😀\"", "\"\uFFFDx\"", "\"😀\"", "\"😀\"", "\"c\uFFFD\""}},
      {"SUBSTR(V, LEN(TRIM(V)) - 1, 2)", {"\"😀\"", "\"\uFFFDx\"", "\"😀\"", "\"😀\"", "\"c\uFFFD\""}},
      {"V + '|'", {"\"R😀 |\"", "\"R😀x|\"", "\"😀😀|\"", "\"ab😀|\"", "\"abc\uFFFD|\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    Expression e(U(c.expr), schema);
    for (int64_t id = 1; id <= 7; ++id) {
      const std::string sql = Show(SqlValue(e, id, "s")), eval = Show(Evaluate(e, RowRecord(db_, id, "s")));
      EXPECT_EQ(sql, eval) << "row " << id << ": " << ToSqlValue(e);
      // Expected texts are listed only for rows 1 to 5; rows 6 and 7 are only compared between the
      // back ends.
      if (id <= 5) {
        EXPECT_EQ(eval, A(U(c.shown[size_t(id - 1)]))) << "row " << id;
      }
    }
  }

  struct Filter {
    const char* cond;
    std::vector<int64_t> rows;
  } filters[] = {
      {"V = 'R😀'", {1, 2}}, {"V == 'R😀 '", {1}}, {"LEFT(V, 3) = 'R😀'", {1, 2}}, {"LEN(TRIM(V)) = 4", {2, 3, 4, 5}},
      {"V = 'ab😀'", {4}},   {"'😀' $ V", {1, 2, 3, 4}},
  };
  for (const auto& f : filters) {
    SCOPED_TRACE(f.cond);
    Expression e(U(f.cond), schema);
    std::vector<int64_t> sql_rows, eval_rows;
    Query("SELECT rowid FROM s WHERE " + ToSqlCondition(e) + " ORDER BY rowid",
          [&](sqlite3_stmt* st) { sql_rows.push_back(sqlite3_column_int64(st, 0)); });
    for (int64_t id = 1; id <= 7; ++id)
      if (EvalLogical(e, RowRecord(db_, id, "s"))) eval_rows.push_back(id);
    EXPECT_EQ(sql_rows, f.rows) << ToSqlCondition(e);
    EXPECT_EQ(eval_rows, f.rows);
  }
}

// The NULL date of row 2 comes first, then from 1899-12-31 on row 4 up to 2024-02-29 on row 3; the
// empty key is eight blanks.
TEST_F(XbaseTest, DateKeysSortChronologicallyWithEmptyFirst) {
  Expression e(u"BORN", schema_);
  std::vector<int64_t> order;
  Query("SELECT rowid FROM t ORDER BY " + ToSqlKey(e),
        [&](sqlite3_stmt* st) { order.push_back(sqlite3_column_int64(st, 0)); });
  EXPECT_EQ(order, (std::vector<int64_t>{2, 4, 1, 6, 5, 3}));
  EXPECT_EQ(A(EvalKey(e, RowRecord(db_, 2))), "        ");
}

// Character values are padded to their width, and numbers are right-aligned to the field's width
// and decimals (QTY 8,2 gives "   12.50", CNT + 1 takes 10 with none). Dates appear as YYYYMMDD,
// logicals as T, and memos as stored.
TEST_F(XbaseTest, EvalStringFormsEachType) {
  RowRecord r(db_, 1);
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {{"NAME", "Müller    "},    {"TRIM(NAME)", "Müller"}, {"QTY", "   12.50"},
               {"CNT + 1", "         4"}, {"BORN", "19800517"},     {"OK", "T"},
               {"NOTE", "first note"}};
  for (const auto& c : cases) EXPECT_EQ(A(EvalString(Expression(U(c.expr), schema_), r)), c.text) << c.expr;
}

TEST_F(XbaseTest, RejectsWhatTheContextCannotUse) {
  struct Case {
    const char* expr;
    uint32_t code;
    // A character value cannot serve as a condition and a numeric one cannot go to EvalLogical.
    // Memo keys and the key of 17 STR(1, 255) terms, 4335 characters wide, are refused as
    // unsupported.
    int which;  // 0 condition, 1 key, 2 EvalLogical
  } cases[] = {
      {"NAME", qb::engine::kErrExprSemantic, 0},
      {"QTY + 1", qb::engine::kErrExprSemantic, 2},
      {"NOTE", qb::engine::kErrExprUnsupported, 1},
      {"NAME + NOTE", qb::engine::kErrExprUnsupported, 1},
      {"STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + "
       "STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + STR(1, 255) + "
       "STR(1, 255) + STR(1, 255) + STR(1, 255)",
       qb::engine::kErrExprUnsupported, 1},
  };
  for (const auto& c : cases) {
    Expression e(U(c.expr), schema_);
    try {
      if (c.which == 0)
        ToSqlCondition(e);
      else if (c.which == 1)
        ToSqlKey(e);
      else
        EvalLogical(e, RowRecord(db_, 1));
      ADD_FAILURE() << c.expr << " accepted";
    } catch (const EADSDatabaseError& ex) {
      EXPECT_EQ(ex.ACEErrorCode, c.code) << c.expr;
    }
  }
}

// Deep expressions either translate into SQL that SQLite can prepare inside a larger statement,
// or are refused cleanly; evaluation handles them either way.
TEST_F(XbaseTest, DeepExpressionsTranslateOrAreRefused) {
  // Six shapes are nested 1 to 40 deep around NAME. Evaluation must never throw. Translation must
  // either give SQL that prepares inside a statement shaped like a cursor's paging query, or
  // refuse with kErrExprUnsupported.
  struct Shape {
    const char* open;
    const char* close;
  } shapes[] = {
      {"UPPER(", ")"},    {"SUBSTR(", " + 'x', CNT, 2)"},      {"IIF(OK .AND. QTY > 1, ", ", NAME)"},
      {"STR(VAL(", "))"}, {"LEFT(ALLTRIM(", ") - NAME, CNT)"}, {"IIF(", " = NAME, 'a', 'b')"},
  };
  int translated = 0, refused = 0;
  for (const Shape& s : shapes) {
    for (int depth = 1; depth <= 40; ++depth) {
      std::string text = "NAME";
      for (int i = 0; i < depth; ++i) text = s.open + text + s.close;
      text += " = 'A'";
      SCOPED_TRACE(text);
      Expression e(U(text), schema_);
      EXPECT_NO_THROW(EvalLogical(e, RowRecord(db_, 1)));
      std::string sql;
      try {
        sql = ToSqlCondition(e);
      } catch (const EADSDatabaseError& ex) {
        EXPECT_EQ(ex.ACEErrorCode, qb::engine::kErrExprUnsupported);
        ++refused;
        continue;
      }
      ++translated;
      // Embedded the way a cursor embeds a filter.
      std::string stmt = "SELECT rowid FROM t WHERE (NAME > ? OR (NAME = ? AND rowid > ?)) AND (" + sql +
                         ") ORDER BY NAME, rowid LIMIT 50";
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db_, stmt.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
      sqlite3_finalize(st);
    }
  }
  // Across six shapes, more than 18 translations means more than three depths per shape on
  // average.
  EXPECT_GT(translated, 6 * 3);  // realistic depths translate
  EXPECT_GT(refused, 0);
}

// NULL text becomes blanks to the width, and longer text is cut to it, while a memo keeps its
// blanks. NULL numbers read as 0, unreadable or NULL dates as the empty date, and NULL logicals as
// F.
TEST_F(XbaseTest, ValueFromSqliteFollowsStorageConventions) {
  struct Case {
    const char* sql;
    XType type;
    int width;
    const char* shown;
  } cases[] = {
      {"NULL", XType::Character, 4, "\"    \""},
      {"'ab'", XType::Character, 4, "\"ab  \""},
      {"'abcdef'", XType::Character, 4, "\"abcd\""},
      {"'abc  '", XType::Memo, 0, "\"abc  \""},
      {"NULL", XType::Numeric, 0, "0"},
      {"2.5", XType::Numeric, 0, "2.5"},
      {"NULL", XType::Date, 0, "{}"},
      {"'nonsense'", XType::Date, 0, "{}"},
      {"NULL", XType::Logical, 0, "F"},
      {"1", XType::Logical, 0, "T"},
  };
  for (const auto& c : cases) {
    Query(std::string("SELECT ") + c.sql, [&](sqlite3_stmt* st) {
      EXPECT_EQ(Show(ValueFromSqlite(sqlite3_column_value(st, 0), c.type, c.width)), c.shown) << c.sql;
    });
  }
  // An ISO date text read as Date must equal the value of the date literal for the same day.
  Query("SELECT '2024-02-29'", [&](sqlite3_stmt* st) {
    Value v = ValueFromSqlite(sqlite3_column_value(st, 0), XType::Date);
    EXPECT_EQ(A(EvalString(Expression(u"{^2024-02-29}", schema_), NoRecord())), "20240229");
    EXPECT_EQ(v.num, Evaluate(Expression(u"{^2024-02-29}", schema_), NoRecord()).num);
  });
}

}  // namespace

// The start a filter implies for a key: every record the filter admits has a key that begins with
// it, checked by SQL on stored rows; and it says as much as the filter's terms allow.
TEST_F(XbaseTest, KeyStartsOfFiltersBeginTheKeyOfEveryRecordTheyAdmit) {
  // ImpliedFieldStarts takes per-field prefixes from the '=' terms of a filter. ImpliedKeyStart
  // lays them along the key's leading fields while each field's prefix fills its width. With A =
  // 'a', width 2 is not filled, so the start stops at "a"; 'a ' fills it and gives "a xy". OR,
  // NOT, '==' or a function over a field give no start.
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db_,
                         "CREATE TABLE k(A TEXT, B TEXT); INSERT INTO k VALUES ('ab', 'xy'), ('ab', 'xyz'), ('a', 'x'), "
                         "('\xF0\x9F\x98\x80', 'x'), ('\xF0\x9F\x98\x80', 'y'), ('ab', ''), (NULL, 'x'), ('a', 'xy ')",
                         nullptr, nullptr, &err),
            SQLITE_OK)
      << (err ? err : "");
  VectorSchema schema{{Col("A", XType::Character, 2), Col("B", XType::Character, 3)}};
  struct Case {
    const char* key;
    const char* filter;
    const char16_t* start;
  };
  const std::vector<Case> cases = {
      {"A", "A = 'ab'", u"ab"},
      {"A", "A = 'abc'", u"ab"},  // longer than the field: cut to it
      {"A+B", "A = 'ab'", u"ab"},
      {"A+B", "A = 'ab' .AND. B = 'xy'", u"abxy"},
      {"A+B", "B = 'xy' .AND. A = 'ab'", u"abxy"},
      {"A+B", "A = 'ab' .AND. B = 'xyzw'", u"abxyz"},
      {"A+B", "A = 'a' .AND. B = 'xy'", u"a"},  // A does not fill its field
      {"A+B", "A = 'a ' .AND. B = 'xy'", u"a xy"},
      {"A+B", "A = 'a' .AND. A = 'ab' .AND. B = 'x'", u"abx"},
      {"A+B", "A = '\xF0\x9F\x98\x80' .AND. B = 'x'", u""},  // two units, one character of the field
      {"A+B", "A = 'ab' .OR. B = 'x'", u""},
      {"A+B", ".NOT. A = 'ab'", u""},
      {"A+B", "A == 'ab'", u""},
      {"B+A", "A = 'ab' .AND. B = 'xy'", u"xy"},
      {"B+A", "A = 'ab' .AND. B = 'xy '", u"xy ab"},
      {"A+B+A", "A = 'ab' .AND. B = 'xyz'", u"abxyzab"},
      {"UPPER(A)+B", "A = 'ab'", u""},
      {"STR(LEN(A),2)+A", "A = 'ab'", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.filter);
    Expression key(U(c.key), schema);
    Expression filter(U(c.filter), schema);
    // When two '=' terms name A, the longer prefix 'ab' is used, and 'xyzw' is cut to B's width of
    // 3.
    const String start = ImpliedKeyStart(KeyLeadingFields(key), ImpliedFieldStarts(filter));
    EXPECT_EQ(A(start), A(c.start));
    int admitted = 0;
    // Every row the SQL filter admits must have a key that begins with the start.
    Query("SELECT " + ToSqlKey(key) + " FROM k WHERE " + ToSqlCondition(filter), [&](sqlite3_stmt* st) {
      ++admitted;
      const std::string k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      EXPECT_EQ(k.substr(0, A(start).size()), A(start)) << "key " << k;
    });
    // These two filters compare with texts longer than the field, which '=' never satisfies, so
    // they admit no row; their start is still checked above.
    if (std::string(c.filter) != "A = 'abc'" && std::string(c.filter) != "A = 'ab' .AND. B = 'xyzw'") {
      EXPECT_GT(admitted, 0);
    }
  }
}
