/*
 * Checks how the engine maps column types in both directions. SQL type names with their size
 * arguments become column types (type code, width and decimals). Those become declared-type text
 * for SQLite, and that text parses back to the same column type. Further tests check that each
 * declared text carries the word that gives SQLite the intended affinity, how declarations written
 * by other tools are mapped, and the text-affinity test used elsewhere.
 */
#include <gtest/gtest.h>

#include "platform/engine/field_types.h"

using namespace qb::engine;

// Pins the numeric values of the first, the last and some inner members, so inserting or
// reordering enum entries fails here.
TEST(FieldTypes, EngineCodesRunOneToTwentyEight) {
  EXPECT_EQ(int(AdsType::Logical), 1);
  EXPECT_EQ(int(AdsType::String), 4);
  EXPECT_EQ(int(AdsType::Reserved1), 19);
  EXPECT_EQ(int(AdsType::CIString), 20);
  EXPECT_EQ(int(AdsType::NMemo), 28);
}

TEST(FieldTypes, SqlTypesRoundTripThroughTheDeclaredType) {
  struct Case {
    const char* name;
    // The first and second size arguments as written in SQL, -1 where the type takes none; Numeric
    // uses both, so (12, 2) gives width 12 with 2 decimals, while types without arguments get a
    // fixed width such as 9 for memo or 8 for Double.
    int a1, a2;
    AdsType type;
    int width, decimals;
  } cases[] = {
      {"Char", 8000, -1, AdsType::String, 8000, 0},   {"character", 10, -1, AdsType::String, 10, 0},
      {"CIChar", 5, -1, AdsType::CIString, 5, 0},     {"memo", -1, -1, AdsType::Memo, 9, 0},
      {"blob", -1, -1, AdsType::Binary, 9, 0},        {"Image", -1, -1, AdsType::Image, 9, 0},
      {"Integer", -1, -1, AdsType::Integer, 4, 0},    {"ShortInt", -1, -1, AdsType::ShortInt, 2, 0},
      {"AutoInc", -1, -1, AdsType::AutoInc, 4, 0},    {"Double", -1, -1, AdsType::Double, 8, 0},
      {"Numeric", 12, 2, AdsType::Numeric, 12, 2},    {"Money", -1, -1, AdsType::Money, 8, 0},
      {"CurDouble", -1, -1, AdsType::CurDouble, 8, 0}, {"Logical", -1, -1, AdsType::Logical, 1, 0},
      {"Date", -1, -1, AdsType::Date, 4, 0},          {"Time", -1, -1, AdsType::Time, 4, 0},
      {"Timestamp", -1, -1, AdsType::Timestamp, 8, 0}, {"ModTime", -1, -1, AdsType::ModTime, 8, 0},
      {"Raw", 16, -1, AdsType::Raw, 16, 0},           {"VarChar", 100, -1, AdsType::VarChar, 100, 0},
      {"NChar", 7, -1, AdsType::NChar, 7, 0},         {"NVarChar", 30, -1, AdsType::NVarChar, 30, 0},
      {"NMemo", -1, -1, AdsType::NMemo, 9, 0},        {"RowVersion", -1, -1, AdsType::RowVersion, 8, 0},
  };
  // Each name is checked twice: once against the expected fields, then after a round trip through
  // the declared text, so a declared text that loses width or decimals fails even when the first
  // parse was right.
  for (const auto& c : cases) {
    auto t = ColumnTypeFromSql(c.name, c.a1, c.a2);
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->type, c.type) << c.name;
    EXPECT_EQ(t->width, c.width) << c.name;
    EXPECT_EQ(t->decimals, c.decimals) << c.name;
    // Parsing the declared text must restore type, width and decimals unchanged; the streamed
    // message shows the declared text, not the SQL name.
    ColumnType back = ColumnTypeFromDeclared(DeclaredType(*t));
    EXPECT_EQ(back.type, t->type) << DeclaredType(*t);
    EXPECT_EQ(back.width, t->width) << DeclaredType(*t);
    EXPECT_EQ(back.decimals, t->decimals) << DeclaredType(*t);
  }
  // An unknown name gives an empty result, not a fallback type.
  EXPECT_FALSE(ColumnTypeFromSql("Bogus", -1, -1));
}

TEST(FieldTypes, DeclaredTypesGiveSqliteTheRightAffinity) {
  // SQLite's rules: INT -> integer, CHAR/CLOB/TEXT -> text, BLOB -> blob, REAL/FLOA/DOUB -> real.
  struct Case {
    const char* name;
    const char* affinity_word;
  } cases[] = {{"Memo", "TEXT"}, {"Date", "TEXT"}, {"Char", "CHAR"}, {"Logical", "INT"},
               {"Blob", "BLOB"}, {"Money", "REAL"}, {"AutoInc", "INT"}, {"Timestamp", "TEXT"}};
  for (const auto& c : cases) {
    // The same first argument 10 serves every name, and the result is dereferenced without a
    // check, so each name listed here must be known.
    std::string d = DeclaredType(*ColumnTypeFromSql(c.name, 10, -1));
    // Only containment is checked, so words around the affinity word, such as in "MEMO TEXT", are
    // allowed.
    EXPECT_NE(d.find(c.affinity_word), std::string::npos) << c.name << " -> " << d;
  }
}

// A leading word that names an engine type wins ("nvarchar text" gives NVarChar). Otherwise the
// affinity decides: int8 gives Integer, CLOB gives Memo, an empty declaration gives Binary and an
// unmatched word gives Double.
TEST(FieldTypes, ForeignDeclarationsFollowSqliteAffinity) {
  EXPECT_EQ(ColumnTypeFromDeclared("BIGINT UNSIGNED").type, AdsType::Reserved1);
  EXPECT_EQ(ColumnTypeFromDeclared("int8").type, AdsType::Integer);
  EXPECT_EQ(ColumnTypeFromDeclared("nvarchar text").type, AdsType::NVarChar);
  EXPECT_EQ(ColumnTypeFromDeclared("CLOB").type, AdsType::Memo);
  EXPECT_EQ(ColumnTypeFromDeclared("").type, AdsType::Binary);
  EXPECT_EQ(ColumnTypeFromDeclared("whatever").type, AdsType::Double);
}

TEST(FieldTypes, TextAffinityFollowsSqlitesRule) {
  // CHAR, CLOB or TEXT in the declared type, unless INT comes first in SQLite's order of rules.
  struct Case {
    const char* declared;
    bool text;
  } cases[] = {{"CHAR(8)", true},     {"NCHAR(4)", true},      {"VARCHARFOX TEXT(10)", true}, {"DATE TEXT", true},
               {"clob", true},        {"STRING(8)", false},    {"CHAR(6) INT", false},        {"POINT", false},
               {"", false},           {"BLOB", false},         {"DOUBLE", false},             {"CICHAR(4) COLLATE NOCASE", true}};
  // "STRING(8)" has none of the three words, and "POINT" contains INT, which is checked before
  // CHAR, so both are false, as is "CHAR(6) INT".
  for (const auto& c : cases) EXPECT_EQ(HasTextAffinity(c.declared), c.text) << c.declared;
}
