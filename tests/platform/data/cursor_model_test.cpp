// Walks of a table with long runs of repeated keys, checked against a plain in-memory model of
// the same rows: every order, forward and backward, under scopes and filters, across writes of
// the connection and seeks on a case-insensitive key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/ads_table.h"
#include "tests/support/db_fixture.h"
#include "tests/support/record_walks.h"

namespace {

struct Row {
  int64_t recno;
  std::string k;   // Char(3), keys padded to 3
  std::string ci;  // CIChar(4), mixed letter case
  int n;
};

std::string Pad(std::string s, size_t width) {
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// How the model orders and selects, mirroring one tag, one scope and one filter.
struct View {
  const char* tag = "";
  std::function<std::string(const Row&)> key;
  bool descending = false;
  std::optional<std::string> lo, hi;  // key texts as the model compares them
  const char16_t* filter = u"";       // xBase filter, "" for none
  std::function<bool(const Row&)> passes = [](const Row&) { return true; };
};

View Order(const char* tag, std::function<std::string(const Row&)> key, bool descending = false) {
  View v;
  v.tag = tag;
  v.key = std::move(key);
  v.descending = descending;
  return v;
}

}  // namespace

class CursorModelTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    conn_.Execute(u"CREATE TABLE T (K Char(3), CI CIChar(4), N Integer)");
    // 300 rows; keys from five values with long runs, spread over the record numbers.
    const char* keys[] = {"A", "B", "BB", "C", "D"};
    const char* cis[] = {"abc", "ABD", "Abc", "xyZ", "XYZ", "abC"};
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::string sql;
    for (int i = 1; i <= 300; ++i) {
      // Runs: the key stays for a stretch of records, then jumps.
      const char* k = keys[(i / 37 + (next() % 4 == 0 ? 1 : 0)) % 5];
      const char* ci = cis[next() % 6];
      int n = int(next() % 50) - 10;
      model_.push_back({i, Pad(k, 3), ci, n});
      sql += std::string(sql.empty() ? "" : ",") + "('" + k + "','" + ci + "'," + std::to_string(n) + ")";
    }
    conn_.Execute(Utf8ToString("INSERT INTO T VALUES " + sql));
    conn_.Execute(u"CREATE INDEX K ON T (K)");
    conn_.Execute(u"CREATE INDEX CI ON T (CI)");
    conn_.Execute(u"CREATE INDEX N ON T (N)");
    table_ = OpenTable<TAdsTable>(u"T");
    table_->AdsCreateIndex(u"", u"KDESC", u"K", u"", u"", optDESCENDING);
  }

  // Record numbers of the view in its order, from the model.
  std::vector<int64_t> Expected(const View& v) const {
    std::vector<Row> rows;
    for (const Row& r : model_) {
      std::string k = v.key(r);
      if (v.lo && k < *v.lo) continue;
      if (v.hi && k.substr(0, v.hi->size()) > *v.hi) continue;
      if (v.passes(r)) rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      std::string ka = v.key(a), kb = v.key(b);
      if (ka != kb) return v.descending ? ka > kb : ka < kb;
      return v.descending ? a.recno > b.recno : a.recno < b.recno;
    });
    std::vector<int64_t> out;
    for (const Row& r : rows) out.push_back(r.recno);
    return out;
  }

  void Apply(TAdsTable& t, const View& v, std::optional<std::u16string> lo = std::nullopt,
             std::optional<std::u16string> hi = std::nullopt) {
    t.SetScoped(false);
    t.SetIndexName(Utf8ToString(v.tag));
    t.SetFilter(v.filter);
    t.SetFiltered(*v.filter != 0);
    if (lo || hi) {
      t.SetScopeStart(lo.value_or(u""));
      t.SetScopeEnd(hi.value_or(u""));
      t.SetScoped(true);
    }
  }


  static View ByK() { return Order("K", [](const Row& r) { return r.k; }); }
  static View ByKDesc() { return Order("KDESC", [](const Row& r) { return r.k; }, true); }
  static View ByCi() { return Order("CI", [](const Row& r) { return Upper(Pad(r.ci, 4)); }); }
  static View ByN() {
    return Order("N", [](const Row& r) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%08d", r.n + 1000);  // sorts as the numbers do
      return std::string(buf);
    });
  }

  std::vector<Row> model_;
  std::unique_ptr<TAdsTable> table_;
};

TEST_F(CursorModelTest, EveryOrderWalksLikeTheModelBothWays) {
  struct Case {
    View view;
    std::optional<std::u16string> lo, hi;
  };
  std::vector<Case> cases;
  for (View v : {ByK(), ByKDesc(), ByCi(), ByN()}) cases.push_back({v, std::nullopt, std::nullopt});
  {
    View v = ByK();
    v.lo = "B  ", v.hi = "BB";  // scope of keys B .. BB (the upper end by prefix)
    cases.push_back({v, u"B", u"BB"});
    v.filter = u"N > 5 .AND. N < 30";
    v.passes = [](const Row& r) { return r.n > 5 && r.n < 30; };
    cases.push_back({v, u"B", u"BB"});
  }
  {
    View v = ByKDesc();
    v.lo = "B", v.hi = "C";
    cases.push_back({v, u"B", u"C"});
  }
  {
    View v = ByCi();
    v.lo = "ABD", v.hi = "XYZ";  // scope texts in lower case: the key ignores letter case
    v.filter = u"N > 0";
    v.passes = [](const Row& r) { return r.n > 0; };
    cases.push_back({v, u"abd", u"xyz"});
  }
  {
    View v = ByN();
    v.lo = "00000995", v.hi = "00001020";  // -5 .. 20
    cases.push_back({v, u"-5", u"20"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view.tag) + " " + StringToUtf8(c.view.filter) + " " +
                 StringToUtf8(c.lo.value_or(u"-")) + ".." + StringToUtf8(c.hi.value_or(u"-")));
    Apply(*table_, c.view, c.lo, c.hi);
    std::vector<int64_t> want = Expected(c.view);
    ASSERT_GT(want.size(), 3u);
    EXPECT_EQ(RecNosForward(*table_), want);
    EXPECT_EQ(RecNosBackward(*table_), want);
    EXPECT_EQ(table_->RecordCount(), 300);  // the plain data set counts everything
    // Skips of several records land where the model says.
    table_->First();
    for (size_t i = 0; i + 7 < want.size(); i += 7) {
      ASSERT_EQ(table_->RecNo(), want[i]) << i;
      table_->MoveBy(7);
    }
  }
}

TEST_F(CursorModelTest, AWalkSeesWritesOfTheConnectionAtItsNextMove) {
  auto other = OpenTable<TAdsTable>(u"T");  // a second cursor on the same connection
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    View v = ByK();
    Apply(*table_, v);
    std::vector<int64_t> before = Expected(v);
    forward ? table_->First() : table_->Last();
    for (int i = 0; i < 40; ++i) forward ? table_->Next() : table_->Prior();  // rows are read ahead by now
    int64_t here = table_->RecNo();
    size_t at = size_t(std::find(before.begin(), before.end(), here) - before.begin());
    ASSERT_EQ(at, forward ? 40u : before.size() - 41);
    // Ahead of the walk: one record leaves it (new key behind it), one is deleted, one is new
    // with the key of the record in view.
    int64_t moved = before[forward ? at + 3 : at - 3];
    int64_t gone = before[forward ? at + 5 : at - 5];
    const std::string behind = forward ? "0" : "Z";
    other->AdsGotoRecord(moved);
    other->Edit();
    other->FieldByName(u"K").SetAsString(Utf8ToString(behind));
    other->Post();
    other->AdsGotoRecord(gone);
    other->Delete();
    other->Append();
    const Row& current = *std::find_if(model_.begin(), model_.end(), [&](const Row& r) { return r.recno == here; });
    other->FieldByName(u"K").SetAsString(Utf8ToString(current.k));
    other->FieldByName(u"N").SetAsInteger(1);
    other->Post();
    int64_t added = other->RecNo();
    for (Row& r : model_)
      if (r.recno == moved) r.k = Pad(behind, 3);
    model_.erase(std::remove_if(model_.begin(), model_.end(), [&](const Row& r) { return r.recno == gone; }),
                 model_.end());
    model_.push_back({added, current.k, "", 1});

    const std::vector<int64_t> got = RecNosStepping(*table_, forward);
    EXPECT_EQ(got, RecNosPast(Expected(v), here, forward));
  }
}

TEST_F(CursorModelTest, SeeksOnACaseInsensitiveKeyIgnoreLetterCase) {
  View v = ByCi();
  Apply(*table_, v);
  std::vector<int64_t> order = Expected(v);
  auto first_with = [&](const std::string& upper) -> int64_t {
    for (int64_t recno : order)
      if (Upper(model_[size_t(recno - 1)].ci).rfind(upper, 0) == 0) return recno;
    return 0;
  };
  struct Case {
    const char16_t* text;
    const char* upper;
  } cases[] = {{u"abc", "ABC"}, {u"ABC", "ABC"}, {u"aBd", "ABD"}, {u"xyz", "XYZ"}, {u"Xy", "XY"}, {u"a", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    ASSERT_NE(first_with(c.upper), 0);
    EXPECT_TRUE(table_->AdsSeek(c.text, stHARD));
    EXPECT_EQ(table_->RecNo(), first_with(c.upper));
  }
  EXPECT_FALSE(table_->AdsSeek(u"abe", stHARD));
  EXPECT_FALSE(table_->AdsSeek(u"abe", stSOFT));  // soft: on the next key, XYZ
  EXPECT_EQ(table_->RecNo(), first_with("XYZ"));
}
