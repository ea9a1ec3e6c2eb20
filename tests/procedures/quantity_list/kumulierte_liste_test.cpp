// GetAufmassData in-process: the rows of #KAUFMASS for the surveys of one source document,
// worked out by hand from the tables each test writes.
#include <gtest/gtest.h>

#include "tests/procedures/quantity_list/quantity_list_fixture.h"

namespace {

using Lines = std::vector<std::string>;
const std::string k15(15, ' ');

class KumulierteListeTest : public QuantityListTest {
 protected:
  void SetUp() override {
    QuantityListTest::SetUp();
    MakeSchema();
    MakeKAufmass();
  }
  void Survey(const std::string& name, const std::string& variant, const std::string& srcname = "'A5000001'",
              const std::string& srcid = "R1", const std::string& id = "I") {
    Sql("INSERT INTO Aufmass VALUES (" + name + ", '" + srcid + "', " + srcname + ", '" + variant + "')");
    Sql("INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('" + id + "', " + name + ", '" + srcid +
        "', " + srcname + ")");
  }
  /// AUFMID, POSLINEID, DOCPOSNR, POSTYPE, NDOCLINEID, DOCLINEID, BESCHR, ZEIT, DATUM, ME, XFLAGS
  void Position(const std::string& values) { Sql("INSERT INTO AUFMPOS VALUES (" + values + ")"); }
  /// AUFMID, POSLINEID, LINEID, ABZUGID, RAUMBID, RAUMLINEID, BEZEICH, AUFMASS, ZRESULT, DATUM,
  /// ISABZUG, NOTCALC
  void Line(const std::string& values) { Sql("INSERT INTO AUFMPOSX VALUES (" + values + ")"); }
  /// The position table of A5000001: ten head records, then `records`.
  void SourceTable(const std::vector<std::string>& records, const std::string& name = "1995\\A5000001.ADT") {
    std::vector<std::string> all;
    for (int i = 1; i <= 10; ++i) all.push_back("'H', " + std::to_string(i) + ", 1000");
    all.insert(all.end(), records.begin(), records.end());
    MakePositionTable(name, all);
  }
  void Leftover() { Sql("INSERT INTO #KAUFMASS (AUFMID, KPOSNR) VALUES ('OLD', 'alt')"); }
};

// One survey: measured positions with and without document line, a line of an unknown
// position, and a time position without document line after another position without one.
TEST_F(KumulierteListeTest, WholeRowsOfMeasurementLinesAndATimePosition) {
  Survey("'AM1'", "N");
  SourceTable({"'01.01', 10, 12.5", "'01.02', 20, 4"});
  Position("'AM1', 1, '1.1', 'N', 0, 10, 'Mauerwerk', 0, NULL, 'm2', 'F1'");
  Position("'AM1', 2, '9.2', 'N', 0, 0, 'Sockelpos', 0, NULL, 'm', ''");
  Position("'AM1', 3, '1.2', 'N', 0, 20, 'Putz', 0, NULL, 'm2', ''");
  Position("'AM1', 4, '9.1', 'S', 0, 0, 'Regie', 90, '04.03.2024', 'h', 'R'");
  Position("'AM1', 5, '9.3', 'N', 0, -1, 'Minus', 0, NULL, '', ''");
  Line("'AM1', 1, 1, 0, 5, 6, 'Wand Nord', '2*3', 6, '01.03.2024', 'F', 'F'");
  Line("'AM1', 77, 2, 3, 0, 0, 'Rest', '1', 1, NULL, 'T', 'T'");
  Line("'AM1', 3, 3, 0, 0, 0, 'Decke', '4,5', 4.5, '02.03.2024', 'F', 'T'");
  Line("'AM1', 2, 4, 0, 0, 0, 'Sockel', '0,5', 0.5, '05.03.2024', 'F', 'F'");
  struct Case {
    const char* config;  // SHOWLOHNASINDTIME as SQL, "" for no row
    const char* zresult;
  } cases[] = {{"'t'", "1.5"}, {"'T'", "1.5"}, {"'1'", "90.0"}, {"'true'", "90.0"}, {"NULL", "90.0"}, {"", "90.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    Sql("DELETE FROM config");
    if (*c.config) SetShowLohnAsIndTime(c.config);
    Leftover();
    CallResult r = Call("'A5000001'");
    EXPECT_EQ(r.result, 0u);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.rows, 5u);
    // AUFMID NUMMER POSLINEID LINEID ABZUGID RAUMBID RAUMLINEID BEZEICH AUFMASS ZRESULT DATUM ISABZUG NOTCALC
    // POSNR SORTID DOCLINEID BASISMENGE KPOSNR ID ME XFLAGS FLAECHE NSORTID
    EXPECT_EQ(Rows(), (Lines{
                          "AM1|A5000001|1|1|0|5|6|Mauerwerk|2*3|6.0|2024-03-01|0|0|1.1|1|10|12.5|" + k15 +
                              "1.1|N|m2|F1|Wand Nord|0",
                          // No position 77: document line -1, which the reference list holds as 9.3.
                          "AM1|A5000001|77|2|3|0|0||1|1.0||1|1||-1|-1|0.0|" + k15 + "9.3||||Rest|0",
                          "AM1|A5000001|3|3|0|0|0|Putz|4,5|4.5|2024-03-02|0|1|1.2|2|20|4.0|" + k15 +
                              "1.2|N|m2||Decke|2",
                          // Document line 0: its own position number, placed by that number.
                          "AM1|A5000001|2|4|0|0|0|Sockelpos|0,5|0.5|2024-03-05|0|0|9.2|3|0|0.0|" + k15 +
                              "9.2|N|m||Sockel|1",
                          // A time position is placed by its document line 0, which 9.2 has first.
                          "AM1|A5000001|4|0|0|0|0|Regie||" + std::string(c.zresult) + "|2024-03-04|0|0|9.1|4|0|0.0|" +
                              k15 + "9.1|S|h|R||1",
                      }));
  }
}

TEST_F(KumulierteListeTest, LowerCasePositionTypesWriteNoRowAndOnlyCapitalSIsATimePosition) {
  Survey("'AM1'", "N");
  SourceTable({});
  const char* types[] = {"d", "f", "l", "m", "o", "s", "D", "F", "L", "M", "O", "S", "", "SX", "xS"};
  for (int i = 0; i < 15; ++i) {
    std::string n = std::to_string(i + 1);
    Position("'AM1', " + n + ", 'P" + n + "', '" + types[i] + "', 0, " + n + ", 'B', 30, NULL, '', ''");
    Line("'AM1', " + n + ", " + n + ", 0, 0, 0, '', '', 1, NULL, 'F', 'F'");
  }
  CallResult r = Call("'A5000001'");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.rows, 11u);
  EXPECT_EQ(Rows("POSLINEID, LINEID, ID, POSNR, SORTID"),
            (Lines{"7|7|D|P7|7", "8|8|F|P8|8", "9|9|L|P9|9", "10|10|M|P10|10", "11|11|O|P11|11", "12|12|S|P12|12",
                   "13|13||P13|13", "14|14|SX|P14|14", "15|15|xS|P15|15", "12|0|S|P12|12", "14|0|S|P14|14"}));
}

TEST_F(KumulierteListeTest, TheLastSurveyIsTheReferenceUntilOneOfVariantS) {
  // A, B, C in index order; only B is of variant S (C's lower-case s does not switch).
  Survey("'AM1'", "N");
  Survey("'AM2'", "S");
  Survey("'AM3'", "s");
  Survey("'AM9'", "S", "'A5000001'", "R1", "i");  // not a survey: lower-case i
  Survey("'AM0'", "S", "'A5000001'", "R1", "L");  // not a survey
  Survey("'AM5'", "S", "'A5000002'", "R1");       // a survey of another document
  SourceTable({});
  Position("'AM1', 1, 'A10', 'N', 0, 10, '', 0, NULL, '', ''");
  Position("'AM1', 2, 'A20', 'N', 0, 20, '', 0, NULL, '', ''");
  Position("'AM2', 1, 'B20', 'N', 0, 20, '', 0, NULL, '', ''");
  Position("'AM2', 2, 'B10', 'N', 0, 10, '', 0, NULL, '', ''");
  Position("'AM3', 1, 'C30', 'N', 0, 30, '', 0, NULL, '', ''");
  Position("'AM3', 2, 'C10', 'N', 0, 10, '', 0, NULL, '', ''");
  Position("'AM3', 3, 'C20', 'N', 0, 20, '', 0, NULL, '', ''");
  for (const char* s : {"AM9", "AM0", "AM5"}) Position(std::string("'") + s + "', 1, 'X', 'N', 0, 10, '', 0, NULL, '', ''");
  for (const char* s : {"AM1", "AM2", "AM3", "AM9", "AM0", "AM5"})
    for (int p = 1; p <= 3; ++p)
      Line(std::string("'") + s + "', " + std::to_string(p) + ", 0, 0, 0, 0, '', '', 1, NULL, 'F', 'F'");
  CallResult r = Call("'A5000001'");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.rows, 9u);
  EXPECT_EQ(Rows("AUFMID, POSLINEID, DOCLINEID, KPOSNR, NSORTID"),
            (Lines{"AM1|1|10|" + k15 + "C10|1", "AM1|2|20|" + k15 + "C20|2",
                   // AM1's third line has no position: GetKPosNr(-1) gives an empty text.
                   "AM1|3|-1||0",
                   "AM2|1|20|" + k15 + "B20|0", "AM2|2|10|" + k15 + "B10|1", "AM2|3|-1||0",
                   "AM3|1|30||0", "AM3|2|10|" + k15 + "B10|1", "AM3|3|20|" + k15 + "B20|0"}));
}

// The backward search for the reference survey reads ID padded to its column's width: in a
// two-character column it never finds I, so the list starts empty, while the walk, which reads
// ID as text, still takes every survey and switches at the survey of variant S.
TEST_F(KumulierteListeTest, AWiderIdColumnLeavesTheReferenceEmptyUntilASurveyOfVariantS) {
  Sql("DROP TABLE DOKUMENTE");
  Sql("CREATE TABLE DOKUMENTE (ID Char(2), NAME Char(8), BEZUGID Char(8), BEZUGNAME Char(8))");
  Tag("DOKUMENTE", "SBEZUG", "BEZUGID+BEZUGNAME+NAME");
  Survey("'AM1'", "N");
  Survey("'AM2'", "S");
  Survey("'AM3'", "N");
  SourceTable({});
  for (const char* s : {"AM1", "AM2", "AM3"}) {
    Position(std::string("'") + s + "', 1, '" + s + ".1', 'N', 0, 10, '', 0, NULL, '', ''");
    Line(std::string("'") + s + "', 1, 0, 0, 0, 0, '', '', 1, NULL, 'F', 'F'");
  }
  CallResult r = Call("'A5000001'");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  const std::string k13(13, ' ');
  EXPECT_EQ(Rows("AUFMID, KPOSNR"), (Lines{"AM1|", "AM2|" + k13 + "AM2.1", "AM3|" + k13 + "AM2.1"}));
}

}  // namespace
