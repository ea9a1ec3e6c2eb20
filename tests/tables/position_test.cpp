// Position, counting, scope and index order of the record table.
#include <sqlite3.h>

#include <functional>

#include "platform/rtl/exceptions.h"
#include "tests/tables/orv_fixture.h"

namespace {

// Wraps an integer as the void pointer that SysProp takes for its data argument.
void* Data(intptr_t v) { return reinterpret_cast<void*>(v); }

// Makes every update of ART fail inside the engine, so that posting an edit raises.
void RefuseUpdates(TAdsConnection& conn) {
  // The trigger aborts every UPDATE of ART. ASSERT_EQ in this void helper returns only from the
  // helper.
  ASSERT_EQ(sqlite3_exec(conn.Engine().db(),
                         "CREATE TRIGGER no_update BEFORE UPDATE ON ART BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}

}  // namespace

// A table that was constructed but never opened. Filter and scope options count only what they
// admit, soft seek reads off through Softseek and through SysProp, and speed mode and OEM
// translation are off.
TEST_F(OrvTableTest, ANewTableCountsWithinFilterAndScopeAndSeeksExactly) {
  TAdsOrvTable t;
  EXPECT_FALSE(t.StoreActive);
  EXPECT_EQ(t.AdsTableOptions.AdsFilterOptions, RESPECT_WHEN_COUNTING);
  EXPECT_EQ(t.AdsTableOptions.AdsScopeOptions, RESPECT_SCOPES_WHEN_COUNTING);
  EXPECT_EQ(t.Softseek(), BoolFalse);
  EXPECT_EQ(t.SysProp(SDE_SP_GETSOFTSEEK, nullptr), 0);
  EXPECT_EQ(t.SpeedMode(), BoolFalse);
  EXPECT_EQ(t.OEMTranslate(), BoolFalse);
  EXPECT_EQ(t.AccessMethod(), AdsOrvTable::amLocal);
}

// Each case starts on record 2. Target 0, a negative target and the current record are not moves,
// so no event fires. 99 lies past the last record: Eof, RecNo 0, and one event of each kind.
TEST_F(OrvTableTest, GoMovesByRecordNumberAndFiresEventsOnlyForAMove) {
  struct Case {
    int32_t target;
    int64_t recno;
    bool eof;
    int events;  // BeforeScroll and AfterScroll each
  } cases[] = {
      {0, 2, false, 0},   {-5, 2, false, 0}, {2, 2, false, 0},
      {4, 4, false, 1},   {1, 1, false, 1},  {99, 0, true, 1},  // past the last record: Eof, nothing in view
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Positions the table before Watch resets the counters, so only Go's events are counted.
    table_->AdsGotoRecord(2);
    auto& ev = Watch(*table_);
    table_->Go(c.target);
    EXPECT_EQ(table_->RecNo(), c.recno);
    EXPECT_EQ(table_->Eof(), c.eof);
    EXPECT_EQ(ev.before, c.events);
    EXPECT_EQ(ev.after, c.events);
  }
}

// Go(4) has to post the pending edit, and the trigger makes that post fail. Go raises nothing,
// fires both events, stays on record 2 and keeps the edit. Cancel drops the edit, since it can
// never be posted.
TEST_F(OrvTableTest, AFailedGoIsDroppedButStillCallsAfterScroll) {
  RefuseUpdates(conn_);
  table_->Go(2);
  table_->Edit();
  table_->FieldByName(u"NAME").SetAsString(u"Neu");
  auto& ev = Watch(*table_);
  EXPECT_NO_THROW(table_->Go(4));  // posting the edit fails inside the move
  EXPECT_EQ(ev.before, 1);
  EXPECT_EQ(ev.after, 1);
  EXPECT_EQ(table_->RecNo(), 2);
  EXPECT_EQ(table_->State(), dsEdit);
  table_->Cancel();
}

// An empty key moves nothing and fires no event. Seeking Meier from record 1 fires BeforeScroll
// but not AfterScroll, because the record stays the same. A miss leaves RecNo 0 and fires both
// events.
TEST_F(OrvTableTest, SeekFiresAfterScrollOnlyWhenTheRecordChanges) {
  table_->SetIndexName(u"NAME");
  struct Case {
    const char16_t* key;
    Boolean found;
    int64_t recno;
    int before, after;
  } cases[] = {
      {u"", BoolFalse, 1, 0, 0},       // nothing moves, no event
      {u"Meier", BoolTrue, 1, 1, 0},   // ends on the record in view
      {u"Meyer", BoolTrue, 4, 1, 1},
      {u"Nix", BoolFalse, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.key));
    table_->Go(1);
    auto& ev = Watch(*table_);
    EXPECT_EQ(table_->Seek(c.key), c.found);
    EXPECT_EQ(table_->RecNo(), c.recno);
    EXPECT_EQ(ev.before, c.before);
    EXPECT_EQ(ev.after, c.after);
  }
}

// N is no stored name. With soft seek on, Seek lands on the next key, Schulz. With it off, Seek
// answers false and the table is at Eof.
TEST_F(OrvTableTest, SoftSeekLandsOnTheNextKey) {
  table_->SetIndexName(u"NAME");
  table_->SysProp(SDE_SP_SETSOFTSEEK, Data(1));
  table_->Seek(u"N");
  EXPECT_EQ(table_->RecNo(), 3);  // Schulz follows N
  table_->SysProp(SDE_SP_SETSOFTSEEK, Data(0));
  EXPECT_EQ(table_->Seek(u"N"), BoolFalse);
  EXPECT_TRUE(table_->Eof());
}

// The steps run in sequence on one table, each seeing the switch as the step before left it.
// GETSOFTSEEK answers 1 while soft seek is on, whatever its data. The EXACT items answer 0 and
// leave soft seek alone. SETSOFTSEEK with 2 leaves it off, while 0x100000001, whose low 32 bits
// are 1, turns it on. The unknown item 999 answers 0 and changes nothing.
TEST_F(OrvTableTest, SysPropRoundTripsTheSoftSeekSwitch) {
  struct Step {
    uint16_t item;
    intptr_t data;
    int32_t result;
    Boolean soft_after;
  } steps[] = {
      {SDE_SP_SETSOFTSEEK, 1, 0, BoolTrue},  {SDE_SP_GETSOFTSEEK, 77, 1, BoolTrue},
      {SDE_SP_GETEXACT, 1, 0, BoolTrue},     {SDE_SP_SETEXACT, 0, 0, BoolTrue},
      {SDE_SP_SETSOFTSEEK, 0, 0, BoolFalse}, {SDE_SP_GETSOFTSEEK, 0, 0, BoolFalse},
      {SDE_SP_SETSOFTSEEK, 2, 0, BoolFalse}, {SDE_SP_SETSOFTSEEK, 0x100000001, 0, BoolTrue},  // low 32 bits count
      {SDE_SP_SETEXACT, 1, 0, BoolTrue},     {999, 1, 0, BoolTrue},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.item);
    EXPECT_EQ(table_->SysProp(s.item, Data(s.data)), s.result);
    EXPECT_EQ(table_->Softseek(), s.soft_after);
  }
}

// Each case starts from the scope Abel to Abel, which admits 2 records. Setting a bound to the
// same text keeps the scope. Other text, even "abel", drops the scope, and all 5 records count,
// though the bound still reads back as the new text.
TEST_F(OrvTableTest, ScopeSettersKeepTheScopeForTheSameTextAndDropItForAnother) {
  table_->SetIndexName(u"NAME");
  using Setter = void (TAdsOrvTable::*)(const String&);
  struct Case {
    Setter set;
    const char16_t* text;
    bool scoped;
    int32_t count;
  } cases[] = {
      {&TAdsOrvTable::SetScopeBegin, u"Abel", true, 2},
      {&TAdsOrvTable::SetScopeEnd, u"Abel", true, 2},
      {&TAdsOrvTable::SetScopeBegin, u"abel", false, 5},  // case counts
      {&TAdsOrvTable::SetScopeEnd, u"M", false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    ASSERT_EQ(table_->SetScope(u"Abel", u"Abel"), WordTrue);
    ASSERT_EQ(table_->RecCount(), 2);
    (table_.get()->*c.set)(c.text);
    EXPECT_EQ(table_->Scoped(), c.scoped);
    EXPECT_EQ(table_->RecCount(), c.count);
    EXPECT_EQ(table_->Count(), c.count);
    // Reads back whichever bound the case set.
    EXPECT_EQ(c.set == &TAdsOrvTable::SetScopeBegin ? table_->ScopeBegin() : table_->ScopeEnd(), c.text);
  }
}

// In natural order SetScope raises code 5121 and leaves the scope off.
TEST_F(OrvTableTest, ScopeFailuresLeaveTheScopeOff) {
  auto e = Raised<EADSDatabaseError>([&] { table_->SetScope(u"A", u"B"); });  // natural order
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ACEErrorCode, 5121u);
  EXPECT_EQ(e->Message(), u"Cannot activate scope when there is no active index.");
  EXPECT_FALSE(table_->Scoped());

  table_->SetIndexName(u"NAME");
  table_->SetScope(u"Abel", u"Abel");
  // 4084 characters exceed the stated 4082, so the setter raises the same code and drops the
  // scope. ScopeBegin keeps the earlier Abel.
  e = Raised<EADSDatabaseError>([&] { table_->SetScopeBegin(String(4084, u'x')); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ACEErrorCode, 5121u);
  EXPECT_EQ(e->Message(), u"Scope text length exceeded 4082");
  EXPECT_FALSE(table_->Scoped());
  EXPECT_EQ(table_->ScopeBegin(), u"Abel");
}

// A scope that admits no name puts the table at BOF and EOF together, counting 0, with RecNo 0.
TEST_F(OrvTableTest, AScopeThatAdmitsNothingShowsNoRecord) {
  table_->SetIndexName(u"NAME");
  EXPECT_EQ(table_->SetScope(u"X", u"Y"), WordTrue);
  EXPECT_EQ(table_->ApolloBOF(), WordTrue);
  EXPECT_EQ(table_->ApolloEOF(), BoolTrue);
  EXPECT_EQ(table_->RecCount(), 0);
  EXPECT_EQ(table_->RecNo(), 0);
}

// SetOrder answers the previous position. Positions 1 to 3 are NAME, KONTO and NAMEKTO. 0, -1 and
// 4 leave no index active and IndexOrd at 0. Choosing the active position 3 again answers 3.
TEST_F(OrvTableTest, SetOrderSelectsByPositionAndAnswersThePreviousOne) {
  struct Case {
    const char16_t* from;
    int32_t order;
    int32_t previous;
    const char16_t* name;
  } cases[] = {
      {u"", 2, 0, u"KONTO"},      {u"KONTO", 0, 2, u""},         {u"KONTO", 4, 2, u""},  // one past the last
      {u"NAME", -1, 1, u""},      {u"NAMEKTO", 3, 3, u"NAMEKTO"}, {u"NAME", 3, 1, u"NAMEKTO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    table_->SetIndexName(c.from);
    EXPECT_EQ(table_->SetOrder(c.order), c.previous);
    EXPECT_EQ(table_->IndexName(), c.name);
    EXPECT_EQ(table_->IndexOrd(), c.order >= 1 && c.order <= 3 ? c.order : 0);
  }
}

// Selecting the order that is already active still switches the scope off. The table stays on
// record 2 and counts all 5 records again.
TEST_F(OrvTableTest, SetOrderOnTheActiveIndexStillSwitchesTheScopeOff) {
  table_->SetOrder(1);
  table_->SetScope(u"Abel", u"Abel");
  table_->Go(2);
  EXPECT_EQ(table_->SetOrder(1), 1);
  EXPECT_FALSE(table_->Scoped());
  EXPECT_EQ(table_->RecNo(), 2);
  EXPECT_EQ(table_->RecCount(), 5);
}

// SetIndexName with a lower-case "name" leaves order 0, yet TagArea finds tags regardless of
// letter case. TagName answers empty for 0 and -1 and raises for 4, one past the last tag.
TEST_F(OrvTableTest, TagPositionsAndNames) {
  table_->SetIndexName(u"name");  // another letter case than the list
  EXPECT_EQ(table_->IndexOrd(), 0);
  struct Case {
    const char16_t* tag;
    int32_t area;
  } areas[] = {{u"name", 1}, {u"Konto", 2}, {u"NAMEKTO", 3}, {u"nope", 0}, {u"", 0}};
  for (const auto& c : areas) EXPECT_EQ(table_->TagArea(c.tag), c.area) << StringToUtf8(c.tag);
  struct Name {
    int32_t area;
    const char16_t* name;
  } names[] = {{0, u""}, {-1, u""}, {1, u"NAME"}, {3, u"NAMEKTO"}};
  for (const auto& c : names) EXPECT_EQ(table_->TagName(c.area), c.name) << c.area;
  auto e = Raised<EArgumentOutOfRangeException>([&] { table_->TagName(4); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message(), u"Argument außerhalb des Bereichs");
}

// By name the order is Abel 2, Abelt 5, Meier 1, Meyer 4, Schulz 3. Skip(-10) stops at BOF on the
// first record, Abel. A filter on account 100 counts 2 records.
TEST_F(OrvTableTest, MovesCountsAndFlagsOfAnOpenTable) {
  table_->SetIndexName(u"NAME");
  table_->GoBottom();
  EXPECT_EQ(table_->RecNo(), 5 - 2);  // Schulz is last by name
  table_->GoTop();
  EXPECT_EQ(table_->RecNo(), 2);  // Abel
  table_->Skip(2);
  EXPECT_EQ(table_->RecNo(), 1);  // Abel, Abelt, Meier
  table_->Skip(-10);
  EXPECT_EQ(table_->ApolloBOF(), WordTrue);
  EXPECT_EQ(table_->RecNo(), 2);
  table_->SetFilter(u"KONTO = '100'");
  table_->SetFiltered(true);
  EXPECT_EQ(table_->RecCount(), 2);
  EXPECT_EQ(table_->Deleted(), BoolFalse);
  EXPECT_EQ(table_->Locked(0), WordFalse);
  // Locked raises ERangeError for -1, while 0 answers false.
  EXPECT_THROW(table_->Locked(-1), ERangeError);
}

// Cancel drops the blank insert, leaving 5 records. A filled one is posted as record 6 and stays
// in view.
TEST_F(OrvTableTest, AppendBlankStartsAnInsertThatCancelDrops) {
  table_->AppendBlank();
  EXPECT_EQ(table_->State(), dsInsert);
  table_->Cancel();
  EXPECT_EQ(table_->RecCount(), 5);
  table_->AppendBlank();
  table_->FieldByName(u"NAME").SetAsString(u"Neu");
  table_->Post();
  EXPECT_EQ(table_->RecCount(), 6);
  EXPECT_EQ(table_->RecNo(), 6);
}

// Every start of a new record is combined with every move, once empty and once with NR set to 77.
// The move leaves browse state: an empty record is dropped and a filled one posted.
TEST_F(OrvTableTest, ANewRecordNobodyFilledInIsDroppedByAnyMoveAndAFilledOneIsPosted) {
  table_->SetIndexName(u"NAME");
  using Start = std::function<void(TAdsOrvTable&)>;
  using Move = std::function<void(TAdsOrvTable&)>;
  const std::pair<const char*, Start> starts[] = {
      {"AppendBlank", [](TAdsOrvTable& t) { t.AppendBlank(); }},
      {"Insert", [](TAdsOrvTable& t) { t.Insert(); }},
      {"Append", [](TAdsOrvTable& t) { t.Append(); }},
  };
  const std::pair<const char*, Move> moves[] = {
      {"Go", [](TAdsOrvTable& t) { t.Go(3); }},
      {"Seek", [](TAdsOrvTable& t) { t.Seek(u"Meyer"); }},
      {"GoTop", [](TAdsOrvTable& t) { t.GoTop(); }},
      {"GoBottom", [](TAdsOrvTable& t) { t.GoBottom(); }},
      {"Skip", [](TAdsOrvTable& t) { t.Skip(1); }},
      {"SetOrder", [](TAdsOrvTable& t) { t.SetOrder(2); }},
      {"SetScope", [](TAdsOrvTable& t) { t.SetScope(u"A", u"Z"); }},
      {"Locate", [](TAdsOrvTable& t) { t.ApolloLocate(u"NR = 3", WordFalse, WordFalse); }},
      {"Filter", [](TAdsOrvTable& t) {
         t.SetFilter(u"NR > 0");
         t.SetFiltered(true);
       }},
  };
  for (const auto& [start_name, start] : starts) {
    for (const auto& [move_name, move] : moves) {
      for (bool filled : {false, true}) {
        SCOPED_TRACE(std::string(start_name) + " then " + move_name + (filled ? ", filled" : ", empty"));
        auto t = Open();
        t->SetIndexName(u"NAME");
        start(*t);
        if (filled) t->FieldByName(u"NR").SetAsInteger(77);
        move(*t);
        EXPECT_EQ(t->State(), dsBrowse);
        // Filter and scope that a move switched on are turned off, so the count covers the whole
        // table.
        t->SetFiltered(false);
        t->SetScoped(false);
        EXPECT_EQ(t->RecCount(), filled ? 6 : 5);
        if (filled) {
          t->Go(6);
          EXPECT_EQ(t->GetInteger(u"NR"), 77);
          t->ApolloDelete();
        }
      }
    }
  }
}

// SetScoped(true) on an active scope applies nothing, so a pending insert or edit stays pending.
// After Cancel the edit leaves NR at 5, and the scope still admits 2 records.
TEST_F(OrvTableTest, SwitchingAScopeOnThatIsOnDoesNothing) {
  table_->SetIndexName(u"NAME");
  table_->SetScope(u"Abel", u"Abelt");
  table_->Go(5);  // Abelt, within the scope
  table_->AppendBlank();
  table_->FieldByName(u"NAME").SetAsString(u"Abelmann");
  table_->SetScoped(true);
  EXPECT_EQ(table_->State(), dsInsert);  // still pending: nothing was applied or posted
  table_->Cancel();
  EXPECT_EQ(table_->RecNo(), 5);
  table_->Edit();
  table_->FieldByName(u"NR").SetAsInteger(9);
  table_->SetScoped(true);
  EXPECT_EQ(table_->State(), dsEdit);
  table_->Cancel();
  EXPECT_EQ(table_->GetInteger(u"NR"), 5);
  EXPECT_EQ(table_->RecCount(), 2);
}

// A table given a connection and name but not opened. GoTop and GoBottom do not raise. Every other
// call here raises the closed-dataset error.
TEST_F(OrvTableTest, AClosedTableRaisesExceptForGoTopAndGoBottom) {
  TAdsOrvTable t;
  t.AdsConnection = &conn_;
  t.TableName = u"ART";
  EXPECT_NO_THROW(t.GoTop());
  EXPECT_NO_THROW(t.GoBottom());
  std::function<void()> calls[] = {
      [&] { t.Go(1); }, [&] { t.Go(0); }, [&] { t.RecCount(); }, [&] { t.Deleted(); }, [&] { t.Seek(u"A"); },
  };
  for (auto& call : calls) {
    auto e = Raised<EDatabaseError>(call);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), u"Operation bei geschlossener Datenmenge nicht ausführbar");
  }
  // On a closed table the scope flag is only recorded.
  t.SetIndexName(u"NAME");
  // On a closed table SetScope answers true and only records the scope, which takes effect on
  // Open, counting 2 records.
  EXPECT_EQ(t.SetScope(u"Abel", u"Abel"), WordTrue);
  t.Open();
  EXPECT_EQ(t.RecCount(), 2);
}

// Natural order has no active index, so Seek raises the driver's error.
TEST_F(OrvTableTest, SeekWithoutAnActiveIndexRaisesTheDriversError) {
  EXPECT_THROW(table_->Seek(u"Abel"), EADSDatabaseError);
}
