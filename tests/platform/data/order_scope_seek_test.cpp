/*
 * Checks tag orders, scopes, seeks, filters, locates and index creation of TAdsTable against the
 * fixture's six KUNDEN records, mostly by comparing walks with record number lists. Every test
 * works on the fixture's table_ and connection conn_, and several open further tables or a second
 * connection. Scopes and seeks need an active tag, so these tests set one with SetIndexName first.
 * A scope's texts only take effect when SetScoped(true) is called. Setting an index switches the
 * scope off.
 */
#include <cstring>
#include <set>

#include "platform/engine/xbase/expression.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/data/table_fixture.h"

namespace {
// Walks from First to Eof and collects NAME, so the cursor is left at Eof and follows whatever
// tag, scope or filter is active.
std::vector<String> Names(TAdsTable& t) {
  std::vector<String> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(u"NAME").AsString());
  return out;
}
using Names_ = std::vector<String>;
}  // namespace

TEST_F(TableTest, IndexDefsListTheTagsInCreationOrder) {
  ASSERT_EQ(table_->IndexDefs().size(), 2u);
  EXPECT_EQ(table_->IndexDefs()[0].Name, u"NAME");
  EXPECT_EQ(table_->IndexDefs()[0].Fields, u"NAME");
  EXPECT_EQ(table_->IndexDefs()[1].Name, u"KONTODAT");
  EXPECT_EQ(table_->IndexDefs()[1].Fields, u"KONTO;DATUM");
  EXPECT_EQ(table_->IndexDefs()[1].Expression, u"KONTO+DTOS(DATUM)");
}

TEST_F(TableTest, IndexOrdersFollowTheirKeys) {
  // "Abel" comes before "Abelt", and Meier comes before Meyer.
  table_->SetIndexName(u"name");  // letter case of the tag does not matter
  EXPECT_EQ(Names(*table_), (Names_{u"Abel", u"Abelt", u"Meier", u"Meyer", u"Schulz", u"Zander"}));
  table_->SetIndexName(u"KONTODAT");  // empty dates sort first within an account
  // The key is KONTO+DTOS(DATUM). Account 100 holds 5 (no date) then 2, account 200 holds 4
  // (01.01.2024) then 1 (05.01.2024), then come 3 (account 300) and 6 (account 400).
  EXPECT_EQ(WalkAll(*table_), (Recs{5, 2, 4, 1, 3, 6}));
  table_->SetIndexName(u"");
  // An empty tag name goes back to record number order.
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 3, 4, 5, 6}));
}

TEST_F(TableTest, SwitchingTheIndexKeepsTheRecordInViewAndABadNameRestoresTheOld) {
  table_->SetIndexName(u"NAME");
  table_->AdsGotoRecord(4);
  // Meyer (4) was in view under NAME. It stays in view under KONTODAT, where the next record is 1,
  // the later date of account 200.
  table_->SetIndexName(u"KONTODAT");
  EXPECT_EQ(table_->RecNo(), 4);
  table_->Next();
  EXPECT_EQ(table_->RecNo(), 1);
  // An unknown tag raises and leaves KONTODAT active with its full order.
  EXPECT_THROW(table_->SetIndexName(u"NOPE"), EADSDatabaseError);
  EXPECT_EQ(table_->IndexName(), u"KONTODAT");
  EXPECT_EQ(WalkAll(*table_), (Recs{5, 2, 4, 1, 3, 6}));
}

// The upper end is matched as a prefix, so "Me".."Me" admits Meier and Meyer. An empty end text
// leaves that end open, "X".."Y" admits nothing, and trailing blanks narrow "Meyer     " to Meyer
// alone.
TEST_F(TableTest, ScopesAdmitKeysByPrefixAtTheUpperEnd) {
  table_->SetIndexName(u"NAME");
  struct Case {
    const char16_t *lo, *hi;
    Names_ names;
  } cases[] = {
      {u"Abel", u"Abel", {u"Abel", u"Abelt"}},
      {u"Me", u"Me", {u"Meier", u"Meyer"}},
      {u"B", u"N", {u"Meier", u"Meyer"}},
      {u"S", u"", {u"Schulz", u"Zander"}},
      {u"", u"Abelt", {u"Abel", u"Abelt"}},
      {u"X", u"Y", {}},
      {u"Meyer     ", u"Meyer     ", {u"Meyer"}},
  };
  for (const auto& c : cases) {
    // The scope is switched off before the texts are set, because texts stored while it is on are
    // not applied until it is switched on again.
    table_->SetScoped(false);
    table_->SetScopeStart(c.lo);
    table_->SetScopeEnd(c.hi);
    table_->SetScoped(true);
    EXPECT_EQ(Names(*table_), c.names) << StringToUtf8(c.lo) << ".." << StringToUtf8(c.hi);
    if (c.names.empty()) {
      // An empty scope leaves the table at Bof and Eof together.
      EXPECT_TRUE(table_->Bof() && table_->Eof());
    }
  }
}

TEST_F(TableTest, AScopeStaysOnAndCountsUnderTheCountingOptions) {
  table_->SetIndexName(u"NAME");
  table_->SetScopeStart(u"M");
  table_->SetScopeEnd(u"M");
  table_->SetScoped(true);
  EXPECT_EQ(Names(*table_), (Names_{u"Meier", u"Meyer"}));
  table_->Last();
  EXPECT_EQ(Name(*table_), u"Meyer");
  EXPECT_EQ(Names(*table_), (Names_{u"Meier", u"Meyer"}));  // still on after the walks
  // RecordCount ignores the scope unless AdsScopeOptions asks for it, and it ignores the filter
  // unless AdsFilterOptions asks for it.
  EXPECT_EQ(table_->RecordCount(), 6);  // ignored by default
  table_->AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
  EXPECT_EQ(table_->RecordCount(), 2);
  // Within "M" only Meier (150.5) passes BETRAG > 100, while Meyer (75) does not. The count
  // therefore drops to 1 only once filters are respected too.
  table_->SetFilter(u"BETRAG > 100");
  table_->SetFiltered(true);
  EXPECT_EQ(table_->RecordCount(), 2);
  table_->AdsTableOptions.AdsFilterOptions = RESPECT_WHEN_COUNTING;
  EXPECT_EQ(table_->RecordCount(), 1);
}

TEST_F(TableTest, ChangingTheIndexSwitchesTheScopeOff) {
  table_->SetIndexName(u"NAME");
  table_->SetScopeStart(u"Z");
  table_->SetScopeEnd(u"Z");
  table_->SetScoped(true);
  // Setting a tag, even the one already active, switches the scope off but keeps its texts.
  table_->SetIndexName(u"NAME");
  EXPECT_FALSE(table_->Scoped());
  EXPECT_EQ(table_->ScopeStart(), u"Z");  // the texts stay stored
  EXPECT_EQ(Names(*table_).size(), 6u);
}

TEST_F(TableTest, ScopeMisuseRaises5121WithTheDriversMessages) {
  try {
    // No tag is active yet, so switching the scope on raises 5121 and the scope stays off.
    table_->SetScoped(true);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode, 5121u);
    EXPECT_EQ(e.Message(), u"Cannot activate scope when there is no active index.");
  }
  EXPECT_FALSE(table_->Scoped());
  // A 4083-character start text is stored without error. The 4084-character end text raises, and
  // the end text stays empty after the failure.
  EXPECT_NO_THROW(table_->SetScopeStart(String(4083, u'A')));
  try {
    table_->SetScopeEnd(String(4084, u'A'));
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode, 5121u);
    EXPECT_EQ(e.Message(), u"Scope text length exceeded 4082");
  }
  EXPECT_EQ(table_->ScopeEnd(), u"");
}

TEST_F(TableTest, HardAndSoftSeeksFindByPartialKeys) {
  table_->SetIndexName(u"NAME");
  struct Case {
    const char16_t* key;
    TAdsSeekType type;
    bool found;
    int64_t recno;  // 0: past the end
  } cases[] = {
      {u"Meyer", stHARD, true, 4},  {u"Mey", stHARD, true, 4},   {u"Abe", stHARD, true, 2},
      {u"Abelt", stHARD, true, 5},  {u"Mx", stHARD, false, 0},   {u"Mx", stSOFT, false, 3},
      {u"Zz", stSOFT, false, 0},    {u"A", stSOFT, true, 2},     {u"Meyer      toolong", stHARD, true, 4},
  };
  for (const auto& c : cases) {
    // Each seek starts from First, so a failed seek that left Eof does not affect the next case.
    table_->First();
    // A hard seek lands on the first key the text is a prefix of ("Abe" gives Abel, 2) and goes
    // past the end on a miss. A soft seek lands on the next greater key, so "Mx" gives Schulz (3).
    // A text longer than NAME's width of ten counts only its first ten characters, so "Meyer
    // toolong" finds Meyer.
    EXPECT_EQ(table_->AdsSeek(c.key, c.type), c.found) << StringToUtf8(c.key);
    EXPECT_EQ(table_->RecNo(), c.recno) << StringToUtf8(c.key);
    if (c.recno == 0) {
      EXPECT_TRUE(table_->Eof());
    }
  }
  table_->SetIndexName(u"KONTODAT");
  // A partial key finds the first entry of account 200 in date order.
  EXPECT_TRUE(table_->AdsSeek(u"200", stHARD));
  EXPECT_EQ(table_->RecNo(), 4);  // the earlier date of account 200
  // The full key pads the account to five characters before the DTOS date text.
  EXPECT_TRUE(table_->AdsSeek(u"200  20240105", stHARD));
  EXPECT_EQ(table_->RecNo(), 1);
  table_->SetIndexName(u"");
  // A seek without an active tag raises.
  EXPECT_THROW(table_->AdsSeek(u"x", stHARD), EADSDatabaseError);
}

TEST_F(TableTest, DescendingTagsAndReversedDirection) {
  table_->AdsCreateIndex(u"", u"BETRAGAB", u"BETRAG", u"", u"", optDESCENDING);
  table_->SetIndexName(u"BETRAGAB");
  // Amounts order by value, an empty one as 0: 999.99, 150.5, 75, 20, empty, -5.
  EXPECT_EQ(WalkAll(*table_), (Recs{3, 1, 4, 2, 5, 6}));
  // The seek text of a numeric tag may carry leading blanks before the number.
  EXPECT_TRUE(table_->AdsSeek(String(8, u' ') + u"20", stHARD));
  EXPECT_EQ(table_->RecNo(), 2);
  table_->SetIndexName(u"NAME");
  // Direction 1 reverses NAME order to Zander, Schulz, Meyer, Meier, Abelt, Abel, and Refresh
  // shows it.
  ASSERT_EQ(AdsSetIndexDirection(table_->ActiveHandle(), 1), 0u);
  table_->Refresh();
  EXPECT_EQ(WalkAll(*table_), (Recs{6, 3, 4, 1, 5, 2}));
  // A second call with 1 does not toggle the order back.
  ASSERT_EQ(AdsSetIndexDirection(table_->ActiveHandle(), 1), 0u);  // 1 again: still reversed
  EXPECT_EQ(WalkAll(*table_), (Recs{6, 3, 4, 1, 5, 2}));
  // With a tag active the active handle differs from the table handle, and with no tag it equals
  // it.
  EXPECT_EQ(table_->ActiveHandle() == table_->Handle(), false);
  table_->SetIndexName(u"");
  EXPECT_EQ(table_->ActiveHandle(), table_->Handle());
  // An unknown handle gives a nonzero result.
  EXPECT_NE(AdsSetIndexDirection(12345, 1), 0u);
}

TEST_F(TableTest, FiltersAgreeWithEvaluationOnEveryRecord) {
  const char16_t* filters[] = {
      u"BETRAG > 50",
      u"NAME = \"Me\"",
      u"NAME == \"Meier\"",
      u"KONTO = \"200\" .AND. AKTIV",
      u".NOT. AKTIV .OR. BETRAG < 0",
      u"EMPTY(DATUM)",
      u"YEAR(DATUM) = 2024 .AND. MONTH(DATUM) > 1",
      u"DTOS(DATUM) >= \"20240101\"",
      u"\"el\" $ NAME",
      u"UPPER(NAME) = \"ABEL\"",
      u"LEN(TRIM(NAME)) > 5",
      u"SUBSTR(NAME, 2, 2) = \"be\"",
      u"IIF(AKTIV, BETRAG, 0) > 100",
      u"RECNO() > 3",
      u"STR(NR, 3) = \"  4\"",
  };
  // For every filter, the set of records that AdsEvalLogicalExpr accepts on an unfiltered walk
  // must equal the set walked with that filter on.
  for (const char16_t* f : filters) {
    std::set<int64_t> by_evaluation;
    // The previous filter is switched off so the evaluation pass visits all six records.
    table_->SetFiltered(false);
    for (table_->First(); !table_->Eof(); table_->Next())
      if (table_->AdsEvalLogicalExpr(f)) by_evaluation.insert(table_->RecNo());
    table_->SetFilter(f);
    table_->SetFiltered(true);
    Recs walked = WalkAll(*table_);
    EXPECT_EQ(std::set<int64_t>(walked.begin(), walked.end()), by_evaluation) << StringToUtf8(f);
  }
}

TEST_F(TableTest, ABadFilterRaisesAndLeavesTheFilterOff) {
  table_->SetFilter(u"BETRAG >");
  try {
    // The syntax error is raised when the filter is switched on, not when its text is set.
    table_->SetFiltered(true);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode, qb::engine::kErrExprSyntax);
  }
  EXPECT_FALSE(table_->Filtered());
  EXPECT_EQ(WalkAll(*table_).size(), 6u);
}

TEST_F(TableTest, LocateSearchesFromTheRecordInViewInEitherDirection) {
  table_->SetIndexName(u"NAME");
  table_->First();
  // Under NAME from Abel, the first record of account 200 forward is Meier.
  EXPECT_TRUE(table_->AdsLocate(u"KONTO = \"200\"", true));
  EXPECT_EQ(Name(*table_), u"Meier");
  // Locate tests the record in view first, so a second call stays on Meier.
  EXPECT_TRUE(table_->AdsLocate(u"KONTO = \"200\"", true));  // the record in view satisfies it
  EXPECT_EQ(Name(*table_), u"Meier");
  table_->Last();
  // Going backward from Zander, the last record of account 100 in NAME order is Abelt.
  EXPECT_TRUE(table_->AdsLocate(u"KONTO = \"100\"", false));
  EXPECT_EQ(Name(*table_), u"Abelt");
  // A failed locate leaves the record in view, whose record number is 5 (Abelt).
  EXPECT_FALSE(table_->AdsLocate(u"KONTO = \"999\"", true));
  EXPECT_EQ(Name(*table_), u"Abelt");
  EXPECT_EQ(table_->AdsGetRecordNum(RESPECT_WHEN_COUNTING), 5);
}

TEST_F(TableTest, IndexExpressionsAndConditionsOfTheActiveTag) {
  // The FOR condition AKTIV admits only records 1, 3 and 6, listed under UPPER(NAME) as Meier,
  // Schulz, Zander.
  table_->AdsCreateIndex(u"", u"AKTIVE", u"UPPER(NAME)", u"AKTIV", u"", 0);
  ASSERT_EQ(table_->IndexDefs().size(), 3u);
  table_->SetIndexName(u"AKTIVE");
  EXPECT_EQ(table_->AdsGetIndexExpr(), u"UPPER(NAME)");
  EXPECT_EQ(table_->AdsGetIndexCondition(), u"AKTIV");
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 3, 6}));  // the FOR condition admits the active ones
  // Once all indexes are closed no tag is active, and asking for the key expression raises.
  table_->AdsCloseAllIndexes();
  EXPECT_EQ(table_->IndexName(), u"");
  EXPECT_THROW(table_->AdsGetIndexExpr(), EADSDatabaseError);
}

TEST_F(TableTest, TemporaryTablesTakeIndexTagsOfTheirOwn) {
  conn_.Execute(u"CREATE TABLE #OP2REP (SBELEGNR Char(8), BETRAG Double)");
  // The temporary table's name matches in any letter case.
  conn_.Execute(u"INSERT INTO #op2rep VALUES ('B2', 1), ('A9', 2), ('B1', 3)");
  conn_.Execute(u"CREATE INDEX SBELEGNR ON #OP2REP (SBELEGNR)");
  auto t = Open(u"#op2rep");
  ASSERT_EQ(t->IndexDefs().size(), 1u);
  t->SetIndexName(u"SBELEGNR");
  // The keys A9 (2), B1 (3), B2 (1) give the order 2, 3, 1.
  EXPECT_EQ(WalkAll(*t), (Recs{2, 3, 1}));
  EXPECT_TRUE(t->AdsSeek(u"B1", stHARD));
  EXPECT_EQ(t->RecNo(), 3);
  // The application's tables of the same connection are untouched, and another connection
  // sees neither the table nor its tag.
  EXPECT_EQ(table_->IndexDefs().size(), 2u);
  TAdsConnection other;
  other.OpenDatabase(dir_.File("t.db"));
  // A second connection's catalog does not hold the temporary table.
  EXPECT_FALSE(other.Engine().catalog().Find("#OP2REP"));
}

TEST_F(TableTest, ScopeTextsTakeEffectOnlyWhenTheScopeIsSwitchedOn) {
  table_->SetIndexName(u"NAME");
  table_->SetScopeStart(u"M");
  table_->SetScopeEnd(u"M");
  table_->SetScoped(true);
  // The start text is now "A", but the scope keeps applying "M" until it is switched off and on
  // again.
  table_->SetScopeStart(u"A");  // stored while the scope is on: the applied scope stays
  EXPECT_EQ(Names(*table_), (Names_{u"Meier", u"Meyer"}));
  table_->SetScoped(false);
  table_->SetScoped(true);
  EXPECT_EQ(Names(*table_), (Names_{u"Abel", u"Abelt", u"Meier", u"Meyer"}));
}

TEST_F(TableTest, SqlIndexTagsTakeKeyExpressionsOnOrdinaryAndTemporaryTables) {
  conn_.Execute(u"CREATE TABLE OPBUCH (OPID Char(10), LFD Integer)");
  // Record numbers 1..6; record 5 repeats the key of record 1.
  conn_.Execute(u"INSERT INTO OPBUCH VALUES ('A', 2), ('B', 1), ('A', 1), ('A', 10), ('A', 2), ('AB', 1)");
  // An SQL key expression takes STR(LFD,3), which pads the number to three characters after the
  // ten-character OPID.
  conn_.Execute(u"CREATE INDEX SOPIDJ ON OPBUCH (OPID+STR(LFD,3))");
  // Lower case and blanks inside the statement are accepted. The '4' literal becomes part of the
  // key.
  conn_.Execute(u"create index SOPID on opbuch ( '4' + OPID+STR( LFD , 3 ) )");
  auto t = Open(u"OPBUCH");
  ASSERT_EQ(t->IndexDefs().size(), 2u);
  t->SetIndexName(u"SOPIDJ");
  EXPECT_EQ(t->AdsGetIndexExpr(), u"OPID+STR(LFD,3)");
  // Keys "A           1" < "A           2" (twice, insertion order) < "A          10" < "AB ..." < "B ...".
  EXPECT_EQ(WalkAll(*t), (Recs{3, 1, 5, 4, 6, 2}));
  // The 13-character scope of one item's bookings leaves out the longer item number "AB".
  const String a = u"A         ";
  t->SetScopeStart(a + u"   ");
  t->SetScopeEnd(a + u"999");
  t->SetScoped(true);
  EXPECT_EQ(WalkAll(*t), (Recs{3, 1, 5, 4}));
  t->SetScoped(false);
  t->SetIndexName(u"SOPID");
  EXPECT_TRUE(t->AdsSeek(u"4A           2", stHARD));
  EXPECT_EQ(t->RecNo(), 1);
  // Without the leading '4' no SOPID key matches.
  EXPECT_FALSE(t->AdsSeek(u"A           2", stHARD));

  conn_.Execute(u"CREATE TABLE #OP2REP (OPBELEGNR Char(20), NUMMER Char(5), BETRAG Double)");
  conn_.Execute(u"INSERT INTO #op2rep VALUES ('R2', '10', 1), ('R1', '20', 2), ('R1', '10', 3), ('R1', '10', 4)");
  conn_.Execute(u"CREATE INDEX SBELEGNR ON #OP2REP (OPBELEGNR+NUMMER)");
  // DESC in the column list makes a descending tag, so amounts 4, 3, 2, 1 walk in that order.
  conn_.Execute(u"CREATE INDEX SBETRAG ON #OP2REP (STR(BETRAG,5,1) DESC)");
  auto r = Open(u"#OP2REP");
  r->SetIndexName(u"SBELEGNR");
  EXPECT_EQ(WalkAll(*r), (Recs{3, 4, 2, 1}));
  // The key is OPBELEGNR's 20 characters plus NUMMER's five, which scopes R1/10 to records 3 and
  // 4.
  const String key = u"R1                  10   ";
  ASSERT_EQ(key.size(), 25u);
  r->SetScopeStart(key);
  r->SetScopeEnd(key);
  r->SetScoped(true);
  EXPECT_EQ(WalkAll(*r), (Recs{3, 4}));
  r->SetScoped(false);
  r->SetIndexName(u"SBETRAG");
  EXPECT_EQ(WalkAll(*r), (Recs{4, 3, 2, 1}));
}

TEST_F(TableTest, BadIndexKeyExpressionsAreErrorsNamingTheExpression) {
  conn_.Execute(u"CREATE TABLE #OP2REP (OPBELEGNR Char(20), NUMMER Char(5), BETRAG Double)");
  const char16_t* bad[] = {
      u"OPBELEGNR+NOSUCH",       // unknown field
      u"OPBELEGNR+BETRAG",       // character plus number
      u"OPBELEGNR+",             // syntax
      u"OPBELEGNR, NUMMER+",     // a list that is no column list
      u"UPPER(OPBELEGNR",        // unbalanced inside
  };
  for (const char16_t* expr : bad) {
    SCOPED_TRACE(StringToUtf8(expr));
    try {
      // Each bad expression must raise, and the message must contain the expression's text (except
      // in the unbalanced case).
      conn_.Execute(String(u"CREATE INDEX BAD ON #OP2REP (") + expr + u")");
      ADD_FAILURE() << "no error";
    } catch (const EADSDatabaseError& e) {
      String want = String(expr);
      // The unbalanced one fails before its text is known as a key expression.
      if (String(expr) != u"UPPER(OPBELEGNR") {
        EXPECT_NE(e.Message().find(want), String::npos) << StringToUtf8(e.Message());
      }
    }
  }
  // Nothing half made: the table has no tag and the good statement still works after the failures.
  auto r = Open(u"#OP2REP");
  // Tag creation fails completely, so no partial tag remains.
  EXPECT_TRUE(r->IndexDefs().empty());
  conn_.Execute(u"CREATE INDEX SBELEGNR ON #OP2REP (OPBELEGNR+NUMMER)");
  EXPECT_EQ(Open(u"#OP2REP")->IndexDefs().size(), 1u);
  // An unknown column in a plain column list keeps its own message.
  EXPECT_THROW(conn_.Execute(u"CREATE INDEX X ON #OP2REP (NOSUCH)"), EADSDatabaseError);
}

TEST_F(TableTest, NumericKeysOrderAndSeekByValue) {
  // Amounts of records 1..9: 150.5, 20, 999.99, 75, empty, -5, then -100, 2.5, 3.
  for (const char16_t* r : {u"('Minus', '500', NULL, -100, 'F', NULL, NULL, 7)", u"('Klein', '500', NULL, 2.5, 'F', NULL, NULL, 8)",
                            u"('Drei', '500', NULL, 3, 'F', NULL, NULL, 9)"})
    conn_.Execute(String(u"INSERT INTO KUNDEN VALUES ") + r);
  // BETRAG is numeric, so the tag orders by value, with the empty amount as 0.
  conn_.Execute(u"CREATE INDEX BETRAG ON KUNDEN (BETRAG)");
  table_->AdsCreateIndex(u"", u"HALB", u"BETRAG / 2", u"", u"", 0);
  table_->AdsCreateIndex(u"", u"KONR", u"KONTO + STR(NR, 3)", u"", u"", optDESCENDING);
  table_->Refresh();
  table_->SetIndexName(u"BETRAG");
  const Recs by_value{7, 6, 5, 8, 9, 2, 4, 1, 3};  // -100, -5, empty (0), 2.5, 3, 20, 75, 150.5, 999.99
  EXPECT_EQ(WalkAll(*table_), by_value);
  table_->SetIndexName(u"HALB");  // an expression of a number keys by value as well
  EXPECT_EQ(WalkAll(*table_), by_value);
  Recs backward;
  for (table_->Last(); !table_->Bof(); table_->Prior()) backward.push_back(table_->RecNo());
  EXPECT_EQ(backward, Recs(by_value.rbegin(), by_value.rend()));

  table_->SetIndexName(u"BETRAG");
  struct Seek {
    const char16_t* text;
    TAdsSeekType type;
    // A numeric hard seek matches by value, not by prefix. "15" misses 150.5, " 150.50" finds it,
    // and "0" finds the empty amount (5). A miss leaves the table past the end. A soft seek lands
    // on the next greater value: "2.4" gives 2.5 (8) and "-6" gives -5 (6).
    bool found;
    int64_t recno;  // 0: past the end
  } seeks[] = {
      {u"2.5", stHARD, true, 8},   {u"3", stHARD, true, 9},       {u" 150.50", stHARD, true, 1},
      {u"-100", stHARD, true, 7},  {u"2.4", stHARD, false, 0},    {u"2.4", stSOFT, false, 8},
      {u"-6", stSOFT, false, 6},   {u"0", stHARD, true, 5},       {u"1000", stSOFT, false, 0},
      {u"15", stHARD, false, 0},   {u"999.99", stHARD, true, 3},
  };
  for (const auto& s : seeks) {
    SCOPED_TRACE(StringToUtf8(s.text));
    EXPECT_EQ(table_->AdsSeek(s.text, s.type), s.found);
    EXPECT_EQ(table_->RecNo(), s.recno);
  }
  // The bounds compare by value, so -5..75 takes 6, 5, 8, 9, 2, 4.
  table_->SetScopeStart(u"-5");
  table_->SetScopeEnd(u"75");
  table_->SetScoped(true);
  EXPECT_EQ(WalkAll(*table_), (Recs{6, 5, 8, 9, 2, 4}));

  // STR inside a character key stays text: accounts descending, then the number's text.
  table_->SetIndexName(u"KONR");
  // Descending KONR puts account 500 first with NR 9, 8, 7. Then come 400, 300, account 200 as NR
  // 4 before 1, and account 100 as 5 before 2.
  EXPECT_EQ(WalkAll(*table_), (Recs{9, 8, 7, 6, 3, 4, 1, 5, 2}));
}

// Numeric keys are numbers in the index and walk, seek and scope by their exact values: values
// whose shortest texts agree (0.1 + 0.2 and 0.3), the smallest and largest magnitudes, whole
// numbers beyond 2^53, an empty value and a text (both 0), each many times over, so that walks
// cross from key to key inside and between batches read ahead.
TEST_F(TableTest, NumericKeysKeepTheirExactValuesThroughWalksSeeksAndScopes) {
  const char* values[] = {"0.1 + 0.2", "0.3",   "1e-300", "-1e-300", "0",    "NULL",   "'abc'",
                          "9007199254740993", "9007199254740992.0", "1e300", "-1e300", "-0.25"};
  // Rows are written directly through SQLite, bypassing the table object.
  sqlite3* db = conn_.Engine().db();
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE NUMS (N NUMERIC(20,4), D DOUBLE)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Each of the twelve values goes in 40 times, giving 480 rows.
  const int kCopies = 40;
  for (int copy = 0; copy < kCopies; ++copy)
    for (const char* v : values)
      ASSERT_EQ(sqlite3_exec(db, (std::string("INSERT INTO NUMS VALUES (") + v + ", " + v + ")").c_str(), nullptr,
                             nullptr, nullptr),
                SQLITE_OK);
  // The model: record numbers by value, then by number; the value as the table reads it.
  std::vector<std::pair<double, int64_t>> model;
  {
    sqlite3_stmt* st = nullptr;
    // Cast to REAL, both NULL and 'abc' read as 0.0, the same as the literal 0. Sorting the pairs
    // orders equal values by record number.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rowid, ifnull(CAST(N AS REAL), 0.0) FROM NUMS", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) model.emplace_back(sqlite3_column_double(st, 1), sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  std::sort(model.begin(), model.end());
  Recs ascending;
  for (const auto& m : model) ascending.push_back(m.second);
  auto t = Open(u"NUMS");
  t->AdsCreateIndex(u"", u"N", u"N", u"", u"", 0);
  t->AdsCreateIndex(u"", u"ND", u"D * 1", u"", u"", optDESCENDING);
  for (const char16_t* tag : {u"N", u"ND"}) {
    SCOPED_TRACE(StringToUtf8(tag));
    t->SetIndexName(tag);
    const bool down = tag == String(u"ND");
    // The descending tag must give the exact reverse, ties included, so equal values come by
    // falling record number.
    const Recs forward = down ? Recs(ascending.rbegin(), ascending.rend()) : ascending;
    EXPECT_EQ(WalkAll(*t), forward);
    Recs backward;
    for (t->Last(); !t->Bof(); t->Prior()) backward.push_back(t->RecNo());
    EXPECT_EQ(backward, Recs(forward.rbegin(), forward.rend()));
  }
  t->SetIndexName(u"N");
  // Each value seeks to its first record and scopes exactly its records (but those VAL cannot
  // read back from a text: it takes no exponent).
  for (size_t i = 0; i < model.size(); i += kCopies) {
    const double value = model[i].first;
    char text[64];
    // "%.17g" gives enough digits to tell apart values whose shortest texts agree, such as 0.1 +
    // 0.2 and 0.3.
    std::snprintf(text, sizeof text, "%.17g", value);
    if (std::strchr(text, 'e')) continue;
    SCOPED_TRACE(text);
    Recs same;
    for (const auto& m : model)
      if (m.first == value) same.push_back(m.second);
    EXPECT_TRUE(t->AdsSeek(Utf8ToString(text), stHARD));
    // Ties are sorted by record number, so the hard seek must land on the group's smallest record
    // number.
    EXPECT_EQ(t->RecNo(), same.front());
    t->SetScopeStart(Utf8ToString(text));
    t->SetScopeEnd(Utf8ToString(text));
    t->SetScoped(true);
    EXPECT_EQ(WalkAll(*t), same);
    t->SetScoped(false);
  }
}
