// GetAufmassData through the quillbex program, where a script test cannot say it (a NUL byte in
// a call; the other cases are tests/scripts/quantity_list*.test), and in the demo.
#include <gtest/gtest.h>

#include <algorithm>

#include "schema/client_tables.h"
#include "schema/declarations.h"
#include "schema/tables.h"
#include "tests/server/cli_fixture.h"

namespace {

using namespace std::string_literals;

class QuantityListCliTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Outcome o = Run(qb::schema::QuantityListTablesSql() + ReadFile(QB_SCRIPTS_DIR "/surveys.sql"));
    ASSERT_EQ(o.status, 0) << o.err;
  }
};

// A width the engine cannot hold is refused instead of cutting every name to one letter; a NUL
// byte in the name reaches the client in the error's message; the next calls list as they should.
TEST_F(QuantityListCliTest, OddInputGetsAClearErrorAndTheNextCallListsInFull) {
  auto with_width = [](const std::string& width) {
    std::string list = qb::schema::KAufmassSql();
    const std::string column = "BEZEICH Char(40)";
    return list.replace(list.find(column), column.size(), "BEZEICH Char(" + width + ")");
  };
  const std::vector<std::string> widths = {"0", "4294967297", "99999999999999999999"};
  std::string script = qb::schema::kGetAufmassDataDeclaration;
  for (const auto& w : widths) script += with_width(w);
  script += qb::schema::KAufmassSql() + "EXECUTE PROCEDURE GetAufmassData('A\0B');\n"s +
            "EXECUTE PROCEDURE GetAufmassData('A5000001');\n"
            "SELECT BEZEICH FROM #KAUFMASS ORDER BY rowid;\n";
  Outcome o = Run(script);
  EXPECT_EQ(o.status, 1);
  const int first = 2;  // after the declaration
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
