// Where the table stands after a post, a scope switched on or off, and what it sees of rows
// committed by another connection.
#include <gtest/gtest.h>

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
