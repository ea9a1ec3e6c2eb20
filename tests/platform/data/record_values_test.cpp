// The record in view shows exactly its own values, whatever record, order or post came before:
// read-ahead rows, the record in view and the pending record reuse their buffers.
#include <algorithm>
#include <optional>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "tests/platform/data/table_fixture.h"

namespace {

// One record as the fixture holds it. Empty text stands for an empty or null value, and
// std::nullopt marks a null number.
struct Expected {
  int64_t recno;
  const char16_t* name;
  const char16_t* konto;
  const char16_t* datum;
  std::optional<double> betrag;
  const char16_t* aktiv;
  const char16_t* notiz;
  std::optional<int> nr;
};

// The fixture's rows, by record number.
const Expected kKunden[] = {
    {1, u"Meier", u"200", u"05.01.2024", 150.5, u"True", u"erste", 1},
    {2, u"Abel", u"100", u"01.02.2024", 20, u"False", u"", 2},
    {3, u"Schulz", u"300", u"15.03.2023", 999.99, u"True", u"", 3},
    {4, u"Meyer", u"200", u"01.01.2024", 75, u"False", u"vierte", 4},
    {5, u"Abelt", u"100", u"", std::nullopt, u"", u"", 5},
    {6, u"Zander", u"400", u"31.12.2024", -5, u"True", u"sechste", 6},
};

// Checks every field of the record in view. Null numbers read as 0 through AsFloat and AsInteger,
// dates read as day.month.year, and BILD is expected to be null.
void ExpectRecord(TAdsTable& t, const Expected& e) {
  SCOPED_TRACE(testing::Message() << "record " << e.recno);
  EXPECT_EQ(t.RecNo(), e.recno);
  EXPECT_EQ(t.FieldByName(u"NAME").AsString(), e.name);
  EXPECT_EQ(t.FieldByName(u"KONTO").AsString(), e.konto);
  EXPECT_EQ(t.FieldByName(u"DATUM").AsString(), e.datum);
  EXPECT_EQ(t.FieldByName(u"BETRAG").IsNull(), !e.betrag);
  EXPECT_DOUBLE_EQ(t.FieldByName(u"BETRAG").AsFloat(), e.betrag.value_or(0));
  EXPECT_EQ(t.FieldByName(u"AKTIV").AsString(), e.aktiv);
  EXPECT_EQ(t.FieldByName(u"NOTIZ").AsString(), e.notiz);
  EXPECT_TRUE(t.FieldByName(u"BILD").IsNull());
  EXPECT_EQ(t.FieldByName(u"NR").IsNull(), !e.nr);
  EXPECT_EQ(t.FieldByName(u"NR").AsInteger(), e.nr.value_or(0));
}

}  // namespace

TEST_F(TableTest, EveryRecordOfAWalkShowsItsOwnValues) {
  struct Case {
    const char16_t* index;
    std::vector<int64_t> order;
  } cases[] = {
      {u"", {1, 2, 3, 4, 5, 6}},
      {u"NAME", {2, 5, 1, 4, 3, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index '" << StringToUtf8(c.index) << "'");
    table_->SetIndexName(c.index);
    // Twice each way: the second walk reads into the buffers the first one left.
    for (int round = 0; round < 2; ++round) {
      size_t k = 0;
      for (table_->First(); !table_->Eof(); table_->Next()) {
        ASSERT_LT(k, c.order.size());
        // kKunden is indexed by record number minus one.
        ExpectRecord(*table_, kKunden[c.order[k++] - 1]);
      }
      EXPECT_EQ(k, c.order.size());
      for (table_->Last(); !table_->Bof(); table_->Prior()) {
        ASSERT_GT(k, 0u);
        ExpectRecord(*table_, kKunden[c.order[--k] - 1]);
        // Stops once the first record in order has been checked, so no Prior is made before it.
        if (k == 0) break;
      }
      EXPECT_EQ(k, 0u);
    }
  }
}

TEST_F(TableTest, EveryRecordOfAScopeShowsItsOwnValues) {
  table_->SetIndexName(u"KONTODAT");
  // Account 200 holds 4 (01.01.2024) and 1 (05.01.2024); account 100 holds 5 (no date) and 2.
  const std::pair<const char16_t*, std::vector<int64_t>> scopes[] = {
      {u"200", {4, 1}}, {u"100", {5, 2}}, {u"200", {4, 1}}, {u"999", {}}, {u"400", {6}}};
  for (const auto& [konto, recs] : scopes) {
    SCOPED_TRACE(testing::Message() << "account " << StringToUtf8(konto));
    table_->SetScopeStart(konto);
    table_->SetScopeEnd(konto);
    table_->SetScoped(true);
    // Switching on keeps a record in view that lies within the scope, else shows its first.
    EXPECT_EQ(table_->Eof(), recs.empty());
    if (!table_->Eof()) {
      const int64_t shown = table_->RecNo();
      ASSERT_NE(std::find(recs.begin(), recs.end(), shown), recs.end()) << shown;
      ExpectRecord(*table_, kKunden[shown - 1]);
    }
    size_t k = 0;
    for (table_->First(); !table_->Eof(); table_->Next()) {
      ASSERT_LT(k, recs.size());
      ExpectRecord(*table_, kKunden[recs[k++] - 1]);
    }
    EXPECT_EQ(k, recs.size());
    table_->SetScoped(false);
  }
}

TEST_F(TableTest, AnAppendedRecordHoldsOnlyTheValuesSetForIt) {
  table_->Append();
  // NAME is ten characters wide, so the eleventh letter is dropped.
  table_->FieldByName(u"NAME").SetAsString(u"Langername1");  // one letter beyond the width
  table_->FieldByName(u"KONTO").SetAsString(u"123  ");
  table_->FieldByName(u"DATUM").SetAsDateTime(EncodeDate(2025, 1, 2));
  table_->FieldByName(u"BETRAG").SetAsFloat(12.5);
  table_->FieldByName(u"AKTIV").SetAsBoolean(true);
  table_->FieldByName(u"NOTIZ").SetAsString(u"mit Blanks  ");
  table_->FieldByName(u"NR").SetAsInteger(7);
  table_->Post();
  // KONTO loses its trailing blanks but NOTIZ keeps them.
  const Expected first{7, u"Langername", u"123", u"02.01.2025", 12.5, u"True", u"mit Blanks  ", 7};
  ExpectRecord(*table_, first);

  table_->Append();
  table_->FieldByName(u"NAME").SetAsString(u"Zwischenwert");
  // The later value replaces the earlier one. Fields never set read as empty or null.
  table_->FieldByName(u"NAME").SetAsString(u"Kurz");
  table_->Post();
  const Expected second{8, u"Kurz", u"", u"", std::nullopt, u"", u"", std::nullopt};
  ExpectRecord(*table_, second);

  table_->Append();
  table_->FieldByName(u"KONTO").SetAsString(u"9");
  table_->Post();
  const Expected third{9, u"", u"9", u"", std::nullopt, u"", u"", std::nullopt};
  ExpectRecord(*table_, third);

  // As the table holds them, read by another table object.
  auto other = Open();
  for (const Expected& e : {first, second, third}) {
    other->AdsGotoRecord(e.recno);
    ExpectRecord(*other, e);
  }
  // An edit starts from the record in view, not from the last record appended.
  table_->AdsGotoRecord(2);
  table_->Edit();
  table_->FieldByName(u"NR").SetAsInteger(22);
  table_->Post();
  // Record 2's values with only NR changed.
  Expected edited = kKunden[1];
  edited.nr = 22;
  other->AdsGotoRecord(2);
  ExpectRecord(*other, edited);
}

TEST_F(TableTest, PostsOfDifferentFieldsInTurnEachWriteTheirOwn) {
  struct Post {
    const char16_t* name;
    const char16_t* konto;  // null: not set
    std::optional<int> nr;  // not set when empty
  } posts[] = {
      {u"A", u"1", std::nullopt}, {u"B", nullptr, 2}, {u"C", u"3", std::nullopt}, {u"D", nullptr, 4}, {u"E", u"5", 5},
  };
  for (const auto& p : posts) {
    table_->Append();
    table_->FieldByName(u"NAME").SetAsString(p.name);
    if (p.konto) table_->FieldByName(u"KONTO").SetAsString(p.konto);
    if (p.nr) table_->FieldByName(u"NR").SetAsInteger(*p.nr);
    table_->Post();
  }
  auto other = Open();
  int64_t recno = 7;
  for (const auto& p : posts) {
    other->AdsGotoRecord(recno);
    // An unset KONTO reads as empty and an unset NR as null.
    Expected e{recno++, p.name, p.konto ? p.konto : u"", u"", std::nullopt, u"", u"", p.nr};
    ExpectRecord(*other, e);
  }
}

TEST_F(TableTest, FieldByNameFindsEachFieldInAnyOrder) {
  const char16_t* names[] = {u"NAME", u"KONTO", u"DATUM", u"BETRAG", u"AKTIV", u"NOTIZ", u"BILD", u"NR"};
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {0, 7, 1, 6, 2, 5, 3, 4}, {3, 3, 6, 0, 6, 0}};
  for (const auto& order : orders)
    for (int i : order) {
      EXPECT_EQ(table_->FieldByName(names[i]).Index(), i) << StringToUtf8(names[i]);
      EXPECT_EQ(table_->FieldByName(AnsiLowerCase(names[i])).Index(), i) << StringToUtf8(names[i]);
    }
  EXPECT_THROW(table_->FieldByName(u"NAMEN"), EDatabaseError);
  // FindField needs the whole name, and returns null instead of raising.
  EXPECT_EQ(table_->FindField(u"NAM"), nullptr);
  EXPECT_EQ(table_->FieldByName(u"NR").Index(), 7);  // after a failed look-up
}
