// GetAufmassData with missing tables and tags, odd names and refused rows: a clear error row or
// the list the data gives, rows posted before a failure kept, and a working next call.
#include <gtest/gtest.h>

#include "tests/procedures/quantity_list/quantity_list_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each test builds the schema fresh, then adds surveys, position tables and result tables as it
// needs them.
class KumulierteListeFailuresTest : public QuantityListTest {
 protected:
  void SetUp() override {
    QuantityListTest::SetUp();
    MakeSchema();
  }
  /// A survey of `src` with one position (time position when `type` is S) and one line on it.
  void Survey(const std::string& name_sql, const std::string& src_sql, const std::string& srcid_sql = "'R1'",
              const std::string& type = "N") {
    // Links the survey to its source document through DOKUMENTE's BEZUGID and BEZUGNAME. The
    // single line stores ZRESULT 2, and the position has ZEIT 30.
    Sql("INSERT INTO Aufmass VALUES (" + name_sql + ", " + srcid_sql + ", " + src_sql + ", 'N')");
    Sql("INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', " + name_sql + ", " + srcid_sql + ", " +
        src_sql + ")");
    Sql("INSERT INTO AUFMPOS VALUES (" + name_sql + ", 1, '1.1', '" + type + "', 0, 10, 'Pos', 30, NULL, '', '')");
    Sql("INSERT INTO AUFMPOSX VALUES (" + name_sql + ", 1, 1, 0, 0, 0, 'Zeile', '', 2, NULL, 'F', 'F')");
  }
  // A stale row in #KAUFMASS, showing whether a call cleared the list before it failed.
  void Leftover() { Sql("INSERT INTO #KAUFMASS (AUFMID) VALUES ('OLD')"); }
  static bool Mentions(const std::vector<std::string>& errors, const std::string& text) {
    // True only for exactly one error row containing the text.
    return errors.size() == 1 && errors[0].find(text) != std::string::npos;
  }
};

TEST_F(KumulierteListeFailuresTest, MissingResultTableFailsAndTheNextCallWorks) {
  Survey("'AM1'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  CallResult r = Call("'A5000001'");
  EXPECT_EQ(r.result, 0u);
  // 4711 is what the count held before the call, so a failed call leaves it untouched, as the
  // direct call at the end shows.
  EXPECT_EQ(r.rows, 4711u) << "no count after a failure";
  EXPECT_TRUE(Mentions(r.errors, "KAUFMASS")) << ::testing::PrintToString(r.errors);

  // Once the result table exists, the same call succeeds without any other reset.
  MakeKAufmass();
  r = Call("'A5000001'");
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.rows, 1u);
  EXPECT_EQ(Rows("AUFMID, FLAECHE"), Lines{"AM1|Zeile"});
}

TEST_F(KumulierteListeFailuresTest, MissingTablesAndTagsFailWithTheirNames) {
  MakeKAufmass();
  Survey("'AM1'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  struct Case {
    const char* break_sql;
    const char* mended_by;
    const char* message;
    // The renames fail before the list is cleared, so the leftover row survives. The missing tags
    // and the renamed position table fail after clearing, leaving no rows.
    size_t rows_left;  // rows of #KAUFMASS after the failed call (the leftover row or none)
  } cases[] = {
      {"ALTER TABLE AUFMPOSX RENAME TO AUFMPOSX_", "ALTER TABLE AUFMPOSX_ RENAME TO AUFMPOSX", "AUFMPOSX", 1},
      {"ALTER TABLE DOKUMENTE RENAME TO DOKUMENTE_", "ALTER TABLE DOKUMENTE_ RENAME TO DOKUMENTE", "DOKUMENTE", 1},
      {"DROP INDEX DOKUMENTE.SBEZUG", nullptr, "SBEZUG", 0},
      {"DROP INDEX AUFMPOS.OLD_AUFMID", nullptr, "OLD_AUFMID", 0},
      {"ALTER TABLE [1995/A5000001] RENAME TO other", "ALTER TABLE other RENAME TO [1995/A5000001]", "A5000001", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.break_sql);
    Leftover();
    Sql(c.break_sql);
    CallResult r = Call("'A5000001'");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.rows, 4711u);
    EXPECT_TRUE(Mentions(r.errors, c.message)) << ::testing::PrintToString(r.errors);
    EXPECT_EQ(Rows("AUFMID").size(), c.rows_left);
    // Each breakage is undone so the same call succeeds again. Dropped tags are recreated with
    // their key expressions.
    if (c.mended_by) {
      Sql(c.mended_by);
    } else if (std::string(c.message) == "SBEZUG") {
      Tag("DOKUMENTE", "SBEZUG", "BEZUGID+BEZUGNAME+NAME");
    } else {
      Tag("AUFMPOS", "OLD_AUFMID", "AUFMID+STR(POSLINEID,10)");
    }
    r = Call("'A5000001'");
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(Rows("AUFMID, FLAECHE"), Lines{"AM1|Zeile"});
    // Empties the list so the next case's leftover is the only row.
    Sql("DELETE FROM #KAUFMASS");
  }
}

TEST_F(KumulierteListeFailuresTest, RowsOfEarlierSurveysStayWhenALaterOneFails) {
  MakeKAufmass();
  Survey("'AM1'", "'A5000001'");
  // A survey name that no literal of the filter language can hold.
  Survey("'a''\"b'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  CallResult r = Call("'A5000001'");
  EXPECT_EQ(r.rows, 4711u);
  EXPECT_TRUE(Mentions(r.errors, "a'\"b")) << ::testing::PrintToString(r.errors);
  EXPECT_EQ(Rows("AUFMID, FLAECHE"), Lines{"AM1|Zeile"});
}

TEST_F(KumulierteListeFailuresTest, NamesWithApostrophesAreLookedUpAndFilteredAsTheyAre) {
  MakeKAufmass();
  Survey("'O''B1'", "'O''Brien'", "'R''X'");
  Survey("'OB2'", "'OBrien'", "'R''X'");  // another document: must not be listed
  // The position table path keeps the apostrophe as it is.
  MakePositionTable("1974\\O'Brien.ADT", {});
  MakePositionTable("2001\\OBrien.ADT", {});
  CallResult r = Call("'O''Brien'");
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.rows, 1u);
  EXPECT_EQ(Rows("AUFMID, NUMMER"), Lines{"O'B1|O'Brien"});

  // Texts that would widen a quoted filter or statement find nothing.
  for (const char* name : {"'O'' .or. ''x'", "'x'' or ''1''=''1'", "'OBrien'' .or. BEZUGNAME = ''OBrien'"}) {
    Leftover();
    r = Call(name);
    EXPECT_TRUE(r.errors.empty()) << name << ": " << r.errors[0];
    EXPECT_EQ(r.rows, 0u) << name;
    EXPECT_TRUE(Rows().empty()) << name;
  }
  // A name with both quote kinds fails, and the error names it.
  r = Call("'O''Brien \"x\"'");
  EXPECT_TRUE(Mentions(r.errors, "O'Brien \"x\"")) << ::testing::PrintToString(r.errors);
  r = Call("'OBrien'");
  EXPECT_EQ(r.rows, 1u);
  EXPECT_EQ(Rows("AUFMID"), Lines{"OB2"});
}

TEST_F(KumulierteListeFailuresTest, UnknownNamesGiveAnEmptyListAndNamesAreNotTrimmed) {
  MakeKAufmass();
  Survey("'AM1'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  // Matching is exact: no trimming, no case folding, no prefix match. An unknown name clears the
  // list and counts 0.
  for (const char* name : {"'A5000009'", "'A5000001 '", "' A5000001'", "'a5000001'", "'A50000011'"}) {
    Leftover();
    CallResult r = Call(name);
    EXPECT_TRUE(r.errors.empty()) << name << ": " << r.errors[0];
    EXPECT_EQ(r.rows, 0u) << name;
    EXPECT_TRUE(Rows().empty()) << name;
  }
}

TEST_F(KumulierteListeFailuresTest, AnEmptyNameSelectsEveryDocumentAndFailsOnItsPositionTable) {
  MakeKAufmass();
  // With no surveys at all, the empty name gives an empty list.
  CallResult r = Call("''");
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.rows, 0u) << "no survey at all";
  Survey("'AM1'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  Leftover();
  r = Call("''");
  EXPECT_EQ(r.rows, 4711u);
  // With a survey present, the empty name fails on a position table, and the list was cleared
  // first.
  EXPECT_TRUE(Mentions(r.errors, ".ADT")) << ::testing::PrintToString(r.errors);
  EXPECT_TRUE(Rows().empty());
}

// A survey with two measurement lines (ZRESULT 2 and 3) and a time position (ZEIT 30).
TEST_F(KumulierteListeFailuresTest, ARowTheTableRefusesIsLeftOutAndNotCounted) {
  // The time position and the second line make three candidate rows.
  Survey("'AM1'", "'A5000001'", "'R1'", "S");
  Sql("INSERT INTO AUFMPOSX VALUES ('AM1', 1, 2, 0, 0, 0, 'Zweite', '', 3, NULL, 'F', 'F')");
  MakePositionTable("1995\\A5000001.ADT", {});
  struct Case {
    const char* refused;
    const char* column;
    const char* refusing;
    Lines rows;  // LINEID|FLAECHE
  } cases[] = {
      {"the time position's row: FLAECHE must not be empty", "FLAECHE Char(40)", "FLAECHE Char(40) NOT NULL",
       {"1|Zeile", "2|Zweite"}},
      {"the first line's row: ZRESULT must not be 2", "ZRESULT Double", "ZRESULT Double CHECK (ZRESULT <> 2)",
       {"2|Zweite", "0|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    // Swaps one column definition for a stricter one, so that exactly one of the three rows is
    // refused on insert.
    std::string columns = qb::schema::kKAufmassColumns;
    columns.replace(columns.find(c.column), std::string(c.column).size(), c.refusing);
    Sql("DROP TABLE IF EXISTS #KAUFMASS");
    MakeKAufmass(columns);
    CallResult r = Call("'A5000001'");
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    // The refused row is left out, and only the two posted rows are counted.
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(Rows("LINEID, FLAECHE"), c.rows);
  }
}

TEST_F(KumulierteListeFailuresTest, AResultTableWithoutAColumnFailsNamingIt) {
  std::string columns = qb::schema::kKAufmassColumns;
  // erase from this position drops NSORTID and every column declared after it.
  columns.erase(columns.find(", NSORTID Integer"));
  MakeKAufmass(columns);
  Survey("'AM1'", "'A5000001'");
  MakePositionTable("1995\\A5000001.ADT", {});
  CallResult r = Call("'A5000001'");
  EXPECT_TRUE(Mentions(r.errors, "NSORTID")) << ::testing::PrintToString(r.errors);
  EXPECT_TRUE(Rows().empty()) << "the row being filled is dropped";
}

// The reference survey's positions are read before any row is written, each under its
// "DOCLINEID": survey positions without that column fail the call with an empty list, also
// where every position has an "NDOCLINEID" and the first survey has no positions to read.
TEST_F(KumulierteListeFailuresTest, PositionsWithoutDOCLINEIDFailBeforeAnyRow) {
  MakeKAufmass();
  // Recreates AUFMPOS without DOCLINEID. Dropping the table removed its tag, which is why it is
  // tagged again below.
  Sql("DROP TABLE AUFMPOS");
  Sql("CREATE TABLE AUFMPOS (AUFMID Char(8), POSLINEID Integer, DOCPOSNR Char(12), POSTYPE Char(2), "
      "NDOCLINEID Integer, BESCHR Char(40), ZEIT Double, DATUM Date, ME Char(6), XFLAGS Char(10))");
  Tag("AUFMPOS", "OLD_AUFMID", "AUFMID+STR(POSLINEID,10)");
  // AM1 has no positions, while AM2's only position has an NDOCLINEID.
  for (const char* name : {"AM1", "AM2"}) {
    Sql(std::string("INSERT INTO Aufmass VALUES ('") + name + "', 'R1', 'A5000001', 'N')");
    Sql(std::string("INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', '") + name +
        "', 'R1', 'A5000001')");
    Sql(std::string("INSERT INTO AUFMPOSX VALUES ('") + name + "', 1, 1, 0, 0, 0, 'Zeile', '', 2, NULL, 'F', 'F')");
  }
  Sql("INSERT INTO AUFMPOS VALUES ('AM2', 1, '1.1', 'N', 5, 'Pos', 0, NULL, '', '')");
  MakePositionTable("1995\\A5000001.ADT", {});
  Leftover();
  CallResult r = Call("'A5000001'");
  EXPECT_EQ(r.rows, 4711u);
  // The failure comes while reading positions, after the list was cleared, so the leftover is
  // gone.
  EXPECT_EQ(r.errors, Lines{"1:AUFMPOS: Das Feld 'DOCLINEID' wurde nicht gefunden"});
  EXPECT_TRUE(Rows().empty()) << ::testing::PrintToString(Rows("AUFMID"));
}

TEST_F(KumulierteListeFailuresTest, AMissingInputFieldFailsBeforeTheList) {
  MakeKAufmass();
  Leftover();
  client_->PrepareCall("NAME VarChar(60)", "'A5000001'");
  // Preset so an unchanged count shows the call never wrote one.
  uint32_t rows = 4711;
  EXPECT_EQ(GetAufmassData(1, client_->handle, &rows), 0u);
  EXPECT_EQ(rows, 4711u);
  EXPECT_EQ(client_->Errors(), Lines{"1:tblInput: Das Feld 'DOKNAME' wurde nicht gefunden"});
  // The input lacks DOKNAME, so the call fails before clearing #KAUFMASS.
  EXPECT_EQ(Rows("AUFMID"), Lines{"OLD"}) << "the list was not touched";
}

}  // namespace
