// Filters answered through an index tag that is not the order's: in natural order and in the order
// of another tag, with and without a scope, and while rows are appended, changed and deleted in
// the middle of the walk. Table P has tags whose keys the filters pin; its twin Q holds the same
// rows under the same record numbers and only the order tags, so its filters are scanned. Every
// walk of P must meet exactly the records of the same walk of Q, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ads_table.h"
#include "tests/support/db_fixture.h"
#include "tests/support/record_walks.h"
#include "tests/support/savepoint_rollbacks.h"

namespace {

struct Row {
  const char16_t* id;   // Char(6)
  const char16_t* sub;  // Char(3)
  int nr;
  const char16_t* ci;   // CIChar(4)
};

std::string SqlText(const String& s) {
  std::string out = "'";
  for (char c : StringToUtf8(s)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

struct Order {
  const char16_t* tag;  // "" for natural order
  const char16_t* scope_lo = nullptr;
  const char16_t* scope_hi = nullptr;
};

}  // namespace

class FilterTagsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Identifiers sharing prefixes, filling the field, with blanks inside, in other letter case and
    // beyond ASCII, empty; sub-keys likewise; repeated over the records.
    const std::vector<String> ids = {u"ABCDEF", u"AB",  u"AB C", u"ABC", u"ab",    u"ABCDEF", u"A\u00C4",
                                     u"",       u"ABD", u"B",    u"AB ", u"ABCDEF", u"ABCDE", u"AB'C"};
    const std::vector<String> subs = {u"XY", u"X", u"XYZ", u"", u"xy", u"XY ", u"Y", u"XY"};
    const std::vector<String> cis = {u"ab", u"AB", u"xy", u""};
    for (const char* t : {"P", "Q"})
      conn_.Execute(Utf8ToString(std::string("CREATE TABLE ") + t + " (ID Char(6), SUB Char(3), NR Integer, CI CIChar(4))"));
    for (int i = 1; i <= 120; ++i)
      Insert(ids[size_t(i * 5 % int(ids.size()))], subs[size_t(i * 3 % int(subs.size()))], i * 7 % 10,
             cis[size_t(i % int(cis.size()))]);
    for (const char* t : {"P", "Q"}) {
      conn_.Execute(Utf8ToString(std::string("CREATE INDEX NRID ON ") + t + " (STR(NR,5)+ID)"));
      conn_.Execute(Utf8ToString(std::string("CREATE INDEX SUBNR ON ") + t + " (SUB+STR(NR,5))"));
    }
    conn_.Execute(u"CREATE INDEX ID ON P (ID)");
    conn_.Execute(u"CREATE INDEX IDSUB ON P (ID+SUB)");
    conn_.Execute(u"CREATE INDEX IDNR ON P (ID+STR(NR,5))");
    p_ = OpenTable<TAdsTable>(u"P");
    q_ = OpenTable<TAdsTable>(u"Q");
    for (TAdsTable* t : {p_.get(), q_.get()}) t->AdsCreateIndex(u"", u"NRDESC", u"STR(NR,5)+ID", u"", u"", optDESCENDING);
  }

  // The same row into both tables: they keep the same record numbers.
  void Insert(const String& id, const String& sub, int nr, const String& ci) {
    for (const char* t : {"P", "Q"})
      conn_.Execute(Utf8ToString(std::string("INSERT INTO ") + t + " (ID, SUB, NR, CI) VALUES (" + SqlText(id) + ", " +
                                 SqlText(sub) + ", " + std::to_string(nr) + ", " + SqlText(ci) + ")"));
  }
  void Both(const std::string& sql_with_t) {
    for (const char* t : {"P", "Q"}) {
      std::string sql = sql_with_t;
      sql.replace(sql.find("{T}"), 3, t);
      conn_.Execute(Utf8ToString(sql));
    }
  }

  void Apply(TAdsTable& t, const Order& o, const String& filter) {
    t.SetScoped(false);
    t.SetFiltered(false);
    t.SetIndexName(o.tag);
    t.SetFilter(filter);
    t.SetFiltered(true);
    if (o.scope_lo) {
      t.SetScopeStart(o.scope_lo);
      t.SetScopeEnd(o.scope_hi);
      t.SetScoped(true);
    }
  }

  static std::vector<Order> Orders() {
    return {{u""},
            {u"NRID"},
            {u"NRDESC"},
            {u"SUBNR"},
            {u"NRID", u"    3", u"    7"},
            {u"NRDESC", u"    3", u"    7"},
            {u"SUBNR", u"X", u"XY"}};
  }

  static std::vector<const char16_t*> Filters() {
    return {
        u"ID = 'AB'",                       // a prefix spanning several keys
        u"ID = 'ABCDEF'",                   // the whole field: the whole key of tag ID
        u"ID = 'AB C  '",                   // blanks inside and at the end, the field's width
        u"ID = 'AB '",                      // a trailing blank
        u"ID = 'ABCDEFG'",                  // longer than the field: nothing
        u"ID = 'ab'",                       // letter case counts
        u"ID = \"AB'C\"",                   // a quote in the literal
        u"ID = 'A\u00C4'",                  // beyond ASCII
        u"ID = 'ABCDEF' .AND. SUB = 'X'",   // two terms, the second a prefix
        u"ID = 'ABCDEF' .AND. SUB = 'XY '", // two terms pinning the whole key of IDSUB
        u"SUB = 'XY' .and. ID = 'ABCDEF'",  // the terms the other way round
        u"ID = 'AB' .AND. SUB = 'X'",       // the first term does not fill its field
        u"ID = 'AB' .AND. NR > 4",
        u"CI = 'ab' .AND. ID = 'AB C  '",
        u"ID = 'AB' .AND. ID = 'ABC'",      // two starts of one field
        u"ID = 'AB' .OR. ID = 'B'",         // no tag fits: scanned on both sides
    };
  }

  std::unique_ptr<TAdsTable> p_, q_;
};

TEST_F(FilterTagsTest, WalksMeetTheRecordsOfTheScannedFilterInEveryOrder) {
  for (const Order& o : Orders()) {
    for (const char16_t* f : Filters()) {
      SCOPED_TRACE(StringToUtf8(o.tag) + (o.scope_lo ? " scoped" : "") + " / " + StringToUtf8(f));
      Apply(*p_, o, f);
      Apply(*q_, o, f);
      const std::vector<int64_t> want = RecNosForward(*q_);
      EXPECT_EQ(RecNosForward(*p_), want);
      EXPECT_EQ(RecNosBackward(*p_), want);
      for (TAdsTable* t : {p_.get(), q_.get()}) t->AdsTableOptions.AdsFilterOptions = RESPECT_WHEN_COUNTING;
      EXPECT_EQ(p_->RecordCount(), q_->RecordCount());
    }
  }
  // The data tell the filters apart: each admits some records and no two admit the same ones.
  Order natural{u""};
  std::vector<std::vector<int64_t>> seen;
  for (const char16_t* f : Filters()) {
    Apply(*q_, natural, f);
    seen.push_back(RecNosForward(*q_));
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    if (String(Filters()[i]) == u"ID = 'ABCDEFG'") {
      EXPECT_TRUE(seen[i].empty());
      continue;
    }
    EXPECT_FALSE(seen[i].empty()) << StringToUtf8(Filters()[i]);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]) << StringToUtf8(Filters()[i]) << " / " << StringToUtf8(Filters()[j]);
  }
}

TEST_F(FilterTagsTest, RowsAppendedChangedAndDeletedDuringTheWalkAreMetAsByTheScannedFilter) {
  struct Write {
    const char* what;
    // Applied to both tables in the middle of the walk; `ahead` are the records the walk is still
    // to meet, nearest first.
    std::function<void(const std::vector<int64_t>& ahead)> run;
  };
  auto row_of = [](const std::vector<int64_t>& ahead, size_t i) { return std::to_string(ahead[std::min(i, ahead.size() - 1)]); };
  const std::vector<Write> writes = {
      {"append", [this](const std::vector<int64_t>&) { Insert(u"ABCDEF", u"XY", 5, u"ab"); }},
      {"append a record with the key of one ahead",
       [this](const std::vector<int64_t>&) { Insert(u"AB C", u"XYZ", 2, u"AB"); }},
      {"change one ahead out of the filter",
       [&](const std::vector<int64_t>& ahead) {
         Both("UPDATE {T} SET ID = 'ZZ' WHERE rowid = " + row_of(ahead, 1));
       }},
      {"change records into the filter",
       [&](const std::vector<int64_t>&) {
         Both("UPDATE {T} SET ID = 'ABCDEF', SUB = 'XY', CI = 'ab', NR = 6 WHERE rowid IN (2, 60, 119)");
       }},
      {"change one ahead's key", [&](const std::vector<int64_t>& ahead) {
         Both("UPDATE {T} SET NR = 9 - NR, SUB = 'X' WHERE rowid = " + row_of(ahead, 2));
       }},
      {"delete one ahead", [&](const std::vector<int64_t>& ahead) {
         Both("DELETE FROM {T} WHERE rowid = " + row_of(ahead, 0));
       }},
  };
  for (const Write& w : writes) {
    for (const Order& o : Orders()) {
      for (const char16_t* f : Filters()) {
        for (bool forward : {true, false}) {
          SCOPED_TRACE(std::string(w.what) + ", " + StringToUtf8(o.tag) + (o.scope_lo ? " scoped" : "") + " / " +
                       StringToUtf8(f) + (forward ? " forward" : " backward"));
          conn_.Execute(u"BEGIN");
          Apply(*p_, o, f);
          Apply(*q_, o, f);
          const std::vector<int64_t> all = RecNosForward(*q_);
          if (all.size() < 4) {
            conn_.Execute(u"ROLLBACK");
            continue;
          }
          // Both a few records into the walk, with rows read ahead by now.
          for (TAdsTable* t : {p_.get(), q_.get()}) {
            forward ? t->First() : t->Last();
            for (int i = 0; i < 2; ++i) forward ? t->Next() : t->Prior();
          }
          ASSERT_EQ(p_->RecNo(), q_->RecNo());
          std::vector<int64_t> ahead = RecNosPast(all, q_->RecNo(), forward);
          if (ahead.empty()) ahead.push_back(q_->RecNo());
          w.run(ahead);
          const std::vector<int64_t> want = RecNosStepping(*q_, forward);
          EXPECT_EQ(RecNosStepping(*p_, forward), want);
          conn_.Execute(u"ROLLBACK");
        }
      }
    }
  }
}

TEST_F(FilterTagsTest, RowsARollbackTakesAwayOrBringsBackAreMetAsByTheScannedFilter) {
  // The walk moves on between the writes and the rollback, so that it reads the table as the
  // writes left it before the rollback undoes them.
  for (const Order& o : {Order{u""}, Order{u"NRID"}, Order{u"NRDESC", u"    3", u"    7"}}) {
    for (const char16_t* f : {u"ID = 'AB'", u"ID = 'ABCDEF' .AND. SUB = 'X'"}) {
      SCOPED_TRACE(StringToUtf8(o.tag) + " / " + StringToUtf8(f));
      Apply(*p_, o, f);
      Apply(*q_, o, f);
      const std::vector<int64_t> all = RecNosForward(*q_);
      ASSERT_GE(all.size(), 6u);
      for (TAdsTable* t : {p_.get(), q_.get()}) {
        t->First();
        t->Next();
      }
      const std::vector<int64_t> ahead = RecNosPast(all, q_->RecNo(), true);
      conn_.Execute(u"BEGIN");
      Both("DELETE FROM {T} WHERE rowid IN (" + std::to_string(ahead[1]) + ", " + std::to_string(ahead[3]) + ")");
      Insert(u"ABCDEF", u"X", 5, u"ab");
      for (TAdsTable* t : {p_.get(), q_.get()}) t->Next();
      ASSERT_EQ(p_->RecNo(), q_->RecNo());
      conn_.Execute(u"ROLLBACK");
      const std::vector<int64_t> want = RecNosStepping(*q_, true);
      EXPECT_EQ(RecNosStepping(*p_, true), want);
      EXPECT_NE(std::find(want.begin(), want.end(), ahead[3]), want.end());
    }
  }
}

TEST_F(FilterTagsTest, RowsARollbackToASavepointTakesAwayOrBringsBackAreMetAsByATableOpenedAfterIt) {
  // Between the writes and the rollback the walk moves on and reads ahead, and what a filter
  // admits through a tag is read anew, as the writes left the table. The savepoint begins the
  // transaction; each way goes back to it twice.
  for (SavepointRollback::Way way : SavepointRollback::Ways()) {
    for (const Order& o : {Order{u""}, Order{u"NRID"}, Order{u"NRDESC", u"    3", u"    7"}}) {
      for (const char16_t* f : {u"", u"ID = 'AB'", u"ID = 'ABCDEF' .AND. SUB = 'X'"}) {
        SCOPED_TRACE(std::string(SavepointRollback::Name(way)) + ", " + StringToUtf8(o.tag) +
                     (o.scope_lo ? " scoped" : "") + " / " + StringToUtf8(f));
        Apply(*p_, o, f);
        const std::vector<int64_t> all = RecNosForward(*p_);
        conn_.Execute(u"SAVEPOINT s");
        SavepointRollback rollback(conn_, way, "s");
        for (int round = 0; round < 2; ++round) {
          p_->First();
          p_->Next();
          const std::vector<int64_t> ahead = RecNosPast(all, p_->RecNo(), true);
          ASSERT_GE(ahead.size(), 6u);
          // Two records ahead go and one joins the filter, then the walk reads on.
          Both("DELETE FROM {T} WHERE rowid IN (" + std::to_string(ahead[3]) + ", " + std::to_string(ahead[5]) + ")");
          Insert(u"ABCDEF", u"X", 5, u"ab");
          p_->Next();
          p_->Next();
          const int64_t here = p_->RecNo();
          rollback.Run();
          auto fresh = OpenTable<TAdsTable>(u"P");
          Apply(*fresh, o, f);
          const std::vector<int64_t> want = RecNosForward(*fresh);
          EXPECT_EQ(want, all);
          EXPECT_EQ(RecNosStepping(*p_, true), RecNosPast(want, here, true));
          EXPECT_EQ(RecNosForward(*p_), want);
          EXPECT_EQ(RecNosBackward(*p_), want);
        }
        conn_.Execute(u"ROLLBACK");
      }
    }
  }
}

TEST_F(FilterTagsTest, RangesTooLargeToKeepAndWalksThatKeepChangingTheirTableMeetTheRecordsOfTheScannedFilter) {
  for (const Order& o : {Order{u""}, Order{u"NRID"}, Order{u"NRDESC"}}) {
    for (const char16_t* f : {u"ID = 'AB'", u"ID = 'ABCDEF' .AND. SUB = 'X'"}) {
      SCOPED_TRACE(StringToUtf8(o.tag) + " / " + StringToUtf8(f));
      // Every step changes a record further on, in and out of the filter, well past the number
      // of times a walk reads its set again.
      conn_.Execute(u"BEGIN");
      Apply(*p_, o, f);
      Apply(*q_, o, f);
      std::vector<int64_t> got, want;
      p_->First();
      q_->First();
      for (int step = 0; !q_->Eof(); ++step) {
        ASSERT_FALSE(p_->Eof());
        got.push_back(p_->RecNo());
        want.push_back(q_->RecNo());
        const int64_t further = (q_->RecNo() * 7 + step) % 120 + 1;
        Both("UPDATE {T} SET ID = CASE WHEN ID = 'ZZ' THEN 'ABCDEF' ELSE 'ZZ' END, SUB = 'X' WHERE rowid = " +
             std::to_string(further));
        p_->Next();
        q_->Next();
      }
      EXPECT_TRUE(p_->Eof());
      EXPECT_EQ(got, want);
      EXPECT_GT(want.size(), 12u);
      conn_.Execute(u"ROLLBACK");
    }
  }
  // More records in the range than a cursor keeps.
  Both("INSERT INTO {T} (ID, SUB, NR, CI) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000) "
       "SELECT CASE WHEN i % 3 = 0 THEN 'ABC' ELSE 'ABCDEF' END, 'X', i % 10, 'ab' FROM k");
  for (const Order& o : {Order{u""}, Order{u"NRID"}, Order{u"NRDESC", u"    3", u"    7"}}) {
    SCOPED_TRACE(StringToUtf8(o.tag));
    Apply(*p_, o, u"ID = 'AB'");
    Apply(*q_, o, u"ID = 'AB'");
    const std::vector<int64_t> want = RecNosForward(*q_);
    EXPECT_GT(want.size(), 2000u);
    EXPECT_EQ(RecNosForward(*p_), want);
    EXPECT_EQ(RecNosBackward(*p_), want);
  }
}

TEST_F(FilterTagsTest, AWalkGoesOnFromARecordItAppendedItselfAsTheScannedFilterDoes) {
  struct NewRow {
    const char16_t* id;
    const char16_t* sub;
    int nr;
  };
  // Inside the filter, outside it, and with the key of records already met.
  for (const NewRow& r : {NewRow{u"ABCDEF", u"X", 4}, NewRow{u"ZZ", u"X", 4}, NewRow{u"AB", u"XY", 0}}) {
    for (const Order& o : {Order{u""}, Order{u"NRID"}, Order{u"NRDESC"}}) {
      for (const char16_t* f : {u"ID = 'AB'", u"ID = 'ABCDEF' .AND. SUB = 'X'"}) {
        SCOPED_TRACE(StringToUtf8(r.id) + ", " + StringToUtf8(o.tag) + " / " + StringToUtf8(f));
        conn_.Execute(u"BEGIN");
        std::vector<std::vector<int64_t>> walks;
        for (TAdsTable* t : {p_.get(), q_.get()}) {
          Apply(*t, o, f);
          t->First();
          t->Next();
          t->Append();
          t->FieldByName(u"ID").SetAsString(r.id);
          t->FieldByName(u"SUB").SetAsString(r.sub);
          t->FieldByName(u"NR").SetAsInteger(r.nr);
          t->Post();
          std::vector<int64_t> walk{t->RecNo()};
          for (int64_t n : RecNosStepping(*t, true)) walk.push_back(n);
          walks.push_back(walk);
        }
        EXPECT_EQ(walks[0], walks[1]);
        conn_.Execute(u"ROLLBACK");
      }
    }
  }
}
