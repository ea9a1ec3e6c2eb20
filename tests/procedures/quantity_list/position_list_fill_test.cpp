// Filling the position lists from AUFMPOS and a source document's position table.
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "procedures/quantity_list/position_list_fill.h"
#include "tests/procedures/quantity_list/quantity_list_fixture.h"

namespace {

// Each test writes AUFMPOS and, where it needs one, the position table of document A5000001
// through SQL, then reads the filled lists back as text for comparison.
class PositionListFillTest : public QuantityListTest {
 protected:
  void SetUp() override {
    QuantityListTest::SetUp();
    // The OLD_AUFMID tag on AUFMPOS is needed by both fill functions; MissingTagRaises drops it
    // and expects EDatabaseError from each.
    MakeAufmPos();
  }
  /// A survey position: POSLINEID, DOCPOSNR, POSTYPE, NDOCLINEID, DOCLINEID.
  void Position(const std::string& aufmid, int posline, const std::string& docposnr, const std::string& type,
                int ndocline, int docline) {
    Sql("INSERT INTO AUFMPOS VALUES ('" + aufmid + "', " + std::to_string(posline) + ", '" + docposnr + "', '" +
        type + "', " + std::to_string(ndocline) + ", " + std::to_string(docline) + ", 'B" + std::to_string(posline) +
        "', 0, NULL, 'm', 'X" + std::to_string(posline) + "')");
  }
  /// Ten head records, then `records` from record 11 on.
  void Document(const std::vector<std::string>& records, const std::string& columns = "") {
    std::vector<std::string> all;
    // Records 1 to 10 carry LINEID 1 to 10 and position texts, yet HeadRecordsNeverMatch shows the
    // fill never takes them.
    for (int i = 1; i <= 10; ++i) all.push_back("'H" + std::to_string(i) + "', " + std::to_string(i) + ", 1000");
    all.insert(all.end(), records.begin(), records.end());
    if (columns.empty()) {
      MakePositionTable("1995\\A5000001.ADT", all);
    } else {
      // A table with explicit columns gets no head records, so only records 11 and up of `records`
      // are reached by the fill.
      Sql("CREATE TABLE [1995\\A5000001.ADT] (" + columns + ")");
      for (const auto& r : records) Sql("INSERT INTO [1995\\A5000001.ADT] VALUES (" + r + ")");
    }
  }
  // Each call opens a fresh cursor on the fixture's connection; the caller owns it through the
  // returned pointer.
  std::unique_ptr<TAdsOrvTable> Open(const std::u16string& name) {
    auto t = std::make_unique<TAdsOrvTable>();
    t->TableName = name;
    t->AdsConnection = module_->DataConn.get();
    t->Open();
    return t;
  }
  /// FillPositionsnummerListe and ZusatzpositionenSortID for `aufmid`; one line per entry:
  /// PosNr|SortID|DocLineID|BMenge|KPosNr.
  std::vector<std::string> Fill(const std::string& aufmid, bool with_document = true) {
    auto pos = Open(u"AUFMPOS");
    // An unopened table stands for a document that could not be opened:
    // WithoutAnOpenDocumentNothingIsMatched expects no entry to be matched.
    auto dok = with_document ? Open(u"1995\\A5000001.ADT") : std::make_unique<TAdsOrvTable>();
    quantity_list::SurveyPositions list;
    // The stale entry never shows up in any expected result, so the fill clears the list before
    // adding.
    list.Add(u"stale", TAufmRec{});
    FillPositionsnummerListe(list, *pos, *dok, Utf8ToString(aufmid));
    // The fill leaves AUFMPOS at its end, on the OLD_AUFMID index and with the survey scope still
    // set.
    EXPECT_TRUE(pos->Eof());
    EXPECT_EQ(pos->IndexName(), u"OLD_AUFMID");
    EXPECT_TRUE(pos->Scoped());
    // Entries still at SortID 0 are numbered on after the largest SortID, as
    // SortNumbersFromRecord11 shows with P8 getting 4 after P5's 3.
    list.ZusatzpositionenSortID();
    std::vector<std::string> out;
    for (size_t i = 0; i < list.Count(); ++i) {
      const TAufmRec& r = list[i];
      char menge[32];
      // %g prints a quantity without trailing zeros, so 1.5 reads "1.5" and an unmatched 0 reads
      // "0".
      std::snprintf(menge, sizeof menge, "%g", r.BMenge);
      out.push_back(StringToUtf8(r.PosNr) + "|" + std::to_string(r.SortID) + "|" + std::to_string(r.DocLineID) +
                    "|" + menge + "|" + StringToUtf8(r.KPosNr));
    }
    return out;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(PositionListFillTest, SortNumbersFromRecord11AndAdditionalPositionsAfterThem) {
  Position("AM1", 1, "P6", "N", 0, 6);
  Position("AM1", 2, "P5", "N", 0, 5);
  Position("AM1", 3, "P8", "N", 0, 8);
  Document({"'6.0', 6, 1.5", "'0.0', 0, 2", "'5.0', 5, 2.5", "'9.0', 9, 3"});
  EXPECT_EQ(Fill("AM1"), (Lines{"P6|1|6|1.5|6.0", "P5|3|5|2.5|5.0", "P8|4|8|0|P8"}));
}

TEST_F(PositionListFillTest, HeadRecordsNeverMatch) {
  // The head holds LINEID 1 to 10 with position numbers; none of them counts.
  Position("AM1", 1, "P1", "N", 0, 1);
  Position("AM1", 2, "P2", "N", 0, 2);
  Position("AM1", 3, "P3", "N", 0, 3);
  Position("AM1", 4, "P10", "N", 0, 10);
  Document({});
  EXPECT_EQ(Fill("AM1"), (Lines{"P1|1|1|0|P1", "P2|2|2|0|P2", "P3|3|3|0|P3", "P10|4|10|0|P10"}));
}

TEST_F(PositionListFillTest, FirstPositionOfALineAndLastRecordOfALineWin) {
  Position("AM1", 1, "P5a", "N", 0, 5);
  Position("AM1", 2, "P5b", "N", 0, 5);
  // Records 11 and 12 and 20 have LINEID 5 (12 and 20 last); 13 to 19 are other lines.
  std::vector<std::string> recs = {"'x11', 5, 11"};
  // Record 12 gets LINEID 5 and records 13 to 19 get 113 to 119.
  for (int n = 12; n <= 19; ++n) recs.push_back("'x" + std::to_string(n) + "', " + std::to_string(n == 12 ? 5 : 100 + n) + ", " + std::to_string(n));
  recs.push_back("'x20', 5, 20");
  Document(recs);
  EXPECT_EQ(Fill("AM1"), (Lines{"P5a|10|5|20|x20", "P5b|11|5|0|P5b"}));
}

TEST_F(PositionListFillTest, NewDocumentLineIsKeptButTheOldOneMatches) {
  Position("AM1", 1, "P", "N", 40, 5);
  // A negative NDOCLINEID is not taken, so Q keeps DOCLINEID 6, which no record has.
  Position("AM1", 2, "Q", "N", -3, 6);
  Document({"'5.0', 5, 7", "'40.0', 40, 8"});
  EXPECT_EQ(Fill("AM1"), (Lines{"P|1|40|7|5.0", "Q|2|6|0|Q"}));
}

TEST_F(PositionListFillTest, RecordsWithoutPositionNumberOrPositiveLineArePassedOver) {
  Position("AM1", 1, "P", "N", 0, 5);
  Position("AM1", 2, "Q", "N", 0, 0);
  Position("AM1", 3, "R", "N", 0, -2);
  Document({"'', 5, 1", "'   ', 5, 2", "'0.0', 0, 3", "'m', -2, 4", "NULL, 5, 5"});
  EXPECT_EQ(Fill("AM1"), (Lines{"P|1|5|0|P", "Q|2|0|0|Q", "R|3|-2|0|R"}));
}

TEST_F(PositionListFillTest, WithoutAnOpenDocumentNothingIsMatched) {
  Position("AM1", 1, "P", "N", 0, 5);
  Document({"'5.0', 5, 7"});
  EXPECT_EQ(Fill("AM1", false), (Lines{"P|1|5|0|P"}));
}

TEST_F(PositionListFillTest, ADocumentWithoutPositionColumnsMatchesNothingButAMissingQuantityRaises) {
  Position("AM1", 1, "P", "N", 0, 5);
  std::vector<std::string> recs;
  for (int i = 1; i <= 12; ++i) recs.push_back("'5.0', 5");
  Document(recs, "POSNUMMER Char(12), LINEID Integer");
  EXPECT_EQ(Fill("AM1"), (Lines{"P|1|5|0|P"}));
  Sql("DROP TABLE [1995\\A5000001.ADT]");
  Document(recs, "POSNR Char(12), LINEID Integer");
  // POSNR and LINEID alone are enough to match record 11, and reading its quantity then fails
  // because that column does not exist.
  EXPECT_THROW(Fill("AM1"), EDatabaseError);
}

TEST_F(PositionListFillTest, TheSurveyScopeIsTheIdAsPassed) {
  Position("A12", 1, "a", "N", 0, 1);
  Position("A123", 1, "b", "N", 0, 2);
  Position("A1", 1, "c", "N", 0, 3);
  Position("ABCDEFGH", 1, "d", "N", 0, 4);
  Document({});
  // The scope works as a prefix of the key, so "A12" also takes A123 but not A1.
  EXPECT_EQ(Fill("A12"), (Lines{"a|1|1|0|a", "b|2|2|0|b"}));
  // AUFMID holds eight characters, so a ten-character ID matches no survey.
  EXPECT_EQ(Fill("ABCDEFGHIJ"), Lines{});
  EXPECT_EQ(Fill("ABCDEFGH"), (Lines{"d|1|4|0|d"}));
}

TEST_F(PositionListFillTest, EntriesKeepTheirTypeTextsAndPaddedTypeCharacter) {
  Position("AM1", 7, "1.1", "s", 0, 5);
  Position("AM1", 8, "1.2", "", 0, 6);
  // POSLINEID 7 is written twice; both entries are added, as the count of 3 shows.
  Position("AM1", 7, "1.3", "N", 0, 7);
  Document({});
  auto pos = Open(u"AUFMPOS");
  TAdsOrvTable closed;
  quantity_list::SurveyPositions list;
  FillPositionsnummerListe(list, *pos, closed, u"AM1");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.GetPositionsID(u"7"), u's');
  EXPECT_EQ(list.GetPositionsnummer(u"7"), u"1.1") << "a repeated POSLINEID keeps its first position";
  // ID stays empty although the type character itself reads as a blank.
  EXPECT_EQ(list.GetPositionsID(u"8"), u' ') << "the two-character column reads padded";
  EXPECT_EQ(list.GetID(u"8"), u"");
  EXPECT_EQ(list.GetBezeichnung(u"8"), u"B8");
  EXPECT_EQ(list.GetME(u"8"), u"m");
  EXPECT_EQ(list.GetXFLAGS(u"8"), u"X8");
}

// The type character is the first of POSTYPE as GetString reads it: a Char column pads an
// empty type with blanks, a VarChar column does not, and the empty text gives the character 0.
TEST_F(PositionListFillTest, AnEmptyTypeIsABlankOrTheNullCharacterAsTheColumnPads) {
  struct Case {
    const char* column;
    char16_t type;
  } cases[] = {{"POSTYPE Char(2)", u' '}, {"POSTYPE VarChar(2)", u'\0'}};
  // AUFMPOS is rebuilt for each column type, so the tag has to be written again before filling.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Sql("DROP TABLE AUFMPOS");
    Sql(std::string("CREATE TABLE AUFMPOS (AUFMID Char(8), POSLINEID Integer, DOCPOSNR Char(12), ") + c.column +
        ", NDOCLINEID Integer, DOCLINEID Integer, BESCHR Char(40), ZEIT Double, DATUM Date, ME Char(6), XFLAGS Char(10))");
    Tag("AUFMPOS", "OLD_AUFMID", "AUFMID+STR(POSLINEID,10)");
    Position("AM1", 7, "1.1", "s", 0, 5);
    Position("AM1", 8, "1.2", "", 0, 6);
    auto pos = Open(u"AUFMPOS");
    TAdsOrvTable closed;
    quantity_list::SurveyPositions list;
    FillPositionsnummerListe(list, *pos, closed, u"AM1");
    EXPECT_EQ(list.GetPositionsID(u"7"), u's');
    EXPECT_EQ(int(list.GetPositionsID(u"8")), int(c.type));
  }
}

// Entries go in under "DOCLINEID" as text, also where "NDOCLINEID" gives the document line.
TEST_F(PositionListFillTest, ReferenceListTakesTheIdCutOrPaddedToEight) {
  Position("A12", 1, "a", "N", 0, 1);
  Position("A123", 1, "b", "N", 0, 2);
  Position("ABCDEFGH", 2, "d2", "N", 0, 4);
  // The entry goes in under "3" from DOCLINEID while its DocLineID field holds 9 from NDOCLINEID.
  Position("ABCDEFGH", 1, "d1", "N", 9, 3);
  auto fill = [&](const char16_t* id) {
    quantity_list::ReferencePositions l;
    // The stale entry 77 is missing from every expected list, so fillListePosNR clears the list
    // first.
    l.Add(u"77", TPosRec{77, u"stale"});
    fillListePosNR(l, module_->DataConn.get(), id);
    std::vector<std::string> out;
    for (size_t i = 0; i < l.Count(); ++i)
      out.push_back(StringToUtf8(l.Text(i)) + ">" + std::to_string(l[i].DocLineID) + ":" + StringToUtf8(l[i].PosNR));
    return out;
  };
  // Unlike the survey fill, "A12" is padded to eight and compared whole, so A123 is left out.
  EXPECT_EQ(fill(u"A12"), Lines{"1>1:a"});
  // Cut to "ABCDEFGH", the ID finds both positions, listed by POSLINEID, so d1 comes before d2.
  EXPECT_EQ(fill(u"ABCDEFGHIJ"), (Lines{"3>9:d1", "4>4:d2"}));
  EXPECT_EQ(fill(u"A1"), Lines{});
}

TEST_F(PositionListFillTest, MissingTagRaises) {
  Sql("DROP INDEX AUFMPOS.OLD_AUFMID");
  quantity_list::ReferencePositions l;
  EXPECT_THROW(fillListePosNR(l, module_->DataConn.get(), u"AM1"), EDatabaseError);
  auto pos = Open(u"AUFMPOS");
  TAdsOrvTable closed;
  quantity_list::SurveyPositions list;
  EXPECT_THROW(FillPositionsnummerListe(list, *pos, closed, u"AM1"), EDatabaseError);
}

}  // namespace
