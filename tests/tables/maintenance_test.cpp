// Record and index maintenance of the record table.
#include <sqlite3.h>

#include <functional>

#include "platform/rtl/exceptions.h"
#include "tests/tables/orv_fixture.h"

namespace {
// ART in name order: Abel 2, Abelt 5, Meier 1, Meyer 4, Schulz 3; accounts 100: 2, 5; 200: 1, 4; 300: 3.

class OrvCopyTest : public OrvTableTest {
 protected:
  // Runs the ART setup first, then adds the three target tables, which stay in the same database
  // for each test.
  void SetUp() override {
    OrvTableTest::SetUp();
    // Shares NAME, NR, DATUM and BETRAG (as text) with ART; NOTIZ is a memo and is not copied.
    // In ZAHL, NAME is a number: copying a name into it fails after NR was set.
    Run({u"CREATE TABLE ZIEL (EXTRA Char(5), NAME Char(10), NR Integer, BETRAG Char(8), NOTIZ Memo, DATUM Date)",
         u"INSERT INTO ZIEL VALUES ('keep', 'Alt', 9, 'x', 'memo alt', '24.12.2020')",
         u"CREATE TABLE LEER (NAME Char(10), NR Integer)", u"CREATE TABLE ZAHL (NR Integer, NAME Integer)",
         u"INSERT INTO ZAHL VALUES (7, 8)"});
  }
  // Trimmed text of each ZIEL column, compared member by member through the defaulted ==.
  struct Row {
    String extra, name, nr, betrag, notiz, datum;
    bool operator==(const Row&) const = default;
  };
  // Reads the current record through the tolerant GetTrimString, so every column comes back as
  // text.
  static Row Read(TAdsOrvTable& t) {
    return {t.GetTrimString(u"EXTRA"),  t.GetTrimString(u"NAME"),  t.GetTrimString(u"NR"),
            t.GetTrimString(u"BETRAG"), t.GetTrimString(u"NOTIZ"), t.GetTrimString(u"DATUM")};
  }
  // Opens a separate table on ZIEL, so the result shows what is stored rather than the pending
  // values of the table under test. ZIEL holds a single row.
  Row Stored() {
    auto t = Open(u"ZIEL");
    return Read(*t);
  }
};

// Runs SQL directly on the SQLite database behind the connection. ASSERT_EQ in this void helper
// returns only from Exec.
void Exec(TAdsConnection& conn, const char* sql) {
  ASSERT_EQ(sqlite3_exec(conn.Engine().db(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

}  // namespace

// Without continuation (third argument WordFalse) the search starts on the first record of the
// active order, whatever Go(4) chose. Backwards from that first record only the first record
// itself can match. For example, in natural order record 1 has account 200 but nothing precedes it
// for 100, so the answer is -1. In NAME order Abel (2) comes first with 100.
TEST_F(OrvTableTest, ApolloLocateFirstSearchStartsOnTheFirstRecordOfTheOrder) {
  struct Case {
    const char16_t* index;
    const char16_t* expression;
    WordBool backwards;
    int32_t found;
  } cases[] = {
      {u"", u"KONTO = '200'", WordFalse, 1},     {u"", u"KONTO = '100'", WordFalse, 2},
      {u"NAME", u"KONTO = '200'", WordFalse, 1}, {u"NAME", u"KONTO = '300'", WordFalse, 3},
      {u"", u"KONTO = '999'", WordFalse, -1},
      {u"", u"KONTO = '200'", WordTrue, 1},      {u"", u"KONTO = '100'", WordTrue, -1},  // nothing before the first
      {u"NAME", u"KONTO = '100'", WordTrue, 2},  {u"NAME", u"KONTO = '200'", WordTrue, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.index) + " " + StringToUtf8(c.expression) + (c.backwards ? " back" : ""));
    table_->SetIndexName(c.index);
    table_->Go(4);
    EXPECT_EQ(table_->ApolloLocate(c.expression, c.backwards, WordFalse), c.found);
    // The position is checked only on a hit. A -1 case leaves RecNo unchecked.
    if (c.found > 0) {
      EXPECT_EQ(table_->RecNo(), c.found);
    }
  }
}

// Continued backward search picks, among matches in the active order, the first whose record
// number is not below the start, and otherwise the last match. For example, natural order from 5
// for account 200: matches 1 and 4, none at 5 or above, so 4. When nothing matches, the table
// lands on the first record of the order (1 natural, 2 by name). Afterwards the expression stays
// in Filter, but filtering is off and all 5 records count.
TEST_F(OrvTableTest, ApolloLocateContinuedStopsAtTheFirstMatchNotBeforeTheStart) {
  struct Case {
    const char16_t* index;
    int32_t start;
    const char16_t* expression;
    int32_t found;
    int64_t recno_after;
  } cases[] = {
      {u"", 4, u"KONTO = '200'", 4, 4},      // the current record satisfies it
      {u"", 4, u"KONTO = '100'", 5, 5},
      {u"", 5, u"KONTO = '200'", 4, 4},      // only earlier ones: the last of them
      {u"", 3, u"KONTO = '999'", -1, 1},     // none: on the first record
      {u"NAME", 1, u"KONTO = '100'", 2, 2},  // Abel comes first by name and is not below 1
      {u"NAME", 4, u"KONTO = '200'", 4, 4},
      {u"NAME", 3, u"KONTO = '999'", -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.index) + " " + std::to_string(c.start) + " " + StringToUtf8(c.expression));
    table_->SetIndexName(c.index);
    table_->Go(c.start);
    EXPECT_EQ(table_->ApolloLocate(c.expression, WordTrue, WordTrue), c.found);
    EXPECT_EQ(table_->RecNo(), c.recno_after);
    EXPECT_EQ(table_->Filter(), c.expression);
    EXPECT_FALSE(table_->Filtered());
    EXPECT_EQ(table_->RecCount(), 5);
  }
}

// A filter on account 100 is active while the search runs on record 5. The locate replaces the
// filter, answers record 1 and leaves filtering off.
TEST_F(OrvTableTest, ApolloLocateContinuedReplacesAnActiveFilterAndSwitchesItOffOnFailure) {
  table_->SetFilter(u"KONTO = '100'");
  table_->SetFiltered(true);
  table_->Go(5);
  EXPECT_EQ(table_->ApolloLocate(u"NR > 0", WordFalse, WordTrue), 1);  // starts over on the first record
  EXPECT_FALSE(table_->Filtered());

  table_->SetFilter(u"KONTO = '100'");
  table_->SetFiltered(true);
  // A malformed expression raises, yet the earlier filter is still switched off and all 5 records
  // count again.
  EXPECT_THROW(table_->ApolloLocate(u"KONTO = ", WordFalse, WordTrue), EADSDatabaseError);
  EXPECT_FALSE(table_->Filtered());
  EXPECT_EQ(table_->RecCount(), 5);
}

// On the same malformed expression, EvalString answers empty where EvalLogical raises. It also
// answers empty on a closed table.
TEST_F(OrvTableTest, EvalStringSwallowsWhatEvalLogicalRaises) {
  table_->Go(1);
  EXPECT_EQ(table_->EvalLogical(u"NR = 1"), BoolTrue);
  EXPECT_EQ(table_->EvalString(u"TRIM(NAME)"), u"Meier");
  table_->Go(2);
  EXPECT_EQ(table_->EvalLogical(u"NR = 1"), BoolFalse);
  EXPECT_EQ(table_->EvalString(u"NAME +"), u"");
  EXPECT_THROW(table_->EvalLogical(u"NAME +"), EADSDatabaseError);
  table_->Close();
  EXPECT_EQ(table_->EvalString(u"TRIM(NAME)"), u"");
}

// Only the ZIEL columns sharing a name with ART receive values. EXTRA keeps 'keep', the memo NOTIZ
// keeps 'memo alt', and the double 150.5 lands as text in the Char BETRAG. The cases run in
// sequence on the one ZIEL row.
TEST_F(OrvCopyTest, CopyRecordCopiesTheSharedFieldsOfCopiedTypes) {
  auto target = Open(u"ZIEL");
  struct Case {
    int32_t source;
    Row row;
  } cases[] = {
      {1, {u"keep", u"Meier", u"1", u"150.5", u"memo alt", u"05.01.2024"}},
      {5, {u"keep", u"Abelt", u"5", u"", u"memo alt", u""}},  // nulls clear the fields
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    table_->Go(c.source);
    EXPECT_EQ(target->CopyRecord(*table_), BoolTrue);
    // Back in browse state, the copy has been posted, as Stored confirms from a separate table.
    EXPECT_EQ(target->State(), dsBrowse);
    EXPECT_EQ(Stored(), c.row);
  }
}

// LEER holds no row, so CopyRecord appends one from record 4. The copied name is padded to NAME's
// width of 10.
TEST_F(OrvCopyTest, CopyRecordIntoAnEmptyTableAddsARecord) {
  auto target = Open(u"LEER");
  table_->Go(4);
  EXPECT_EQ(target->CopyRecord(*table_), BoolTrue);
  EXPECT_EQ(target->RecCount(), 1);
  EXPECT_EQ(target->GetString(u"NAME"), u"Meyer     ");
  EXPECT_EQ(target->GetInteger(u"NR"), 42);
}

// When the caller has started Edit, CopyRecord neither posts nor leaves the edit. The table shows
// Meier while the stored row still reads Alt until Commit.
TEST_F(OrvCopyTest, CopyRecordInTheCallersEditLeavesTheValuesPending) {
  auto target = Open(u"ZIEL");
  table_->Go(1);
  target->Edit();
  EXPECT_EQ(target->CopyRecord(*table_), BoolTrue);
  EXPECT_EQ(target->State(), dsEdit);
  EXPECT_EQ(target->GetTrimString(u"NAME"), u"Meier");
  EXPECT_EQ(Stored().name, u"Alt");
  target->Commit();
  EXPECT_EQ(Stored().name, u"Meier");
}

// ZAHL's NAME is an Integer column. NR is set to 1 first, then NAME fails, and NR is restored to 7
// both in the table and in a freshly opened one.
TEST_F(OrvCopyTest, AFailedCopyAnswersFalseAndKeepsTheRecord) {
  auto target = Open(u"ZAHL");
  table_->Go(1);
  EXPECT_EQ(target->CopyRecord(*table_), BoolFalse);  // 'Meier' is no number
  EXPECT_EQ(target->State(), dsBrowse);
  EXPECT_EQ(target->GetInteger(u"NR"), 7);  // NR was set before NAME failed, and rolled back
  EXPECT_EQ(Open(u"ZAHL")->GetInteger(u"NR"), 7);

  // In the caller's edit the failed copy leaves NR at its copied 1 and the state in dsEdit. Cancel
  // discards it.
  target->Edit();  // in the caller's edit, what was copied stays pending
  EXPECT_EQ(target->CopyRecord(*table_), BoolFalse);
  EXPECT_EQ(target->State(), dsEdit);
  EXPECT_EQ(target->GetInteger(u"NR"), 1);
  target->Cancel();
}

TEST_F(OrvCopyTest, ACopyThatCannotBePostedAnswersFalse) {
  // The trigger aborts every UPDATE of ZIEL, so the copy cannot be posted.
  Exec(conn_, "CREATE TRIGGER no_update BEFORE UPDATE ON ZIEL BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto target = Open(u"ZIEL");
  table_->Go(1);
  EXPECT_EQ(target->CopyRecord(*table_), BoolFalse);
  EXPECT_EQ(target->State(), dsBrowse);
  EXPECT_EQ(target->GetTrimString(u"NAME"), u"Alt");
}

// In natural order IndexFlip changes nothing. In NAME order it reverses the walk to Schulz, Meyer,
// Meier, Abelt, Abel and stays on record 1. A second flip keeps the descending order, and a flip
// on a closed table does not raise.
TEST_F(OrvTableTest, IndexFlipReversesTheActiveIndexOnly) {
  table_->IndexFlip();  // natural order: nothing
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 3, 4, 5}));
  table_->SetIndexName(u"NAME");
  table_->Go(1);
  table_->IndexFlip();
  EXPECT_EQ(table_->RecNo(), 1);
  EXPECT_EQ(WalkAll(*table_), (Recs{3, 4, 1, 5, 2}));
  table_->IndexFlip();  // the same direction again, not back
  EXPECT_EQ(WalkAll(*table_), (Recs{3, 4, 1, 5, 2}));
  table_->Close();
  EXPECT_NO_THROW(table_->IndexFlip());
}

// The cases run in sequence on one table, so the third case still expects the name stored by the
// second. With nothing pending, Commit changes nothing. An edit is posted, and an appended record
// is posted as a sixth record.
TEST_F(OrvTableTest, CommitPostsOnlyAPendingChange) {
  struct Case {
    std::function<void()> start;
    int32_t count;
    const char16_t* first_name;  // stored name of record 1 afterwards
  } cases[] = {
      {[] {}, 5, u"Meier"},
      {[&] { table_->Edit(); table_->FieldByName(u"NAME").SetAsString(u"Geändert"); }, 5, u"Geändert"},
      {[&] { table_->AppendBlank(); table_->FieldByName(u"NAME").SetAsString(u"Neu"); }, 6, u"Geändert"},
  };
  for (const auto& c : cases) {
    table_->Go(1);
    c.start();
    table_->Commit();
    EXPECT_EQ(table_->State(), dsBrowse);
    EXPECT_EQ(table_->RecCount(), c.count);
    // Open() reads a separate table, whose first record in natural order is record 1.
    EXPECT_EQ(Open()->GetTrimString(u"NAME"), c.first_name);
  }
}

// Pack answers true and keeps all 5 records. AppendFrom, CreateNew, CreateField and CreateExec
// answer true, but FieldCount stays 10. Zap empties the table, and a freshly opened one also
// counts 0.
TEST_F(OrvTableTest, ZapPackAndTheInertOperations) {
  EXPECT_EQ(table_->Pack(), BoolTrue);
  EXPECT_EQ(table_->RecCount(), 5);
  EXPECT_EQ(table_->AppendFrom(u"a", 1, u"b"), BoolTrue);
  EXPECT_EQ(table_->CreateNew(u"x", 1, 2), BoolTrue);
  EXPECT_EQ(table_->CreateField(u"F", u"C", 10, 0), BoolTrue);
  EXPECT_EQ(table_->CreateExec(), BoolTrue);
  EXPECT_EQ(table_->KeyData(), u"");
  EXPECT_EQ(table_->IndexKeyField(), u"");
  EXPECT_EQ(table_->FieldCount(), 10);  // nothing was created
  EXPECT_EQ(table_->Zap(), BoolTrue);
  EXPECT_EQ(table_->RecCount(), 0);
  EXPECT_EQ(Open()->RecCount(), 0);
}

// The new tags follow the three existing ones: uname gets position 4. The walk over UPPER(NAME)
// comes out descending. K100's condition leaves only the account-100 records, in name order 2 then
// 5.
TEST_F(OrvTableTest, IndexTagCreatesAnIndexTheTableCanOrderBy) {
  EXPECT_EQ(table_->IndexTag(u"", u"uname", u"UPPER(NAME)", 99, BoolTrue, u""), 0);
  EXPECT_EQ(table_->IndexTag(u"", u"K100", u"NAME", 0, BoolFalse, u"KONTO = '100'"), 0);
  // TagArea finds the tag regardless of letter case.
  EXPECT_EQ(table_->TagArea(u"UNAME"), 4);
  table_->SetOrder(4);
  EXPECT_EQ(table_->IndexKey(), u"UPPER(NAME)");
  EXPECT_EQ(table_->IndexCondition(), u"");
  EXPECT_EQ(WalkAll(*table_), (Recs{3, 4, 1, 5, 2}));  // descending
  table_->SetOrder(table_->TagArea(u"k100"));
  EXPECT_EQ(table_->IndexCondition(), u"KONTO = '100'");
  EXPECT_EQ(WalkAll(*table_), (Recs{2, 5}));
  // An invalid key expression makes IndexTag raise.
  EXPECT_THROW(table_->IndexTag(u"", u"BAD", u"NAME +", 0, BoolFalse, u""), EADSDatabaseError);
  table_->SetOrder(0);
  // With order 0 there is no active index, so IndexKey raises.
  EXPECT_THROW(table_->IndexKey(), EADSDatabaseError);  // no active index
}

// After CloseIndexes there is no index name, the order is 0, and the walk follows record numbers.
TEST_F(OrvTableTest, CloseIndexesReturnsToNaturalOrder) {
  table_->SetIndexName(u"NAME");
  table_->CloseIndexes();
  EXPECT_EQ(table_->IndexName(), u"");
  EXPECT_EQ(table_->IndexOrd(), 0);
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 3, 4, 5}));
}

// Deleting record 3 leaves 4 records and removes it from the walk. On a pending AppendBlank,
// ApolloDelete discards the new record instead. After Zap there is no record to delete, and the
// call raises.
TEST_F(OrvTableTest, ApolloDeleteDeletesOrDiscards) {
  table_->Go(3);
  table_->ApolloDelete();
  EXPECT_EQ(table_->RecCount(), 4);
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 4, 5}));
  table_->AppendBlank();
  table_->ApolloDelete();  // the new record is discarded
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(table_->RecCount(), 4);
  table_->Zap();
  EXPECT_THROW(table_->ApolloDelete(), EDatabaseError);
}
