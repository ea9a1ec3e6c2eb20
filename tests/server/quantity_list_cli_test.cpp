// GetAufmassData through the quillbex program: a client declares the procedure, makes its
// #KAUFMASS, executes the call and reads the list back. Every expected row is worked out by
// hand from the tables the script writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "schema/client_tables.h"
#include "schema/declarations.h"
#include "schema/tables.h"
#include "tests/server/cli_fixture.h"

namespace {

using namespace std::string_literals;

// Three surveys A (AM1), B (AM2), C (AM3) of document A5000001, only B of variant S; a delivery
// note (L) that refers to the document too; the document's position table in 1995\.
constexpr char kData[] = R"sql(
INSERT INTO config VALUES ('DEFAULTWERTE', 'SHOWLOHNASINDTIME', 't');
INSERT INTO Aufmass VALUES ('AM1', 'R1', 'A5000001', 'N');
INSERT INTO Aufmass VALUES ('AM2', 'R1', 'A5000001', 'S');
INSERT INTO Aufmass VALUES ('AM3', 'R1', 'A5000001', 'N');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM3', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('L', 'AM0', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM1', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM2', 'R1', 'A5000001');
INSERT INTO AUFMPOS VALUES ('AM1', 1, 'A.10', 'N', 0, 10, 'Wand', 0, NULL, 'm2', 'a');
INSERT INTO AUFMPOS VALUES ('AM1', 2, 'A.30', 'N', 0, 30, 'Boden', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 1, 'B.20', 'N', 0, 20, 'Decke', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 2, 'B.10', 'N', 0, 10, 'Wand B', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 3, 'B.3', 'd', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 4, 'B.4', 'f', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 5, 'B.5', 'l', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 6, 'B.6', 'm', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 7, 'B.7', 'o', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 8, 'B.8', 's', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 9, 'B.90', 'S', 0, 0, 'Regie', 90, '04.03.2024', 'h', 'r');
INSERT INTO AUFMPOS VALUES ('AM3', 1, 'C.10', 'N', 0, 10, 'Wand C', 0, NULL, '', '');
INSERT INTO AUFMPOSX VALUES ('AM1', 1, 1, 0, 1, 2, 'Nord', '2*3', 6, '01.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM1', 5, 2, 0, 0, 0, 'Rest', '1', 1, NULL, 'T', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 1, 1, 0, 0, 0, 'Decke 1', '5', 5, '02.03.2024', 'F', 'T');
INSERT INTO AUFMPOSX VALUES ('AM2', 2, 2, 0, 0, 0, 'Wand 1', '3', 3, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 3, 3, 0, 0, 0, 'd', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 4, 4, 0, 0, 0, 'f', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 5, 5, 0, 0, 0, 'l', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 6, 6, 0, 0, 0, 'm', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 7, 7, 0, 0, 0, 'o', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 8, 8, 0, 0, 0, 's', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM3', 1, 1, 0, 0, 0, 'Flur', '2', 2, NULL, 'F', 'F');
)sql";

class QuantityListCliTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    std::string schema = qb::schema::QuantityListTablesSql() + R"sql(
CREATE TABLE [1995\A5000001.ADT] (POSNR Char(12), LINEID Integer, MENGE Double);
)sql";
    // Ten head records, then the positions from record 11 on.
    for (int i = 1; i <= 10; ++i)
      schema += "INSERT INTO [1995\\A5000001.ADT] VALUES ('K" + std::to_string(i) + "', " + std::to_string(i * 10) +
                ", 99);\n";
    schema +=
        "INSERT INTO [1995\\A5000001.ADT] VALUES ('01.01', 10, 12.5), ('01.02', 20, 4), ('02.01', 30, 7.25);\n";
    Outcome o = Run(schema);
    ASSERT_EQ(o.status, 0) << o.err;
  }
};

const std::string k14(14, ' ');

TEST_F(QuantityListCliTest, ListsTheLinesOfEverySurveyWithTheReferenceSurveysNumbering) {
  Outcome o = Run(std::string(kData) + qb::schema::kGetAufmassDataDeclaration + qb::schema::KAufmassSql() +
                  "INSERT INTO #KAUFMASS (AUFMID) VALUES ('OLD');\n"
                  "EXECUTE PROCEDURE GetAufmassData('A5000001');\n"
                  "SELECT * FROM #KAUFMASS;\n");
  ASSERT_EQ(o.status, 0) << o.err;
  // A's rows take KPOSNR and NSORTID from C (the last survey), B's and C's from B. A's line of
  // position 5, which A does not have, is the -1 row. B's six lower-case lines give no row;
  // its time position shows 90 minutes as 1.5 hours.
  EXPECT_EQ(Lines(o.out),
            (std::vector<std::string>{
                "Anzahl",
                "EXECUTE PROCEDURE GetAufmassData: 6 rows",
                "AUFMID,NUMMER,POSLINEID,LINEID,ABZUGID,RAUMBID,RAUMLINEID,BEZEICH,AUFMASS,ZRESULT,DATUM,ISABZUG,"
                "NOTCALC,POSNR,SORTID,DOCLINEID,BASISMENGE,KPOSNR,ID,ME,XFLAGS,FLAECHE,NSORTID",
                "AM1,A5000001,1,1,0,1,2,Wand,2*3,6,2024-03-01,0,0,A.10,1,10,12.5," + k14 + "C.10,N,m2,a,Nord,0",
                "AM1,A5000001,5,2,0,0,0,,1,1,,1,0,,-1,-1,0,,,,,Rest,0",
                "AM2,A5000001,1,1,0,0,0,Decke,5,5,2024-03-02,0,1,B.20,2,20,4," + k14 + "B.20,N,m2,,Decke 1,0",
                "AM2,A5000001,2,2,0,0,0,Wand B,3,3,,0,0,B.10,1,10,12.5," + k14 + "B.10,N,m2,,Wand 1,1",
                "AM2,A5000001,9,0,0,0,0,Regie,,1.5,2024-03-04,0,0,B.90,9,0,0," + k14 + "B.90,S,h,r,,2",
                "AM3,A5000001,1,1,0,0,0,Wand C,2,2,,0,0,C.10,1,10,12.5," + k14 + "B.10,N,,,Flur,1",
            }));
}

TEST_F(QuantityListCliTest, BadInputGivesClearErrorsAndTheServerGoesOn) {
  // One connection throughout: each failure is reported, the next statement runs.
  Outcome o = Run(std::string(kData) + qb::schema::kGetAufmassDataDeclaration +
                      // no #KAUFMASS yet
                      "EXECUTE PROCEDURE GetAufmassData('A5000001');\n" + qb::schema::KAufmassSql() +
                      "EXECUTE PROCEDURE GetAufmassData('Nirgends');\n"
                      "SELECT COUNT(*) AS n FROM #KAUFMASS;\n"
                      "EXECUTE PROCEDURE GetAufmassData('');\n"
                      "EXECUTE PROCEDURE GetAufmassData('It''s \"x\"');\n"
                      "EXECUTE PROCEDURE GetAufmassData('A5000001'' .or. ''x');\n"
                      "DROP INDEX AUFMPOS.OLD_AUFMID;\n"
                      "EXECUTE PROCEDURE GetAufmassData('A5000001');\n"
                      "EXECUTE PROCEDURE GetAufmassData('A5000001', 'zwei');\n"
                      "SELECT COUNT(*) AS n FROM #KAUFMASS;\n");
  EXPECT_NE(o.status, 0);
  const int first = 31 + 1;  // the declaration, after the 31 data statements
  auto err = Lines(o.err);
  ASSERT_EQ(err.size(), 5u) << o.err;
  EXPECT_EQ(err[0], "statement " + std::to_string(first + 1) + ": Error 7041: Tabelle nicht gefunden: #KAUFMASS");
  EXPECT_EQ(err[1].rfind("statement " + std::to_string(first + 5) + ": Error 7041: Tabelle nicht gefunden: .ADT", 0),
            0u)
      << err[1];
  EXPECT_EQ(err[2], "statement " + std::to_string(first + 6) +
                        ": Error 1: Der Name It's \"x\" enthält Apostroph und Anführungszeichen; danach lässt sich "
                        "nicht filtern");
  EXPECT_NE(err[3].find("statement " + std::to_string(first + 9) + ": Error "), std::string::npos) << err[3];
  EXPECT_NE(err[3].find("OLD_AUFMID"), std::string::npos) << err[3];
  EXPECT_EQ(err[4], "statement " + std::to_string(first + 10) +
                        ": Error 7301: Procedure GetAufmassData takes 1 argument, 2 given");
  // Unknown names and a name that would widen a quoted filter list nothing.
  const std::string none = "EXECUTE PROCEDURE GetAufmassData: 0 rows";
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"Anzahl", none, "n", "0", "Anzahl", none, "n", "0"}));
}

// A width the engine cannot hold is refused instead of cutting every name to one letter; a NUL
// byte in the name reaches the client in the error's message; the next calls list as they should.
TEST_F(QuantityListCliTest, OddInputGetsAClearErrorAndTheNextCallListsInFull) {
  auto with_width = [](const std::string& width) {
    std::string list = qb::schema::KAufmassSql();
    const std::string column = "BEZEICH Char(40)";
    return list.replace(list.find(column), column.size(), "BEZEICH Char(" + width + ")");
  };
  const std::vector<std::string> widths = {"0", "4294967297", "99999999999999999999"};
  std::string script = std::string(kData) + qb::schema::kGetAufmassDataDeclaration;
  for (const auto& w : widths) script += with_width(w);
  script += qb::schema::KAufmassSql() + "EXECUTE PROCEDURE GetAufmassData('A\0B');\n"s +
            "EXECUTE PROCEDURE GetAufmassData('A5000001');\n"
            "SELECT BEZEICH FROM #KAUFMASS ORDER BY rowid;\n";
  Outcome o = Run(script);
  EXPECT_EQ(o.status, 1);
  const int first = 31 + 1 + 1;  // after the data and the declaration
  auto err = Lines(o.err);
  ASSERT_EQ(err.size(), 4u) << o.err;
  for (size_t i = 0; i < widths.size(); ++i)
    EXPECT_EQ(err[i], "statement " + std::to_string(first + int(i)) + ": Error 7201: Column BEZEICH Char: width " +
                          widths[i] + " is not allowed (1 to 65530)");
  EXPECT_TRUE(err[3].starts_with("statement " + std::to_string(first + 4) + ": Error 2115: ")) << err[3];
  EXPECT_NE(err[3].find("'A\\0B'"), std::string::npos) << err[3];
  EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"Anzahl", "EXECUTE PROCEDURE GetAufmassData: 6 rows", "BEZEICH",
                                                    "Wand", "", "Decke", "Wand B", "Regie", "Wand C"}));
}

TEST_F(CliTest, DemoShowsTheQuantityListOfItsInvoice) {
  Outcome o = Quillbex("demo " + Quote(dir_.File("demo")) + " --format csv");
  ASSERT_EQ(o.status, 0) << o.err;
  // Both surveys take their reference numbering from AM4711 (variant S); AM4712's deduction
  // line (type d) gives no row; the time positions show 90 and 150 minutes as hours.
  const std::vector<std::string> list = {
      "AUFMID,NUMMER,KPOSNR,POSNR,BEZEICH,FLAECHE,AUFMASS,ZRESULT,ME,BASISMENGE,SORTID,NSORTID",
      "AM4711,A4000815,           01.0010,01.0010,Mauerwerk KS 24 cm,Wand Nord,\"8,50*2,75\",23.375,m2,120,1,0",
      "AM4711,A4000815,           01.0010,01.0010,Mauerwerk KS 24 cm,Wand Ost,\"6,00*2,75\",16.5,m2,120,1,0",
      "AM4711,A4000815,           01.0020,01.0020,Innenputz,Wand Nord innen,\"8,26*2,50\",20.65,m2,240,2,1",
      "AM4711,A4000815,           09.0010,09.0010,Facharbeiterstunden,,,1.5,h,16,4,2",
      "AM4712,A4000815,           01.0010,01.0010,Mauerwerk KS 24 cm,Wand Süd,\"8,50*2,60\",22.1,m2,120,1,0",
      "AM4712,A4000815,           09.0010,09.0010,Facharbeiterstunden,,,2.5,h,16,4,2",
  };
  auto out = Lines(o.out);
  auto at = std::find(out.begin(), out.end(), list[0]);
  ASSERT_NE(at, out.end()) << o.out;
  auto shown = std::min<std::ptrdiff_t>(out.end() - at, std::ptrdiff_t(list.size()));
  EXPECT_EQ(std::vector<std::string>(at, at + shown), list);
}

}  // namespace
