/*
 * Drives the engine's SQL dialect through a live connection. It covers names starting with # as
 * per-connection temporary tables, bracketed names, letter case, checks on column widths,
 * conversion of inserted values to their storage form, and engine error codes with their messages.
 * It also checks long quoted literals in writes and SplitStatements on its own. Each test gets a
 * new database file in a temporary directory. One runs a query and returns the first column of its
 * first row as UTF-8, or "<no row>" when the query yields nothing.
 */
#include <gtest/gtest.h>

#include "platform/engine/connection.h"
#include "platform/engine/errors.h"
#include "platform/engine/sql_dialect.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/temp_db.h"

using namespace qb::engine;

class DialectTest : public ::testing::Test {
 protected:
  // A new fixture object is built for each test, so every test starts on an empty database.
  void SetUp() override { conn_ = Connection::Open(dir_.File("d.db")); }
  // The SQL is given as UTF-8 and converted to the engine's string type before Prepare; only the
  // first column of the first row is read.
  std::string One(const std::string& sql) {
    Statement st = conn_->Prepare(Utf8ToString(sql));
    return st.Step() ? st.ColumnText(0) : "<no row>";
  }
  // Declared before conn_, so it is destroyed after it: members are destroyed in reverse order,
  // and the connection closes before the directory goes.
  TempDir dir_;
  std::shared_ptr<Connection> conn_;
};

TEST_F(DialectTest, LangtextStatementMakesATemporaryEightThousandCharColumn) {
  // The blanks and the tab inside the parentheses must be skipped by the width parser.
  const String sql = u"CREATE TABLE #Langtext (text Char(  8000\t ))";
  // Asserting the length pins the exact whitespace in the literal.
  ASSERT_EQ(sql.size(), 44u);
  conn_->Execute(sql);
  // Looked up in lower case although it was created as #Langtext.
  auto t = conn_->catalog().Find("#langtext");  // letter case ignored
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->temporary);
  ASSERT_EQ(t->columns.size(), 1u);
  EXPECT_EQ(t->columns[0].type.type, AdsType::String);
  EXPECT_EQ(t->columns[0].type.width, 8000);
  // A second creation fails: the table exists.
  EXPECT_THROW(conn_->Execute(sql), EADSDatabaseError);
  // Another connection does not see it.
  auto other = Connection::Open(dir_.File("d.db"));
  EXPECT_FALSE(other->catalog().Find("#Langtext"));
}

// A width the engine cannot hold is refused, never read as another one.
TEST_F(DialectTest, ColumnWidthsRunFromOneToTheWidestTheEngineHolds) {
  struct Case {
    const char* type;
    // Each refused case must throw kErrUnsupportedSql with a message that names the column and the
    // upper bound 65530. For example, 4294967297 is 2^32 + 1, which a 32-bit parse would take as
    // 1, so it must be refused rather than stored as width 1.
    int width;  // 0: refused
  } cases[] = {
      {"Char(1)", 1},
      {"Char(65530)", 65530},
      {"Char( 08000 )", 8000},
      {"Numeric(10,0)", 10},
      {"Char(0)", 0},
      {"Char(65531)", 0},
      {"Char(4294967297)", 0},
      {"Char(99999999999999999999)", 0},
      {"Char(1e3)", 0},
      {"Char(2.5)", 0},
      {"Numeric(10,4294967296)", 0},
      {"VarChar(0)", 0},
  };
  // The table is dropped first, so a case that was accepted earlier cannot make the next CREATE
  // fail for another reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    conn_->Execute(u"DROP TABLE IF EXISTS #w");
    const std::string sql = std::string("CREATE TABLE #w (A ") + c.type + ")";
    // Zero in the case means the statement must be refused.
    if (c.width == 0) {
      try {
        conn_->ExecuteUtf8(sql);
        ADD_FAILURE() << "accepted";
      } catch (const EADSDatabaseError& e) {
        EXPECT_EQ(e.ACEErrorCode, kErrUnsupportedSql);
        const std::string message = StringToUtf8(e.Message());
        EXPECT_TRUE(message.starts_with("Column A ")) << message;
        EXPECT_NE(message.find(" to 65530)"), std::string::npos) << message;
      }
      // A refused width leaves no table behind.
      EXPECT_FALSE(conn_->catalog().Find("#w"));
    } else {
      conn_->ExecuteUtf8(sql);
      // at() throws if no column was created, instead of reading past the end.
      EXPECT_EQ(conn_->catalog().Table("#w").columns.at(0).type.width, c.width);
    }
  }
}

TEST_F(DialectTest, TemporaryNamesBracketsAndCaseWorkInEveryStatement) {
  // The table is created with one letter case and written with another, and the column named text
  // is bracketed in the insert.
  conn_->Execute(u"CREATE TABLE #txdata (text blob)");
  conn_->Execute(u"insert into #TXDATA ([text]) values ('abc')");
  // Reserved words serve as names once bracketed.
  conn_->Execute(u"CREATE TABLE [user] ([select] Char(5), n Integer)");
  conn_->Execute(u"INSERT INTO [user] VALUES ('x  ', 1)");
  // Storing 'x  ' in a Char column drops the trailing blanks, so the query returns 'x'.
  EXPECT_EQ(One("SELECT [select] FROM [USER] WHERE n = 1"), "x");
  EXPECT_EQ(One("select count(*) from #txdata"), "1");
  conn_->Execute(u"delete from #TxData");
  // The delete reaches the same temporary table through a third spelling.
  EXPECT_EQ(One("select count(*) from #txdata"), "0");
}

TEST_F(DialectTest, ValuesReachTheTableInTheirStorageForm) {
  // Set before the inserts, so texts such as '05.01.2024' parse as day, month and year.
  conn_->SetDateFormat("DD.MM.YYYY");
  conn_->Execute(u"CREATE TABLE t (c Char(10), d Date, l Logical, ts Timestamp, m Memo, n Double)");
  struct Case {
    const char* insert;
    // An SQL expression over the row, not just a column name, so typeof and concatenation can show
    // how the value was stored.
    const char* column;
    const char* stored;
  } cases[] = {
      {"INSERT INTO t (c) VALUES ('ab   ')", "c", "ab"},
      {"INSERT INTO t (c) VALUES ('  ab')", "c", "  ab"},
      {"INSERT INTO t (c) VALUES ('   ')", "'[' || c || ']' || typeof(c)", "[]text"},  // blanks only: empty
      {"INSERT INTO t (c) VALUES ('a b')", "c", "a b"},
      {"INSERT INTO t (c) VALUES (12)", "typeof(c) || c", "text12"},  // a number: as given, a text by the column
      {"INSERT INTO t (d) VALUES ('05.01.2024')", "d", "2024-01-05"},
      {"INSERT INTO t (d) VALUES ('2024-01-05')", "d", "2024-01-05"},
      {"INSERT INTO t (d) VALUES ('')", "coalesce(d,'<null>')", "<null>"},
      {"INSERT INTO t (l) VALUES ('T')", "l", "1"},
      {"INSERT INTO t (l) VALUES (false)", "l", "0"},
      {"INSERT INTO t (ts) VALUES ('05.01.2024 13:45:10')", "ts", "2024-01-05 13:45:10.000"},
      {"INSERT INTO t (m) VALUES ('ab   ')", "m", "ab   "},  // memo keeps its blanks
      {"INSERT INTO t VALUES ('x ', '2024-02-29', 1, NULL, NULL, 1.5)", "c || d || l", "x2024-02-291"},
  };
  // Each case starts from an empty table, so One reads the row the case just inserted.
  for (const auto& c : cases) {
    conn_->Execute(u"DELETE FROM t");
    conn_->ExecuteUtf8(c.insert);
    EXPECT_EQ(One(std::string("SELECT ") + c.column + " FROM t"), c.stored) << c.insert;
  }
  conn_->Execute(u"DELETE FROM t");
  // INSERT ... SELECT and UPDATE convert too: 'q   ' loses its blanks, c || '  ' adds two blanks
  // that are dropped again, and '02.03.2024' becomes 2024-03-02.
  conn_->Execute(u"INSERT INTO t (c, d) SELECT 'q   ', '01.03.2024'");
  conn_->Execute(u"UPDATE t SET c = c || '  ', d = '02.03.2024' WHERE 1=1");
  EXPECT_EQ(One("SELECT c || '|' || d FROM t"), "q|2024-03-02");
}

// Each statement must throw EADSDatabaseError with the given code and a non-empty message.
// '31.02.2024' has the right form but names no real day, so it fails as kErrSql like any other bad
// value.
TEST_F(DialectTest, BadValuesAndUnknownTypesAreEngineErrors) {
  conn_->Execute(u"CREATE TABLE t (d Date, l Logical)");
  struct Case {
    const char16_t* sql;
    uint32_t code;
  } cases[] = {
      {u"INSERT INTO t (d) VALUES ('31.02.2024')", kErrSql},
      {u"INSERT INTO t (l) VALUES ('maybe')", kErrSql},
      {u"CREATE TABLE u (x Bogus)", kErrUnsupportedSql},
      {u"CREATE TABLE u (x Char(abc))", kErrUnsupportedSql},
      {u"SELECT 'unterminated FROM t", kErrUnsupportedSql},
      {u"SELECT * FROM missing_table", kErrTableNotFound},
      {u"INSERT INTO t (nope) VALUES (1)", kErrSql},
      {u"SELEC 1", kErrSql},
  };
  for (const auto& c : cases) {
    try {
      conn_->Execute(c.sql);
      // Reaching this line means the statement was accepted.
      ADD_FAILURE() << StringToUtf8(c.sql);
    } catch (const EADSDatabaseError& e) {
      EXPECT_EQ(e.ACEErrorCode, c.code) << StringToUtf8(c.sql) << ": " << e.what();
      EXPECT_FALSE(e.Message().empty());
    }
  }
}

// The bracketed name holds a backslash and an .ADT ending. A lookup finds the table with a slash
// or a backslash, in any letter case, with or without the ending, and with a leading "./". The
// stored name uses a slash and no ending.
TEST_F(DialectTest, YearDirectoryDocumentNamesMapToOneTable) {
  conn_->Execute(u"CREATE TABLE [2024\\DOC0815.ADT] (pos Integer)");
  EXPECT_TRUE(conn_->catalog().Find("2024\\DOC0815.ADT"));
  EXPECT_TRUE(conn_->catalog().Find("2024/doc0815"));
  EXPECT_EQ(conn_->catalog().Find("./2024/DOC0815.adt")->name, "2024/DOC0815");
}

TEST(SplitStatements, SplitsOnlyAtTopLevelSemicolons) {
  // Quotes, double-quoted names, line comments up to their newline and block comments all hide a
  // semicolon. Parts keep their surrounding blanks, while the empty part between ";;" and the
  // trailing blanks after the last ';' are dropped, which leaves four parts.
  auto parts = SplitStatements("a; 'x;y' ; \"q;\" -- c;\n; /* ; */ b;;  ");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], " 'x;y' ");
  EXPECT_EQ(parts[2], " \"q;\" -- c;\n");
  EXPECT_EQ(parts[3], " /* ; */ b");
}

// The cases run in order on one connection. The first relies on the format a new connection starts
// with, and later ones change it, so reordering them changes what is tested.
TEST_F(DialectTest, DateTextsFollowTheConnectionsDateFormat) {
  conn_->Execute(u"CREATE TABLE t (d Date)");
  struct Case {
    const char* format;
    const char* text;
    const char* stored;
  } cases[] = {
      {nullptr, "05.01.2024", "2024-01-05"},  // a new connection reads German dates
      {"MM/DD/YYYY", "05/01/2024", "2024-05-01"},
      {"DD.MM.YYYY", "05.01.2024", "2024-01-05"},
  };
  // Under MM/DD/YYYY the same kind of text '05/01/2024' becomes 1 May, 2024-05-01.
  for (const auto& c : cases) {
    if (c.format) conn_->SetDateFormat(c.format);
    conn_->Execute(u"DELETE FROM t");
    conn_->ExecuteUtf8(std::string("INSERT INTO t VALUES ('") + c.text + "')");
    EXPECT_EQ(One("SELECT d FROM t"), c.stored) << (c.format ? c.format : "default");
  }
}

// Whole documents travel as one quoted literal; every character, doubled apostrophes included,
// has to arrive as written, and the statement around it must not be mangled.
TEST_F(DialectTest, LongLiteralsWithApostrophesAndUmlautsRoundTripThroughInsert) {
  conn_->Execute(u"CREATE TABLE #Langtext (text Char(8000))");
  conn_->Execute(u"CREATE TABLE plain (text Memo)");
  // The piece holds apostrophes, brackets, quotes, backticks, comment openers, a character beyond
  // U+FFFF and CRLF, and the UTF-8 line holds the same text.
  const String piece = u"it's Stahltr\u00e4ger, [1] \"x\" `y` -- /* \u20ac \U0001F600\r\n";
  const std::string piece8 = "it's Stahltr\xc3\xa4ger, [1] \"x\" `y` -- /* \xe2\x82\xac \xf0\x9f\x98\x80\r\n";
  String text;
  std::string text8;
  while (text.size() < 300000) text += piece, text8 += piece8;
  struct Case {
    String text;
    std::string utf8;
  } cases[] = {{text, text8}, {u"'" + text + u"'", "'" + text8 + "'"}, {u"''" + text, "''" + text8}, {text + u"'''", text8 + "'''"}};
  for (const auto& c : cases) {
    // The Char(8000) temporary table is expected to return the text whole although it is far
    // longer than 8000, just as the Memo table does.
    for (const char16_t* table : {u"#Langtext", u"plain"}) {
      conn_->Execute(String(u"DELETE FROM ") + table);
      // Execute returns the number of rows changed, one per insert.
      EXPECT_EQ(conn_->Execute(String(u"insert into ") + table + u" Values (" + QuotedStr(c.text) + u")"), 1);
      Statement st = conn_->Prepare(String(u"SELECT text FROM ") + table);
      ASSERT_TRUE(st.Step());
      // Compared inside EXPECT_TRUE, so a failure prints the table and the length rather than
      // 300000 characters.
      EXPECT_TRUE(st.ColumnText(0) == c.utf8) << StringToUtf8(table) << " " << c.text.size();
      EXPECT_FALSE(st.Step());
    }
  }
  // A literal left open fails, and the next statement on the connection works.
  String open = QuotedStr(text);
  // Dropping the closing apostrophe leaves the literal open. In the second statement the added ''
  // is a doubled apostrophe, so the literal stays open there too.
  open.pop_back();
  EXPECT_THROW(conn_->Execute(u"insert into plain Values (" + open + u")"), EADSDatabaseError);
  EXPECT_THROW(conn_->Execute(u"insert into plain Values (" + open + u"'')"), EADSDatabaseError);
  // After both failures the connection must still run statements, and a doubled apostrophe in a
  // short literal stores a single one.
  conn_->Execute(u"DELETE FROM plain");
  EXPECT_EQ(conn_->Execute(u"insert into plain Values ('a''b')"), 1);
  EXPECT_EQ(One("SELECT text FROM plain"), "a'b");
}

namespace {

// `n` bytes of UTF-8 text made of `seed` (whole characters; the last repetition may be cut
// short at a character's start).
std::string Long(const std::string& seed, size_t n) {
  // Appends the seed until it reaches at least n bytes, then trims back by whole characters. For
  // seed "ä " and n 4: "ä ä " has 6 bytes, then the blank and the whole "ä" are removed, leaving
  // "ä " with 3 bytes.
  std::string s;
  while (s.size() < n) s += seed;
  while (s.size() > n) {
    s.pop_back();
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  }
  return s;
}

// The SQL literal of a text: apostrophes doubled.
std::string Lit(const std::string& value) {
  // Only the apostrophe is special inside an SQL string literal, so doubling it is the only
  // escaping needed.
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Long literals of INSERT, REPLACE and UPDATE are handed to SQLite as bound values; what the
// table holds afterwards is what the literal says, wherever it stands in the statement.
TEST_F(DialectTest, LongLiteralsOfWritesStoreWhatTheySay) {
  conn_->Execute(u"CREATE TABLE t (c Char(8000), m Memo, n Integer)");
  conn_->Execute(u"CREATE TABLE b (x Blob)");
  // (no trailing blanks: the Char column would drop them)
  const std::string quotes = Long("it's ''quoted'' ", 3000) + ".";
  // Parameter markers, comment openers, a semicolon and brackets inside the text must stay text
  // when the literal is bound.
  const std::string markers = Long("?1 ?? :a @b $c -- x /* y */ ; [z] \"w\" ", 2500) + ".";
  const std::string umlauts = Long("Stahltr\xc3\xa4ger \xe2\x82\xac \xf0\x9f\x98\x80 ", 4000) + ".";
  // The trailing "." keeps this and the other texts from ending in a blank.
  const std::string named = Long("@__qb_literal_0 ", 1500) + ".";  // looks like the engine's own parameters
  struct Case {
    std::string statement;  // run on an empty t
    std::string query;
    std::string expected;
  } cases[] = {
      {"INSERT INTO t (c, m) VALUES (" + Lit(quotes) + ", " + Lit(markers) + ")", "SELECT c || '|' || m FROM t",
       quotes + "|" + markers},
      {"insert into t values (" + Lit(umlauts) + "," + Lit(quotes) + ",1)", "SELECT c || '|' || m || n FROM t",
       umlauts + "|" + quotes + "1"},
      {"INSERT INTO t (m, c) VALUES (" + Lit(named) + ", " + Lit(markers) + ")", "SELECT m || '|' || c FROM t",
       named + "|" + markers},
      {"REPLACE INTO t (m) VALUES (" + Lit(umlauts) + ");", "SELECT m FROM t", umlauts},
      // a literal where SQLite wants a name, beside one that is a value
      {"INSERT INTO t (m) SELECT " + Lit(quotes) + " AS " + Lit(markers), "SELECT m FROM t", quotes},
      {"INSERT INTO t (m) SELECT " + Lit(quotes) + " || " + Lit(umlauts) + " WHERE " + Lit(markers) + " LIKE '?1%'",
       "SELECT m FROM t", quotes + umlauts},
      // both sides of the length from which literals are bound
      {"INSERT INTO t (m) VALUES (" + Lit(std::string(1020, 'x') + "''") + ")", "SELECT m FROM t",
       std::string(1020, 'x') + "''"},
      {"INSERT INTO t (m) VALUES (" + Lit(std::string(1021, 'x') + "'") + ")", "SELECT m FROM t",
       std::string(1021, 'x') + "'"},
      {"INSERT INTO t (m) VALUES (" + Lit(std::string(1022, 'x')) + ")", "SELECT m FROM t", std::string(1022, 'x')},
      {"INSERT INTO t (m) VALUES (" + Lit(std::string(1023, 'x')) + ")", "SELECT m FROM t", std::string(1023, 'x')},
  };
  // Each statement must change exactly one row and leave exactly one row, so a statement split or
  // run twice would show in the count.
  for (const auto& c : cases) {
    conn_->Execute(u"DELETE FROM t");
    EXPECT_EQ(conn_->ExecuteUtf8(c.statement), 1) << c.statement.substr(0, 60);
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of bytes.
    EXPECT_TRUE(One(c.query) == c.expected) << c.statement.substr(0, 60);
    EXPECT_EQ(One("SELECT count(*) FROM t"), "1");
  }
  // UPDATE: long literals in SET and in WHERE
  conn_->Execute(u"DELETE FROM t");
  // Two rows; the WHERE of the update then matches only the second by a long literal.
  conn_->ExecuteUtf8("INSERT INTO t (c, m) VALUES ('a', " + Lit(quotes) + "), ('b', " + Lit(umlauts) + ")");
  EXPECT_EQ(conn_->ExecuteUtf8("UPDATE t SET c = " + Lit(markers) + ", n = 2 WHERE m = " + Lit(umlauts)), 1);
  // n is coalesced to 0 and sorted, so the row left alone comes first: "a0|" followed by the
  // markers text and 2.
  EXPECT_TRUE(One("SELECT group_concat(c || n, '|') FROM (SELECT c, coalesce(n, 0) n FROM t ORDER BY n)") ==
              "a0|" + markers + "2");
  // blob literals stay blobs
  std::string hex;
  // 3000 hex digits make 1500 bytes, well past the long lengths above, under both letter cases of
  // the prefix.
  for (int k = 0; k < 1500; ++k) hex += "0A";
  for (const char* x : {"X", "x"}) {
    conn_->Execute(u"DELETE FROM b");
    EXPECT_EQ(conn_->ExecuteUtf8(std::string("INSERT INTO b VALUES (") + x + "'" + hex + "')"), 1);
    EXPECT_EQ(One("SELECT typeof(x) || length(x) || '|' || hex(substr(x, 1, 2)) FROM b"), "blob1500|0A0A");
  }
}

TEST_F(DialectTest, StatementsWithLongLiteralsFailAsWritten) {
  conn_->Execute(u"CREATE TABLE m1 (m Memo, n Integer)");
  // The temporary trigger aborts any insert with n = 7 using its own message, so a failure occurs
  // while the statement steps rather than when it is prepared.
  conn_->Execute(u"CREATE TEMP TRIGGER no_seven BEFORE INSERT ON m1 WHEN NEW.n = 7 BEGIN SELECT RAISE(ABORT, 'nein'); END");
  const std::string text = Long("it's a [text] -- ", 3000);
  // Returns the engine's message, or "<no error>" when the statement succeeds.
  auto message = [&](const std::string& sql) {
    try {
      conn_->ExecuteUtf8(sql);
    } catch (const EADSDatabaseError& e) {
      return StringToUtf8(e.Message());
    }
    return std::string("<no error>");
  };
  // a failing step names the statement with its literal
  EXPECT_EQ(message("INSERT INTO m1 (m, n) VALUES (" + Lit(text) + ", 7)"),
            "nein (INSERT INTO \"m1\" (m, n) VALUES (" + Lit(text) + ", 7))");
  // a statement SQLite cannot read names its first 200 bytes
  std::string bad = "INSERT INTO \"m1\" (m, n) VALUES (" + Lit(text) + ", )";
  // The expected text shows the table name in double quotes, so the message names the statement
  // after the engine has rewritten it.
  EXPECT_EQ(message("INSERT INTO m1 (m, n) VALUES (" + Lit(text) + ", )"),
            "near \")\": syntax error (" + bad.substr(0, 200) + "...)");
  // An unknown column gives the engine's own message with the column and table, without the
  // statement.
  EXPECT_EQ(message("INSERT INTO m1 (zz) VALUES (" + Lit(text) + ")"), "Spalte nicht gefunden: zz in m1");
  // SQLite reads a literal only up to a NUL byte
  const std::string with_nul = "'" + std::string(2000, 'x') + std::string(1, '\0') + "y')";
  // SQLite stops at the NUL byte, so the literal is unterminated and the token it reports is the
  // apostrophe with the 2000 x's before the NUL.
  EXPECT_EQ(message("INSERT INTO m1 (m) VALUES (" + with_nul),
            "unrecognized token: \"'" + std::string(2000, 'x') + "\" (" +
                ("INSERT INTO \"m1\" (m) VALUES (" + with_nul).substr(0, 200) + "...)");
  // None of the three failing statements left a row.
  EXPECT_EQ(One("SELECT count(*) FROM m1"), "0");
  // and the next statement works
  EXPECT_EQ(conn_->ExecuteUtf8("INSERT INTO m1 (m, n) VALUES (" + Lit(text) + ", 8)"), 1);
  EXPECT_TRUE(One("SELECT m || n FROM m1") == text + "8");
}
