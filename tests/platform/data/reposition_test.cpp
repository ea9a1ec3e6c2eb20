// Where the table stands after a post, a scope switched on or off, and what it sees of rows
// committed by another connection.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/platform/data/table_fixture.h"

// Names in NAME order: Abel(2) Abelt(5) Meier(1) Meyer(4) Schulz(3) Zander(6).

TEST_F(TableTest, MovesFromANewRecordGoOnFromItsPlaceInTheOrder) {
  struct Case {
    const char16_t* name;
    bool forward;
    const char16_t* expected;
  } cases[] = {
      {u"Mueller", true, u"Schulz"}, {u"Mueller", false, u"Meyer"},
      {u"Aaron", false, nullptr},    {u"Zoe", true, nullptr},
  };
  for (const auto& c : cases) {
    auto t = Open();
    t->SetIndexName(u"NAME");
    t->Append();
    t->FieldByName(u"NAME").SetAsString(c.name);
    t->Post();
    EXPECT_EQ(Name(*t), c.name);
    int64_t added = t->RecNo();
    c.forward ? t->Next() : t->Prior();
    if (c.expected) {
      EXPECT_EQ(Name(*t), c.expected) << StringToUtf8(c.name);
    } else {
      EXPECT_TRUE(c.forward ? t->Eof() : t->Bof()) << StringToUtf8(c.name);
      EXPECT_EQ(t->RecNo(), added);
    }
    t->AdsGotoRecord(added);
    t->Delete();
  }
}

TEST_F(TableTest, SwitchingAScopeOnKeepsARecordWithinItAndSwitchingItOffKeepsTheRecordInView) {
  struct Case {
    int64_t standing_on;
    int64_t shown_when_on;
  } cases[] = {
      {6, 1},  // Zander lies outside "Me": the scope's first record
      {2, 1},  // Abel lies before it
      {4, 4},  // Meyer lies within: stays
  };
  table_->SetIndexName(u"NAME");
  for (const auto& c : cases) {
    table_->SetScoped(false);
    table_->AdsGotoRecord(c.standing_on);
    table_->SetScopeStart(u"Me");
    table_->SetScopeEnd(u"Me");
    table_->SetScoped(true);
    EXPECT_EQ(table_->RecNo(), c.shown_when_on) << c.standing_on;
    EXPECT_EQ(Walk(*table_), c.shown_when_on == 1 ? Recs({1, 4}) : Recs({4}));
    // Past the scope's end the last record stays in view; without the scope the walk goes on.
    table_->SetScoped(false);
    EXPECT_EQ(table_->RecNo(), 4);
    EXPECT_FALSE(table_->Eof());
    EXPECT_EQ(Walk(*table_), Recs({4, 3, 6}));
  }
}

TEST_F(TableTest, AScopeSeesRowsAnotherConnectionCommittedAtItsNextRead) {
  table_->SetIndexName(u"NAME");
  table_->SetScopeStart(u"Me");
  table_->SetScopeEnd(u"Me");
  table_->SetScoped(true);
  EXPECT_EQ(WalkAll(*table_), Recs({1, 4}));
  TAdsConnection other;
  other.OpenDatabase(conn_.Engine().path());
  other.Execute(u"INSERT INTO KUNDEN (NAME) VALUES ('Mehl')");
  EXPECT_EQ(WalkAll(*table_), Recs({7, 1, 4}));
  table_->Last();
  EXPECT_EQ(table_->RecNo(), 4);
  table_->Prior();
  table_->Prior();
  EXPECT_EQ(table_->RecNo(), 7);
}

// Switching a scope on, setting a filter or an index moves when the table is next read: whatever
// comes next sees what the move made at once would have shown (the twin reads the table at once),
// and a move that comes next replaces it.
TEST_F(TableTest, AMoveMadeWhenTheTableIsNextReadShowsWhatItShowedMadeAtOnce) {
  using Step = std::function<void(TAdsTable&)>;
  auto scope_me = [](TAdsTable& t) {
    t.SetScopeStart(u"Me");
    t.SetScopeEnd(u"Me");
    t.SetScoped(true);
  };
  const struct {
    const char* what;
    int64_t standing_on;
    Step setup;  // in NAME order from the record standing_on
    Step deferring;
  } moves[] = {
      {"a scope the record in view lies outside", 6, {}, scope_me},
      {"a scope the record in view lies within", 4, {}, scope_me},
      {"a scope switched off outside its records", 6, scope_me, [](TAdsTable& t) { t.SetScoped(false); }},
      {"another index", 3, {}, [](TAdsTable& t) { t.SetIndexName(u"KONTODAT"); }},
      {"a filter", 3, {},
       [](TAdsTable& t) {
         t.SetFilter(u"KONTO = '200'");
         t.SetFiltered(true);
       }},
  };
  const struct {
    const char* what;
    Step next;
  } nexts[] = {
      {"nothing", [](TAdsTable&) {}},
      {"First", [](TAdsTable& t) { t.First(); }},
      {"Last", [](TAdsTable& t) { t.Last(); }},
      {"Next", [](TAdsTable& t) { t.Next(); }},
      {"Prior", [](TAdsTable& t) { t.Prior(); }},
      {"AdsGotoRecord", [](TAdsTable& t) { t.AdsGotoRecord(6); }},
      {"AdsSeek", [](TAdsTable& t) { t.AdsSeek(u"Meyer", stSOFT); }},
      {"Insert, Cancel", [](TAdsTable& t) { t.Insert(), t.Cancel(); }},
      {"Insert, a field read, Cancel",
       [](TAdsTable& t) {
         t.Insert();
         t.FieldByName(u"NAME").AsString();
         t.Cancel();
       }},
      {"Edit, Cancel", [](TAdsTable& t) { t.Edit(), t.Cancel(); }},
      {"Refresh", [](TAdsTable& t) { t.Refresh(); }},
      {"SetScoped(false)", [](TAdsTable& t) { t.SetScoped(false); }},
      {"SetIndexName", [](TAdsTable& t) { t.SetIndexName(u"NAME"); }},
      {"AdsLocate", [](TAdsTable& t) { t.AdsLocate(u"NR > 3", true); }},
      {"the index's direction", [](TAdsTable& t) { AdsSetIndexDirection(t.ActiveHandle(), 1); }},
  };
  // Where the table stands, what it shows and the walk from there.
  auto seen = [](TAdsTable& t) {
    std::string s = "bof " + std::to_string(t.Bof()) + " eof " + std::to_string(t.Eof()) + " recno " +
                    std::to_string(t.RecNo()) + " " + StringToUtf8(t.AdsEvalStringExpr(u"NAME")) + " walk";
    for (int64_t r : Walk(t)) s += " " + std::to_string(r);
    return s;
  };
  for (const auto& m : moves) {
    for (const auto& n : nexts) {
      SCOPED_TRACE(std::string(m.what) + ", then " + n.what);
      std::string want, got;
      for (bool at_once : {true, false}) {
        auto t = Open();
        t->SetIndexName(u"NAME");
        t->AdsGotoRecord(m.standing_on);
        if (m.setup) m.setup(*t);
        m.deferring(*t);
        if (at_once) t->Eof();
        n.next(*t);
        (at_once ? want : got) = seen(*t);
      }
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(TableTest, FirstAfterSwitchingAScopeOnReadsTheTableOnceAndSeesWhatWasCommittedMeanwhile) {
  table_->SetIndexName(u"NAME");
  ASSERT_EQ(table_->RecNo(), 1);
  table_->SetScopeStart(u"Me");
  table_->SetScopeEnd(u"Me");
  TAdsConnection other;
  other.OpenDatabase(conn_.Engine().path());
  int reads = 0;
  sqlite3_trace_v2(
      conn_.Engine().db(), SQLITE_TRACE_STMT,
      [](unsigned, void* count, void*, void*) -> int { return ++*static_cast<int*>(count), 0; }, &reads);
  table_->SetScoped(true);
  other.Execute(u"INSERT INTO KUNDEN (NAME) VALUES ('Mehl')");
  table_->First();
  sqlite3_trace_v2(conn_.Engine().db(), 0, nullptr, nullptr);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Walk(*table_), Recs({7, 1, 4}));
}

// A new order keeps the record in view only when its tag's FOR condition admits it; the cursor
// reads the record anew to know, whatever the order it was read in.
TEST_F(TableTest, ANewOrderKeepsTheRecordInViewOnlyWhenItsTagAdmitsIt) {
  table_->AdsCreateIndex(u"", u"AKTIVE", u"UPPER(NAME)", u"AKTIV", u"", 0);
  struct Case {
    int64_t standing_on;
    int64_t shown;
  } cases[] = {
      {3, 3},  // Schulz is active: stays
      {2, 1},  // Abel is not: the first active record in the new order, Meier
      {5, 1},  // Abelt's AKTIV is NULL: not admitted either
  };
  for (const auto& c : cases) {
    table_->SetIndexName(u"");
    table_->AdsGotoRecord(c.standing_on);
    table_->SetIndexName(u"AKTIVE");
    EXPECT_EQ(table_->RecNo(), c.shown) << c.standing_on;
    EXPECT_EQ(Walk(*table_), c.shown == 3 ? Recs({3, 6}) : Recs({1, 3, 6})) << c.standing_on;
  }
}
