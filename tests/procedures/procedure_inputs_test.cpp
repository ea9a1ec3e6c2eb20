// The exports read their __input fields by name and hand them to their method in parameter order.
#include "host/procedure_inputs.h"

#include <gtest/gtest.h>

#include "tests/procedures/open_items/book_fixture.h"

namespace {

TEST(ProcedureInputsTest, TablesFollowTheMethodsParameterOrder) {
  // Tdm1::GetOPData(AOPTyp, ANummerVon, ANummerBis, AKontoVon, AKontoBis, AFaelligVon,
  // AFaelligBis, ABelegVon, ABelegBis) and Tdm1::MakeKumulierteListe(sDokName).
  const std::vector<String> op = {u"OPTYP",      u"NummerVon",  u"NummerBis", u"KontoVon", u"KontoBis",
                                  u"FaelligVon", u"FaelligBis", u"BelegVon",  u"BelegBis"};
  const auto& inputs = procedure_inputs::kGetOpDataInputs;
  EXPECT_EQ(std::vector<String>(inputs.begin(), inputs.end()), op);
  EXPECT_EQ(String(procedure_inputs::kGetAufmassDataInputs[0]), u"DOKNAME");
}

class ReadInputsTest : public OpenItemsTest {};

TEST_F(ReadInputsTest, FieldsAreReadByNameWithTheirBlanks) {
  // Columns declared in another order than the method's parameters.
  client_->PrepareCall(
      "BelegBis VarChar(10), KontoVon VarChar(20), OPTYP VarChar(20), FaelligBis VarChar(10), "
      "NummerBis VarChar(20), BelegVon VarChar(10), KontoBis VarChar(20), NummerVon VarChar(20), "
      "FaelligVon VarChar(10)",
      "'bb', 'kv', '1 ', 'fb', ' nb', 'bv', 'kb', 'nv', 'fv'", "Anzahl Integer");
  auto values = procedure_inputs::ReadInputs(*AEPSessionMgr->GetDM(1)->tblInput, procedure_inputs::kGetOpDataInputs);
  const std::array<String, 9> want = {u"1 ", u"nv", u" nb", u"kv", u"kb", u"fv", u"fb", u"bv", u"bb"};
  EXPECT_EQ(values, want);
  EXPECT_FALSE(AEPSessionMgr->GetDM(1)->tblInput->Active());
}

class OpDataInputsTest : public OpenItemsTest {
 protected:
  void SetUp() override {
    OpenItemsTest::SetUp();
    Script(small_book::Script());
  }
};

TEST_F(OpDataInputsTest, EveryRangeReachesItsOwnParameter) {
  // Each range admits some rows of the book; the same bounds the other way round admit fewer (only
  // the rows no range applies to), so a bound that reached another parameter would show.
  struct Range {
    const char* what;
    size_t from;
    std::string low, high;
  } ranges[] = {{"party", 1, "'70000'", "'79999'"},
                {"account", 3, "'8000'", "'8999'"},
                {"due date", 5, "'01.01.2024'", "'31.12.2024'"},
                {"document date", 7, "'15.01.2024'", "'31.12.2030'"}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> texts(9, "''");
    texts[r.from] = r.low;
    texts[r.from + 1] = r.high;
    auto forward = Call(texts);
    EXPECT_EQ(forward.errors, std::vector<std::string>{});
    EXPECT_GT(forward.rows, 0u);
    std::swap(texts[r.from], texts[r.from + 1]);
    auto reversed = Call(texts);
    EXPECT_EQ(reversed.errors, std::vector<std::string>{});
    EXPECT_LT(reversed.rows, forward.rows);
  }
}

}  // namespace
