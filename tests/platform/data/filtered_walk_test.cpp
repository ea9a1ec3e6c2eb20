// Filtered walks. Filters `field = 'text'` on the field an index key begins with: the cursor
// bounds the key to the texts starting with `text`; walks, counts and seeks under such filters
// are checked against a plain model of the rows (xBase "=": the padded field cut to the length of
// the text), in every order, with scopes, after writes of the connection and with rows of another
// connection. The first and last record read again under a filter see every change since.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/ads_table.h"
#include "tests/support/db_fixture.h"
#include "tests/support/record_walks.h"
#include "tests/support/savepoint_rollbacks.h"

namespace {

constexpr size_t kIdWidth = 6;

struct Row {
  int64_t recno;
  String id;  // Char(6), as stored (not padded)
  int nr;
  String ci;  // CIChar(4)
};

String Pad(String s, size_t width) {
  s.resize(std::max(s.size(), width), u' ');
  return s;
}

// xBase "=" of a character field against a literal.
bool StartsPadded(const String& value, size_t width, const String& lit) {
  String padded = Pad(value, width).substr(0, width);
  return padded.substr(0, lit.size()) == lit;
}

String Str5(int n) {
  String s = Utf8ToString(std::to_string(n));
  return String(5 - s.size(), u' ') + s;
}

String Upper(String s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return s;
}

std::string SqlText(const String& s) {
  std::string out = "'";
  for (char c : StringToUtf8(s)) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// One order of the table as the model sees it; an empty key function is natural order.
struct Order {
  const char* tag;
  std::function<String(const Row&)> key;
  bool descending = false;
};

struct Filter {
  const char16_t* text;
  std::function<bool(const Row&)> passes;
};

Filter IdIs(const char16_t* text, const String& lit) {
  return {text, [lit](const Row& r) { return StartsPadded(r.id, kIdWidth, lit); }};
}

}  // namespace

class FilteredWalkTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    conn_.Execute(u"CREATE TABLE P (ID Char(6), NR Integer, CI CIChar(4))");
    // Identifiers that share prefixes, hold characters special to LIKE, GLOB and SQL quoting,
    // end in blanks inside the field, fill it exactly, or are empty; spread over the records, with
    // repeated keys.
    const std::vector<String> ids = {u"A",   u"AB",  u"AB C", u"ABC",  u"AB%", u"AB_",    u"A'B", u"A\"B",
                                     u"AB*", u"AB?", u"AB[",  u"\u00C4B", u"B", u"ABCDEF", u"",    u"AC",
                                     u"A\u00C4", u"ab", u"aB"};
    const std::vector<String> cis = {u"ab", u"AB", u"Ab", u"xy"};
    for (int i = 1; i <= 160; ++i) {
      const String& id = ids[size_t((i * 7) % int(ids.size()))];
      Row r{i, id, (i * 5) % 11, cis[size_t(i % 4)]};
      Insert(conn_, r);
      model_.push_back(r);
    }
    conn_.Execute(u"CREATE INDEX IDNR ON P (ID+STR(NR,5))");
    conn_.Execute(u"CREATE INDEX ID ON P (ID)");
    conn_.Execute(u"CREATE INDEX NRID ON P (STR(NR,5)+ID)");
    conn_.Execute(u"CREATE INDEX CIID ON P (CI+ID)");
    conn_.Execute(u"CREATE INDEX IDCI ON P (ID+CI)");  // ignores letter case as a whole
    table_ = OpenTable<TAdsTable>(u"P");
    table_->AdsCreateIndex(u"", u"IDDESC", u"ID+STR(NR,5)", u"", u"", optDESCENDING);
  }

  static void Insert(TAdsConnection& c, const Row& r) {
    c.Execute(Utf8ToString("INSERT INTO P (ID, NR, CI) VALUES (" + SqlText(r.id) + ", " + std::to_string(r.nr) + ", " +
                           SqlText(r.ci) + ")"));
  }

  static std::vector<Order> Orders() {
    auto idnr = [](const Row& r) { return Pad(r.id, kIdWidth) + Str5(r.nr); };
    return {
        {"IDNR", idnr},
        {"IDDESC", idnr, true},
        {"ID", [](const Row& r) { return Pad(r.id, kIdWidth); }},
        {"NRID", [](const Row& r) { return Str5(r.nr) + Pad(r.id, kIdWidth); }},
        {"CIID", [](const Row& r) { return Upper(Pad(r.ci, 4) + Pad(r.id, kIdWidth)); }},
        {"IDCI", [](const Row& r) { return Upper(Pad(r.id, kIdWidth) + Pad(r.ci, 4)); }},
        {"", nullptr},
    };
  }

  std::vector<int64_t> Expected(const Order& o, const Filter& f, std::optional<String> lo = std::nullopt,
                                std::optional<String> hi = std::nullopt) const {
    std::vector<Row> rows;
    for (const Row& r : model_) {
      if (!f.passes(r)) continue;
      if (lo && o.key(r) < *lo) continue;
      if (hi && o.key(r).substr(0, hi->size()) > *hi) continue;
      rows.push_back(r);
    }
    if (o.key)
      std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        String ka = o.key(a), kb = o.key(b);
        if (ka != kb) return o.descending ? ka > kb : ka < kb;
        return o.descending ? a.recno > b.recno : a.recno < b.recno;
      });
    std::vector<int64_t> out;
    for (const Row& r : rows) out.push_back(r.recno);
    return out;
  }

  void Apply(const Order& o, const Filter& f) {
    table_->SetScoped(false);
    table_->SetIndexName(Utf8ToString(o.tag));
    table_->SetFilter(f.text);
    table_->SetFiltered(true);
  }


  std::vector<Row> model_;
  std::unique_ptr<TAdsTable> table_;
};

TEST_F(FilteredWalkTest, FiltersOnTheLeadingFieldWalkAndCountLikeTheModelInEveryOrder) {
  auto nr_over = [](int n) { return [n](const Row& r) { return r.nr > n; }; };
  const std::vector<Filter> filters = {
      IdIs(u"ID = 'AB'", u"AB"),             // shorter than the field
      IdIs(u"ID = 'AB '", u"AB "),           // a trailing blank: AB itself and AB C
      IdIs(u"ID = 'AB C  '", u"AB C  "),     // the field's width, blanks included
      IdIs(u"ID = 'ABCDEF'", u"ABCDEF"),     // the field's width
      IdIs(u"ID = 'ABCDEFG'", u"ABCDEFG"),   // longer than the field: nothing
      IdIs(u"ID = 'AB%'", u"AB%"),
      IdIs(u"ID = 'AB_'", u"AB_"),
      IdIs(u"ID = 'AB*'", u"AB*"),
      IdIs(u"ID = 'AB?'", u"AB?"),
      IdIs(u"ID = 'AB['", u"AB["),
      IdIs(u"ID = \"A'B\"", u"A'B"),
      IdIs(u"ID = 'A\"B'", u"A\"B"),
      IdIs(u"ID = '\u00C4'", u"\u00C4"),
      IdIs(u"ID = 'A'", u"A"),  // A\u00C4 continues beyond ASCII
      IdIs(u"ID = 'a'", u"a"),  // case-sensitive, also where the key ignores case
      IdIs(u"ID = ''", u""),
      IdIs(u"ID = 'A' .AND. ID = 'AB'", u"AB"),
      {u"ID = 'AB' .AND. NR > 4", [&](const Row& r) { return StartsPadded(r.id, kIdWidth, u"AB") && nr_over(4)(r); }},
      {u"NR > 4 .AND. ID = 'A'", [&](const Row& r) { return nr_over(4)(r) && StartsPadded(r.id, kIdWidth, u"A"); }},
      {u"ID = 'AB' .OR. ID = 'B'",
       [](const Row& r) { return StartsPadded(r.id, kIdWidth, u"AB") || StartsPadded(r.id, kIdWidth, u"B"); }},
      {u".NOT. ID = 'AB'", [](const Row& r) { return !StartsPadded(r.id, kIdWidth, u"AB"); }},
      {u"ID <> 'A'", [](const Row& r) { return !StartsPadded(r.id, kIdWidth, u"A"); }},
      {u"ID == 'AB    '", [](const Row& r) { return Pad(r.id, kIdWidth) == u"AB    "; }},
      {u"CI = 'ab' .AND. ID = 'AB'",
       [](const Row& r) { return Upper(r.ci).substr(0, 2) == u"AB" && StartsPadded(r.id, kIdWidth, u"AB"); }},
  };
  table_->AdsTableOptions.AdsFilterOptions = RESPECT_WHEN_COUNTING;
  for (const Order& o : Orders()) {
    for (const Filter& f : filters) {
      SCOPED_TRACE(std::string(o.tag) + " / " + StringToUtf8(f.text));
      Apply(o, f);
      std::vector<int64_t> want = Expected(o, f);
      EXPECT_EQ(RecNosForward(*table_), want);
      EXPECT_EQ(RecNosBackward(*table_), want);
      EXPECT_EQ(table_->RecordCount(), int64_t(want.size()));
    }
  }
  // The data tell the cases apart: a trailing blank admits AB itself besides AB C, and the
  // width-long text only AB C.
  Order idnr = Orders()[0];
  EXPECT_GT(Expected(idnr, IdIs(u"", u"AB ")).size(), Expected(idnr, IdIs(u"", u"AB C  ")).size());
  EXPECT_GT(Expected(idnr, IdIs(u"", u"AB C  ")).size(), 0u);
  EXPECT_GT(Expected(idnr, IdIs(u"", u"AB")).size(), Expected(idnr, IdIs(u"", u"AB ")).size());
}

TEST_F(FilteredWalkTest, ScopesAndSeeksCombineWithTheFilter) {
  Order idnr = Orders()[0];
  struct Case {
    Filter filter;
    const char16_t* lo;
    const char16_t* hi;
  };
  const std::vector<Case> cases = {
      {IdIs(u"ID = 'AB'", u"AB"), u"A", u"AB"},       // the scope holds the filter's keys
      {IdIs(u"ID = 'AB'", u"AB"), u"AB%", u"AB_"},
      {IdIs(u"ID = 'A'", u"A"), u"AB", u"ABC"},       // the filter holds the scope's keys
      {IdIs(u"ID = 'AB'", u"AB"), u"B", u"Z"},        // nothing in common
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.filter.text) + " " + StringToUtf8(c.lo) + ".." + StringToUtf8(c.hi));
    Apply(idnr, c.filter);
    table_->SetScopeStart(c.lo);
    table_->SetScopeEnd(c.hi);
    table_->SetScoped(true);
    std::vector<int64_t> want = Expected(idnr, c.filter, String(c.lo), String(c.hi));
    EXPECT_EQ(RecNosForward(*table_), want);
    EXPECT_EQ(RecNosBackward(*table_), want);
  }
  // Seeks under the filter find the first admitted key at or after the text.
  for (const Order& o : {Orders()[0], Orders()[1]}) {
    Filter f = IdIs(u"ID = 'AB'", u"AB");
    Apply(o, f);
    std::vector<int64_t> order = Expected(o, f);
    ASSERT_GT(order.size(), 4u);
    for (const char16_t* text : {u"A", u"AB", u"AB C", u"ABC", u"AB_", u"AC", u"B"}) {
      SCOPED_TRACE(std::string(o.tag) + " seek " + StringToUtf8(text));
      const String key(text);
      int64_t want = 0;
      for (int64_t recno : order) {
        const String k = o.key(model_[size_t(recno - 1)]);
        if (o.descending ? k.substr(0, key.size()) <= key : k >= key) {
          want = recno;
          break;
        }
      }
      bool found = table_->AdsSeek(text, stSOFT);
      EXPECT_EQ(table_->Eof() ? 0 : table_->RecNo(), want);
      bool hard_found = want != 0 && o.key(model_[size_t(want - 1)]).substr(0, key.size()) == key;
      EXPECT_EQ(found, hard_found);
    }
  }
}

TEST_F(FilteredWalkTest, AWalkSeesWritesOfItsConnectionAndRowsOfAnother) {
  Order idnr = Orders()[0];
  Filter f = IdIs(u"ID = 'AB'", u"AB");
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    Apply(idnr, f);
    std::vector<int64_t> before = Expected(idnr, f);
    ASSERT_GT(before.size(), 20u);
    forward ? table_->First() : table_->Last();
    for (int i = 0; i < 10; ++i) forward ? table_->Next() : table_->Prior();  // read ahead by now
    const int64_t here = table_->RecNo();
    ASSERT_EQ(here, before[forward ? 10 : before.size() - 11]);
    const Row current = model_[size_t(here - 1)];
    // Through another table object of the connection: one record ahead leaves the filter, one
    // joins it ahead of the walk (the key of the record in view), one joins it behind.
    auto other = OpenTable<TAdsTable>(u"P");
    const int64_t leaving = before[forward ? 13 : before.size() - 14];
    other->AdsGotoRecord(leaving);
    other->Edit();
    other->FieldByName(u"ID").SetAsString(u"AA");
    other->Post();
    model_[size_t(leaving - 1)].id = u"AA";
    for (const String& id : {current.id, String(forward ? u"AB" : u"AB_")}) {
      other->Append();
      other->FieldByName(u"ID").SetAsString(id);
      other->FieldByName(u"NR").SetAsInteger(id == current.id ? current.nr : (forward ? 0 : 10));
      other->Post();
      model_.push_back({other->RecNo(), id, id == current.id ? current.nr : (forward ? 0 : 10), u""});
    }
    const std::vector<int64_t> got = RecNosStepping(*table_, forward);
    EXPECT_EQ(got, RecNosPast(Expected(idnr, f), here, forward));
    // The new record with the key in view comes after it in record order: ahead only forward.
    EXPECT_EQ(std::find(got.begin(), got.end(), model_.back().recno - 1) != got.end(), forward);
  }
  // Rows another connection commits: new ones inside and outside the filter, one moved into it.
  TAdsConnection second;
  second.OpenDatabase(dir_.File("t.db"));
  int64_t next = model_.back().recno + 1;
  for (const Row& r : {Row{next, u"AB", 3, u""}, Row{next + 1, u"ABX", 0, u""}, Row{next + 2, u"AA", 1, u""}}) {
    Insert(second, r);
    model_.push_back(r);
  }
  second.Execute(u"UPDATE P SET ID = 'AB?' WHERE rowid = 2");
  model_[1].id = u"AB?";
  for (const Order& o : Orders()) {
    SCOPED_TRACE(std::string("second connection, ") + o.tag);
    Apply(o, f);
    std::vector<int64_t> want = Expected(o, f);
    EXPECT_EQ(RecNosForward(*table_), want);
    EXPECT_EQ(RecNosBackward(*table_), want);
  }
}

TEST_F(FilteredWalkTest, FirstAndLastReadAgainSeeEveryChangeSinceTheLastRead) {
  TAdsConnection second;
  second.OpenDatabase(dir_.File("t.db"));
  auto other = OpenTable<TAdsTable>(u"P");  // another table object of the same connection
  const Filter f = IdIs(u"ID = 'AB'", u"AB");
  for (const Order& o : {Orders().front(), Orders().back()}) {  // an index order and natural order
    SCOPED_TRACE(o.tag);
    Apply(o, f);
    auto first = [&] { return table_->First(), table_->Eof() ? 0 : table_->RecNo(); };
    auto last = [&] { return table_->Last(), table_->Bof() ? 0 : table_->RecNo(); };
    auto want_first = [&] { return Expected(o, f).front(); };
    auto want_last = [&] { return Expected(o, f).back(); };
    // Every change comes between two reads of the same end.
    const int64_t first_before = want_first(), last_before = want_last();
    EXPECT_EQ(first(), first_before);
    // The first record leaves the filter through the connection, in a transaction not yet committed.
    conn_.Execute(u"BEGIN");
    other->AdsGotoRecord(first_before);
    other->Edit();
    other->FieldByName(u"ID").SetAsString(u"ZZ");
    other->Post();
    model_[size_t(first_before - 1)].id = u"ZZ";
    EXPECT_EQ(first(), want_first());
    conn_.Execute(u"COMMIT");
    EXPECT_EQ(last(), last_before);
    // The last one leaves it through another connection.
    second.Execute(Utf8ToString("UPDATE P SET ID = 'ZZ' WHERE rowid = " + std::to_string(last_before)));
    model_[size_t(last_before - 1)].id = u"ZZ";
    EXPECT_EQ(last(), want_last());
    // Another connection puts records before the first and after the last.
    const int64_t low = o.key ? 1 : 2;  // in natural order the record number decides
    ASSERT_NE(first(), low);
    second.Execute(Utf8ToString("UPDATE P SET ID = 'AB', NR = 0 WHERE rowid = " + std::to_string(low)));
    model_[size_t(low - 1)].id = u"AB", model_[size_t(low - 1)].nr = 0;
    EXPECT_EQ(first(), low);
    Row added{int64_t(model_.size()) + 1, u"AB_", 10, u""};
    ASSERT_NE(last(), added.recno);
    Insert(second, added);
    model_.push_back(added);
    EXPECT_EQ(last(), added.recno);
    // Unchanged: the same again, each end its own.
    EXPECT_EQ(first(), low);
    EXPECT_EQ(last(), added.recno);
    EXPECT_EQ(first(), low);
    // A filter of its own is read anew.
    const Filter g = IdIs(u"ID = 'A'", u"A");
    Apply(o, g);
    EXPECT_EQ(first(), Expected(o, g).front());
  }
}

TEST_F(FilteredWalkTest, ACharacterColumnDeclaredByAnotherClientKeepsNumbersItsAffinityMade) {
  // STRING is a character type to the engine, but SQLite gives it numeric affinity: 12 and 125 are
  // stored as numbers and still pass ID = '12' as their text does. The engine's CHAR keeps text.
  ASSERT_EQ(sqlite3_exec(conn_.Engine().db(),
                         "CREATE TABLE S (ID STRING(6), C CHAR(6));"
                         "INSERT INTO S VALUES ('12', '12'), (125, 125), ('12x', '12x'), (13, 13), (12, 12), (NULL, NULL);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto s = OpenTable<TAdsTable>(u"S");
  for (const char16_t* filter : {u"ID = '12'", u"C = '12'"}) {
    SCOPED_TRACE(StringToUtf8(filter));
    s->SetFilter(filter);
    s->SetFiltered(true);
    EXPECT_EQ(RecNosForward(*s), (std::vector<int64_t>{1, 2, 3, 5}));
    s->SetFiltered(false);
  }
}

TEST_F(FilteredWalkTest, FirstAndLastReadAgainAfterARollbackSeeTheRowsItTookAway) {
  auto other = OpenTable<TAdsTable>(u"P");
  const Filter f = IdIs(u"ID = 'AB'", u"AB");
  // The whole transaction, or back to a savepoint inside it in every way, twice over.
  std::vector<std::optional<SavepointRollback::Way>> undos = {std::nullopt};
  for (SavepointRollback::Way way : SavepointRollback::Ways()) undos.push_back(way);
  for (const auto& undo : undos) {
    for (const Order& o : {Orders().front(), Orders().back()}) {  // an index order and natural order
      SCOPED_TRACE(std::string(undo ? SavepointRollback::Name(*undo) : "ROLLBACK") + ", " + o.tag);
      Apply(o, f);
      const int64_t last_before = Expected(o, f).back();
      table_->Last();
      ASSERT_EQ(table_->RecNo(), last_before);
      conn_.Execute(u"BEGIN");
      std::optional<SavepointRollback> to_savepoint;
      if (undo) {
        conn_.Execute(u"SAVEPOINT s");
        to_savepoint.emplace(conn_, *undo, "s");
      }
      for (int round = 0; round < (undo ? 2 : 1); ++round) {
        // A record after every other one joins the filter, is read, and goes again.
        other->Append();
        other->FieldByName(u"ID").SetAsString(u"AB_");
        other->FieldByName(u"NR").SetAsInteger(10);
        other->Post();
        const int64_t added = other->RecNo();
        table_->Last();
        EXPECT_EQ(table_->RecNo(), added);
        if (undo)
          to_savepoint->Run();
        else
          conn_.Execute(u"ROLLBACK");
        table_->Last();
        EXPECT_EQ(table_->RecNo(), last_before);
        EXPECT_EQ(RecNosBackward(*table_), Expected(o, f));
      }
      if (undo) conn_.Execute(u"ROLLBACK");
    }
  }
}
