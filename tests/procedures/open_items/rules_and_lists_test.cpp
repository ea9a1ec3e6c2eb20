// The open-items selection rules, row-writer helpers and the two owning lists, case by case.
#include <gtest/gtest.h>

#include "host/call_frame.h"
#include "platform/rtl/sysutils.h"
#include "procedures/lookups.h"
#include "procedures/open_items/credit_list.h"
#include "procedures/open_items/retention_list.h"
#include "procedures/open_items/row_writer.h"
#include "procedures/open_items/selection_rules.h"
#include "tables/ads_orv_table.h"
#include "tests/procedures/open_items/book_fixture.h"

using namespace open_items;

namespace {

TEST(OpenItemsRules, TypeLettersAndTheirAdmission) {
  // GetOPChar yields the type's first character, and a blank for an empty type; " 1" gives the
  // blank, not the digit.
  EXPECT_EQ(GetOPChar(u""), u' ');
  EXPECT_EQ(GetOPChar(u" 1"), u' ');
  EXPECT_EQ(GetOPChar(u"10"), u'1');
  struct Case {
    char16_t letter;
    const char16_t* types;
    bool admitted;
  } cases[] = {
      {u'5', u"", true},   {u'5', u"  ", true},  {u'A', u"a", false}, {u'0', u"01", true},
      {u' ', u"01", false}, {u' ', u"0 1", true}, {u' ', u"1 ", true}, {u',', u"0,1", true},
  };
  // An empty or all-blank type list admits every letter. Otherwise the letter must occur in the
  // list itself, case-sensitively and with commas counted as ordinary characters. A blank letter
  // is admitted only where the list holds a blank next to other letters, as in "0 1".
  for (const auto& c : cases)
    EXPECT_EQ(IsAdmittedType(c.letter, c.types), c.admitted) << char(c.letter) << " in '" << StringToUtf8(c.types) << "'";
}

TEST(OpenItemsRules, PartyNumbersCompareRightAligned) {
  struct Case {
    const char16_t *von, *bis, *ref;
    bool inside;
  } cases[] = {
      {u"100", u"", u"99", false},      {u"", u"", u"anything", true}, {u"99999", u"", u"100000", false},
      {u"10000", u"", u"{n/a}", true},  {u"", u"99999", u"{n/a}", false}, {u"99", u"100", u"100", true},
      {u"99", u"100", u"99", true},     {u"99", u"100", u"101", false},
  };
  // Empty bounds admit anything, and both ends are inclusive. Shorter numbers are lined up on the
  // right, so 99 lies inside 99..100. The comparison stays textual, so "{n/a}" passes a lower
  // bound of 10000, fails an upper bound of 99999, and 100000 fails a lower bound of 99999.
  for (const auto& c : cases)
    EXPECT_EQ(IsInFilter(c.von, c.bis, c.ref), c.inside)
        << StringToUtf8(c.von) << ".." << StringToUtf8(c.bis) << " " << StringToUtf8(c.ref);
}

TEST(OpenItemsRules, DateBoundsAreInclusiveDaysAndParsedOnlyWhenReached) {
  // The bound strings below are written as DD.MM.YYYY, so this format must be set before any of
  // them is parsed.
  FormatSettings::Set({u'.', u"DD.MM.YYYY"});
  const TDateTime d = EncodeDate(2020, 12, 31);
  // With both bounds empty, even a zero date is inside.
  EXPECT_TRUE(IsInDatum(u"", u"", 0));
  EXPECT_TRUE(IsInDatum(u"31.12.2020", u"", d));
  EXPECT_FALSE(IsInDatum(u"01.01.2021", u"", d));
  EXPECT_TRUE(IsInDatum(u"", u"31.12.2020", d));
  EXPECT_FALSE(IsInDatum(u"", u"31.12.2020", d + 0.5));  // noon is after the bound's midnight
  EXPECT_FALSE(IsInDatum(u"01.01.2021", u"kein Datum", d));  // the upper bound is never parsed
  // Only an empty string means "no bound"; a single blank is parsed and throws.
  EXPECT_THROW(IsInDatum(u" ", u"", d), EConvertError);
  EXPECT_THROW(IsInDatum(u"", u"32.12.2020", d), EConvertError);
}

TEST(OpenItemsRules, MergeKeyPadsDocumentToTwentyAndPartyToFive) {
  // 4711 plus 16 blanks fills the document part to 20, and 1234 plus one blank fills the party
  // part to 5. An empty party becomes five blanks, and a document longer than 20 is kept whole (21
  // + 5 = 26).
  EXPECT_EQ(MergeKey(u"4711", u"1234"), u"4711" + String(16, u' ') + u"1234 ");
  EXPECT_EQ(MergeKey(u"4711", u""), u"4711" + String(21, u' '));
  EXPECT_EQ(MergeKey(String(21, u'x'), u"1").size(), 26u);
}

TEST(OpenItemsRowWriter, SortNumbersAndBlankPairs) {
  // Numbers are left-padded with zeros to ten digits. Longer numbers, like the eleven-digit one,
  // are returned unchanged.
  EXPECT_EQ(LfdNrSort(u"123"), u"0000000123");
  EXPECT_EQ(LfdNrSort(u""), u"0000000000");
  EXPECT_EQ(LfdNrSort(u"12345678901"), u"12345678901");
  EXPECT_EQ(LfdNrSort(u"1234567890"), u"1234567890");
  struct Case {
    const char16_t *in, *out;
  } cases[] = {{u"a  b", u"a b"},     {u"a   b", u"a  b"},  {u"a    b", u"a  b"},
               {u"a     b", u"a   b"}, {u"a b c", u"a b c"}, {u"  ", u" "}};
  // Runs of blanks are reduced pair by pair, each pair becoming one blank: 2→1, 3→2, 4→2, 5→3.
  // Single blanks stay as they are.
  for (const auto& c : cases) EXPECT_EQ(ReduceBlankPairs(c.in), c.out) << StringToUtf8(c.in);
}

TEST(OpenItemsLists, LookupsAreExactAndFindTheFirst) {
  TSEBList seb;
  EXPECT_EQ(seb.ByBeleg(u"4711"), nullptr);
  // Add returns the new item's index in the list. A fresh item starts not done, with Brutto 0.
  auto add = [&](const char16_t* beleg, double brutto) {
    auto item = std::make_unique<TSEBItem>();
    EXPECT_FALSE(item->Erledigt);
    EXPECT_EQ(item->Brutto, 0);
    item->SetBeleg(beleg);
    item->Brutto = brutto;
    return seb.Add(std::move(item));
  };
  EXPECT_EQ(add(u"4711 ", 1), 0);
  EXPECT_EQ(add(u"R1", 2), 1);
  EXPECT_EQ(add(u"R1", 3), 2);
  // ByBeleg matches exactly: no trimming of "4711 " and no case folding. Among duplicates, the
  // earliest item wins, so "R1" finds Brutto 2, not 3.
  EXPECT_EQ(seb.ByBeleg(u"4711"), nullptr);
  EXPECT_EQ(seb.ByBeleg(u"r1"), nullptr);
  ASSERT_NE(seb.ByBeleg(u"R1"), nullptr);
  EXPECT_EQ(seb.ByBeleg(u"R1")->Brutto, 2);
  EXPECT_EQ(seb.Count(), 3);
  // Items checks its index against Count. The error message carries the offending index, and
  // negative indexes throw too.
  try {
    seb.Items(3);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"Listenindex außerhalb des gültigen Bereichs (3)");
  }
  EXPECT_THROW(seb.Items(-1), EListError);
  // A key changed after the item came in is found under its new key; replacing frees the old item.
  seb.Items(0)->SetBeleg(u"R1");
  EXPECT_EQ(seb.ByBeleg(u"R1")->Brutto, 1);
  EXPECT_EQ(seb.ByBeleg(u"4711 "), nullptr);
  auto replacement = std::make_unique<TSEBItem>();
  replacement->SetBeleg(u"R9");
  // SetItem replaces item 0, so "R1" falls back to index 1 (Brutto 2).
  seb.SetItem(0, std::move(replacement));
  EXPECT_EQ(seb.ByBeleg(u"R1")->Brutto, 2);
  EXPECT_NE(seb.ByBeleg(u"R9"), nullptr);

  TGHList gh;
  auto item = std::make_unique<TGHItem>();
  EXPECT_FALSE(item->Alone);
  item->SetAdresse(u"70001");
  item->Guthaben = 5;
  gh.Add(std::move(item));
  EXPECT_EQ(gh.ByNummer(u"70001")->Guthaben, 5);
  // ByNummer does not trim, so a leading blank misses.
  EXPECT_EQ(gh.ByNummer(u" 70001"), nullptr);
  EXPECT_THROW(gh.Items(1), EListError);
}

class OpenItemsTableRules : public OpenItemsTest {
 protected:
  // Opens the named table over data module 1's connection. The caller owns the returned table.
  std::unique_ptr<TAdsOrvTable> Open(const char16_t* name) {
    auto t = std::make_unique<TAdsOrvTable>();
    t->AdsConnection = AEPSessionMgr->GetDM(1)->DataConn.get();
    t->TableName = name;
    t->Open();
    return t;
  }
};

TEST_F(OpenItemsTableRules, PartyAndAccountFollowTheTypeGroups) {
  Sql("CREATE TABLE #rows (OPTYP Char(2), SOLL Char(10), HABEN Char(10))");
  Sql("INSERT INTO #rows VALUES ('0', '1400', '12345'), ('0', '12345', '1400'), ('0', '10001', '12345'), "
      "('0', '1400', '123456'), ('1', '12345', '1400'), ('1', '1400', '12345')");
  auto t = Open(u"#rows");
  struct Case {
    char16_t type;
    const char16_t *konto, *partei;
  } rows[] = {{u'0', u"1400", u"1400"},   {u'0', u"1400", u"12345"}, {u'0', u"12345", u"10001"},
              {u'0', u"123456", u"1400"}, {u'1', u"1400", u"1400"},  {u'1', u"1400", u"12345"}};
  // Types 0 and 1 pick account and party from SOLL and HABEN as listed per row. The letters 3,
  // blank and a fall in no group and give "{n/a}" for both.
  for (const auto& r : rows) {
    SCOPED_TRACE(t->RecNo());
    EXPECT_EQ(GetKonto(r.type, *t), r.konto);
    EXPECT_EQ(GetKundeLiefersnt(r.type, *t), r.partei);
    for (char16_t other : {u'3', u' ', u'a'}) {
      EXPECT_EQ(GetKonto(other, *t), u"{n/a}");
      EXPECT_EQ(GetKundeLiefersnt(other, *t), u"{n/a}");
    }
    t->Next();
  }
  // Types in no group read no column: a table without SOLL and HABEN serves.
  Sql("CREATE TABLE #bare (X Integer)");
  Sql("INSERT INTO #bare VALUES (1)");
  auto bare = Open(u"#bare");
  EXPECT_EQ(GetKonto(u'3', *bare), u"{n/a}");
  // Type 0 reads SOLL and HABEN, so it throws on a table lacking them.
  EXPECT_THROW(GetKonto(u'0', *bare), EDatabaseError);
}

TEST_F(OpenItemsTableRules, BookingWalksLeaveTheCursorWhereTheyStop) {
  Sql("INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, SOLL, HABEN) VALUES "
      "(1, 'A', 1, '1', '1200', '70001'), (2, 'A', 2, '', '10001', '8400'), (3, 'A', 3, '0', '10001', '8500')");
  auto b = Open(u"OPBUCH");
  b->SetIndexName(u"SOPIDJ");
  auto scope = [&](const char16_t* id) {
    // The scope covers every LFD of one OPID: the id is padded to ten characters, then runs from
    // three blanks to "999".
    b->SetScoped(false);
    String p = FillBlanc(id, 10, false);
    b->SetScopeBegin(p + u"   ");
    b->SetScopeEnd(p + u"999");
    b->SetScoped(true);
  };
  scope(u"NONE");
  // No bookings in scope means every account and type test passes.
  EXPECT_TRUE(IsInKonto(*b, u"1", u"2"));
  EXPECT_TRUE(IsInOPBuchTyp(*b, u"9"));
  scope(u"A");
  EXPECT_TRUE(IsInKonto(*b, u"", u""));
  EXPECT_EQ(b->RecNo(), 1);
  // Each booking's account by its own type: 1200, {n/a}, 8500.
  EXPECT_TRUE(IsInKonto(*b, u"8500", u"8500"));
  EXPECT_EQ(b->RecNo(), 3);
  // 8400 is only booking 2's HABEN, but its blank type gives "{n/a}". The walk ends at Eof.
  EXPECT_FALSE(IsInKonto(*b, u"8400", u"8400"));
  EXPECT_TRUE(b->Eof());
  // Walks restart at the first booking. An all-blank list admits booking 1 at once.
  EXPECT_TRUE(IsInOPBuchTyp(*b, u"  "));
  EXPECT_EQ(b->RecNo(), 1);
  // "0 " skips booking 1 (type 1) and admits booking 2, whose empty type is the blank letter.
  EXPECT_TRUE(IsInOPBuchTyp(*b, u"0 "));
  EXPECT_EQ(b->RecNo(), 2);
  EXPECT_TRUE(IsInOPBuchTyp(*b, u"0"));
  EXPECT_EQ(b->RecNo(), 3);
  EXPECT_FALSE(IsInOPBuchTyp(*b, u"2"));
  EXPECT_TRUE(b->Eof());
}

TEST_F(OpenItemsTableRules, MergeScopeFindsRowsAppendedSinceAndStaysSet) {
  auto rep = Open(u"#OP2REP");
  rep->SetIndexName(u"SBELEGNR");
  // Even when nothing is found, the scope on the merge key stays set.
  EXPECT_FALSE(ExLocate(*rep, u"4711", u"1234"));
  EXPECT_TRUE(rep->Scoped());
  rep->AppendBlank();
  rep->FieldByName(u"OPBELEGNR").SetAsString(u"4711");
  rep->FieldByName(u"NUMMER").SetAsString(u"1234");
  rep->Post();
  rep->AppendBlank();
  rep->FieldByName(u"OPBELEGNR").SetAsString(u"4711");
  rep->FieldByName(u"NUMMER").SetAsString(u"12345");
  rep->Post();
  // Rows appended after the scope was set are found. "12345" does not match, because "1234" is
  // padded to "1234 ", so the scope holds one row.
  EXPECT_TRUE(ExLocate(*rep, u"4711", u"1234"));
  EXPECT_EQ(rep->RecNo(), 1);
  EXPECT_EQ(rep->RecCount(), 1);
  // A shorter document number does not act as a prefix.
  EXPECT_FALSE(ExLocate(*rep, u"471", u"1234"));
}

TEST_F(OpenItemsTableRules, DunningLevels) {
  // Keeps data module 1 current while Mahnstufe runs.
  call_frame::CurrentModuleScope current(AEPSessionMgr->GetDM(1));
  // Builds a quoted date string relative to today, e.g. day(-14) is the date two weeks ago.
  auto day = [](int offset) { return StringToUtf8(QuotedStr(DateToStr(Date() + offset))); };
  struct Case {
    std::string nmahnung, faellig;
    int mahnst;
    const char* tage;  // TAGEBISMAHNUNG, nullptr for none
    int level;
  } cases[] = {
      {day(-400), day(+30), 3, nullptr, 3},  // a next dunning date: MAHNST whatever the due date
      {"NULL", day(+30), 2, nullptr, 2},     {"NULL", day(0), 0, "'14'", -1},
      {"NULL", day(-14), 0, "'14'", 0},      {"NULL", day(+1), 0, nullptr, -1},
      {"NULL", day(0), 0, nullptr, 0},       {"NULL", "NULL", 0, "'14'", 0},
      {"NULL", day(-13), 0, "'14'", -1},     {"NULL", day(+1), 0, "'x'", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faellig + " " + std::to_string(c.mahnst) + " " + (c.tage ? c.tage : "-"));
    // Clearing OP and config first means each case reads only its own row and its own setting.
    Sql("DELETE FROM OP");
    Sql("DELETE FROM config");
    if (c.tage) Sql(std::string("INSERT INTO config VALUES ('DEFAULTWERTE', 'TAGEBISMAHNUNG', ") + c.tage + ")");
    Sql("INSERT INTO OP (BUCHID, NMAHNUNG, FAELLIG, MAHNST) VALUES ('1', " + c.nmahnung + ", " + c.faellig + ", " +
        std::to_string(c.mahnst) + ")");
    auto op = Open(u"OP");
    op->First();
    // With MAHNST 0 and no next dunning date, the level is 0 once the due date plus TAGEBISMAHNUNG
    // days has passed, and -1 before that. Due 14 days ago with 14 days gives 0; 13 days ago gives
    // -1. With no setting, due today gives 0. A NULL due date gives 0.
    EXPECT_EQ(Mahnstufe(*op), c.level);
  }
}

}  // namespace
