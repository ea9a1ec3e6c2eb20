/*
 * Tests the configuration lookups and the first-value query helpers against a started module's
 * database, along with the blank padding of FillBlanc. Each config accessor reads the value stored
 * under its PARAM_ID in a config table, read anew at every call. It falls back to Tahoma, 10, 0 or
 * false when the table, the row or a usable value is missing. GetFirstAsString and
 * GetFirstAsInteger return the first column of the first row, or "" and 0 when the query fails.
 * Lookups need a CurrentModuleScope; without one there is no connection.
 */
#include "procedures/lookups.h"

#include <gtest/gtest.h>

#include "host/call_frame.h"
#include "tests/host/host_fixture.h"

namespace {

class LookupsTest : public StartedModuleTest {
 protected:
  // The tests first check the defaults with no table at all, and only then create it.
  void MakeConfig() { Sql("CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40))"); }
  // Deleting first keeps at most one row per key. value_sql is spliced in verbatim, so callers
  // pass a quoted literal or NULL.
  void SetConfig(const std::string& key, const std::string& value_sql) {
    Sql("DELETE FROM config WHERE PARAM_ID = '" + key + "'");
    Sql("INSERT INTO config VALUES ('DEFAULTWERTE', '" + key + "', " + value_sql + ")");
  }
};

// "x" at width 5 with right set gives four blanks then x. A text already at or over the width, or
// a width of zero or less, comes back unchanged.
TEST(FillBlancTest, PadsInFrontOrBehindAndNeverShortens) {
  struct Case {
    const char16_t* text;
    int32_t width;
    bool right;
    const char16_t* want;
  } cases[] = {
      {u"x", 5, true, u"    x"},   {u"x", 5, false, u"x    "}, {u"abcde", 5, true, u"abcde"},
      {u"abcdef", 5, false, u"abcdef"}, {u"", 3, false, u"   "}, {u"ab", 0, true, u"ab"},
      {u"ab", -4, false, u"ab"},  {u" a", 4, true, u"   a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillBlanc(c.text, c.width, c.right), String(c.want)) << StringToUtf8(c.text) << " " << c.width;
}

TEST_F(LookupsTest, DefaultsWithoutConfigTableOrRowsOrOutsideACall) {
  {
    call_frame::CurrentModuleScope scope(module_);
    EXPECT_EQ(lookups::ConfigFontName(), u"Tahoma");
    EXPECT_EQ(lookups::ConfigFontSize(), 10);
    EXPECT_EQ(lookups::ConfigTageBisMahnung(), 0);
    EXPECT_FALSE(lookups::ConfigShowLohnAsIndTime());
    MakeConfig();
    EXPECT_EQ(lookups::ConfigFontName(), u"Tahoma");
    EXPECT_EQ(lookups::ConfigFontSize(), 10);
    SetConfig("FONT", "NULL");
    SetConfig("FONTGRÖßE", "NULL");
    EXPECT_EQ(lookups::ConfigFontName(), u"Tahoma");
    EXPECT_EQ(lookups::ConfigFontSize(), 10);
    // Broken SQL and a missing table give "" and 0 instead of failing.
    EXPECT_EQ(GetFirstAsString(u"select nonsense from"), u"");
    EXPECT_EQ(GetFirstAsInteger(u"select * from nowhere"), 0);
  }
  SetConfig("FONT", "'Arial'");
  // Outside the scope there is no current module and so no connection, so the result is "" even
  // though the row now holds Arial.
  EXPECT_EQ(GetFirstAsString(lookups::kConfigFontSql), u"") << "no current data module, no connection";
}

// The table is emptied before each case, so only one key is set and the other three lookups must
// show their defaults. A surrounding blank is trimmed, while an all-blank font, size 0 or a
// non-number fall back. T and t mean true, and "ja" does not.
TEST_F(LookupsTest, ValuesAreReadAnewAtEveryUse) {
  call_frame::CurrentModuleScope scope(module_);
  MakeConfig();
  struct Case {
    const char* key;
    const char* value_sql;
    String font;
    int32_t size;
    int32_t days;
    bool hours;
  } cases[] = {
      {"FONT", "'  Courier New '", u"Courier New", 10, 0, false},
      {"FONT", "'   '", u"Tahoma", 10, 0, false},
      {"FONTGRÖßE", "'12'", u"Tahoma", 12, 0, false},
      {"FONTGRÖßE", "'0'", u"Tahoma", 10, 0, false},
      {"FONTGRÖßE", "'zwölf'", u"Tahoma", 10, 0, false},
      {"TAGEBISMAHNUNG", "'14'", u"Tahoma", 10, 14, false},
      {"SHOWLOHNASINDTIME", "'T'", u"Tahoma", 10, 0, true},
      {"SHOWLOHNASINDTIME", "'t'", u"Tahoma", 10, 0, true},
      {"SHOWLOHNASINDTIME", "'ja'", u"Tahoma", 10, 0, false},
  };
  for (const auto& c : cases) {
    Sql("DELETE FROM config");
    SetConfig(c.key, c.value_sql);
    SCOPED_TRACE(std::string(c.key) + "=" + c.value_sql);
    EXPECT_EQ(lookups::ConfigFontName(), c.font);
    EXPECT_EQ(lookups::ConfigFontSize(), c.size);
    EXPECT_EQ(lookups::ConfigTageBisMahnung(), c.days);
    EXPECT_EQ(lookups::ConfigShowLohnAsIndTime(), c.hours);
  }
}

TEST_F(LookupsTest, FirstColumnOfFirstRowWhileTablesAreOpen) {
  call_frame::CurrentModuleScope scope(module_);
  Sql("CREATE TABLE T (A Char(10), B Integer)");
  Sql("INSERT INTO T VALUES ('eins', 1)");
  Sql("INSERT INTO T VALUES ('zwei', 2)");
  EXPECT_EQ(GetFirstAsString(u"SELECT A, B FROM T ORDER BY B DESC"), u"zwei");
  EXPECT_EQ(GetFirstAsInteger(u"SELECT B, A FROM T ORDER BY B"), 1);
  // A query that matches no row gives "".
  EXPECT_EQ(GetFirstAsString(u"SELECT A FROM T WHERE A = 'O''Brien'"), u"");
  // A first value that is not a number gives 0.
  EXPECT_EQ(GetFirstAsInteger(u"SELECT A FROM T"), 0) << "a text that is no number";
  EXPECT_EQ(GetFirstAsString(u"SELECT B FROM T WHERE B = 2"), u"2");
}

}  // namespace
