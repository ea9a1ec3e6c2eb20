#include <gtest/gtest.h>

#include <cmath>

#include "host/call_frame.h"
#include "platform/engine/sql_dialect.h"
#include "procedures/interest/interest_arithmetic.h"
#include "schema/tables.h"
#include "tests/host/host_fixture.h"

namespace {

TEST(InterestArithmeticTest, RoundCurrencyTakesHalvesAwayFromZero) {
  struct Case {
    double value, want;
  } cases[] = {{1.005, 1.01},  {2.675, 2.68},  {1.0049999, 1.00}, {-1.005, -1.01}, {0, 0},
               {0.004, 0},     {-0.004, 0},    {13.3333, 13.33},  {6.6666, 6.67},  {-2.675, -2.68},
               {1234.5, 1234.5}, {0.015, 0.02}, {-0.0149, -0.01}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundCurrency(c.value), c.want) << c.value;
}

TEST(InterestArithmeticTest, DaysBetweenCountsWholeDaysInEitherOrder) {
  const TDateTime jan1 = EncodeDate(2020, 1, 1);
  struct Case {
    TDateTime a, b;
    int32_t want;
  } cases[] = {{jan1, jan1, 0},           {jan1 + 0.25, jan1 + 0.75, 0}, {jan1, jan1 + 30.5, 30},
               {jan1 + 30.5, jan1, 30},   {jan1, EncodeDate(2020, 3, 1), 60}, {jan1 - 0.5, jan1 + 0.4, 0}};
  for (const auto& c : cases) EXPECT_EQ(DaysBetween(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(InterestArithmeticTest, PeriodInterestOnAYearOf360Days) {
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(1000, 60, 8), 13.33);
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(1000, 30, 8), 6.67);
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(600, 30, 8), 4.00);
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(0, 30, 8), 0);
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(1000, 0, 8), 0);
  EXPECT_DOUBLE_EQ(interest::PeriodInterest(360, 1, 10), 0.1);
}

class OPTestTest : public StartedModuleTest {
 protected:
  void SetUp() override {
    StartedModuleTest::SetUp();
    for (const auto& st : qb::engine::SplitStatements(qb::schema::OpenItemsTablesSql())) Sql(st);
    PrepareOutput("buchid Char(12), belegnr Char(20), Zinsen Double");
  }

  void PrepareOutput(const std::string& columns) { client_->PrepareCall("", "", columns); }
  void Item(const std::string& buchid, const std::string& belegnr, double brutto, const std::string& faellig,
            const std::string& mahnst) {
    std::string quoted;
    for (char ch : belegnr) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    Sql("INSERT INTO OP (BUCHID, BELEGNR, BRUTTO, FAELLIG, MAHNST) VALUES ('" + buchid + "', '" + quoted +
        "', " + std::to_string(brutto) + ", " + faellig + ", " + mahnst + ")");
  }
  void Booking(const std::string& opid, int lfd, double betrag, const std::string& wertdate) {
    Sql("INSERT INTO OPBUCH (OPID, LFD, BETRAG, WERTDATE) VALUES ('" + opid + "', " + std::to_string(lfd) +
        ", " + std::to_string(betrag) + ", '" + wertdate + "')");
  }
  int Run(double rate = 8) {
    call_frame::CurrentModuleScope scope(module_);
    return module_->OPTest(EncodeDate(2020, 3, 1), rate);
  }
  // "buchid|belegnr|Zinsen" of every __output row, in the order written.
  std::vector<std::string> Rows() const {
    return client_->Column("SELECT buchid || '|' || belegnr || '|' || printf('%.2f', Zinsen) FROM __output ORDER BY rowid");
  }
};

TEST_F(OPTestTest, EmptyBookGivesNoRowAndSucceeds) {
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(OPTestTest, InterestOfDunnedItemsWorkedOutByHand) {
  // Each item's interest from 1 January 2020 (or its due date) to 1 March 2020 at 8 percent.
  Item("1", "R-1", 1000, "'01.01.2020'", "1");  // no bookings: 60 days on 1000 = 13.33
  Item("2", "R-2", 1000, "'01.01.2020'", "2");  // 30 days on 1000 = 6.67, 30 on 600 = 4.00
  Booking("2", 1, 400, "2020-01-31");
  Item("3", "R-3", 500, "'01.01.2020'", "1");  // 30 days on 500 = 3.33, then the balance stays 0
  Booking("3", 1, 800, "2020-01-31");
  // In index order: 30 days on 1000 = 6.67, balance 0 (not -200), 15 days on 0, then 300 back
  // for 15 days = 1.00. Stored with the reversal first, so physical order would differ.
  Item("10", "R-10", 1000, "'01.01.2020'", "3");
  Booking("10", 2, -300, "2020-02-15");
  Booking("10", 1, 1200, "2020-01-31");
  Item("4", "R-4", 1000, "'02.03.2020'", "1");   // due after the dunning date
  Item("5", "R-5", 1000, "'01.01.2020'", "0");   // never dunned
  Item("6", "R-6", 1000, "'01.01.2020'", "NULL");  // never dunned
  Item("7", "R-7", 1000, "NULL", "1");           // no due date: no interest
  Item("9", "R-9", 1000, "'30.12.1899'", "1");   // day 0 is no due date either
  Item("8", "O'Neil", 100, "'01.03.2020'", "1");  // due on the dunning date: 0 days
  // Due on the dunning date with a booking before it: 30 days on 1000 = 6.67 back to the value
  // date, then 30 on 600 = 4.00 up to the dunning date.
  Item("11", "R-11", 1000, "'01.03.2020'", "1");
  Booking("11", 1, 400, "2020-01-31");
  // A booking valued after the dunning date counts: 90 days on 1000 = 20.00, then 30 days back
  // on 600 = 4.00.
  Item("12", "R-12", 1000, "'01.01.2020'", "1");
  Booking("12", 1, 400, "2020-03-31");
  Booking("99", 1, 1000, "2020-01-02");          // a booking of no listed item

  EXPECT_EQ(Run(), 0);
  // One row per dunned item, in the order of buchid (a text).
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|R-1|13.33", "10|R-10|7.67", "11|R-11|10.67", "12|R-12|24.00",
                                              "2|R-2|10.67", "3|R-3|3.33", "4|R-4|0.00", "7|R-7|0.00",
                                              "8|O'Neil|0.00", "9|R-9|0.00"}));
}

TEST_F(OPTestTest, ItemIdsOfDifferentLengthsKeepTheirOwnBookings) {
  Item("1", "A", 1000, "'01.01.2020'", "1");
  Item("11", "B", 1000, "'01.01.2020'", "1");
  Item(" 12 ", "C", 1000, "'01.01.2020'", "1");  // blanks around the id are not part of the key
  Booking("11", 1, 1000, "2020-01-01");
  Booking("12", 1, 1000, "2020-01-01");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{" 12|C|0.00", "1|A|13.33", "11|B|0.00"}));
}

TEST_F(OPTestTest, FailureKeepsPostedRowsAndTheNextCallWorks) {
  Item("1", "100", 1000, "'01.01.2020'", "1");
  Item("2", "R-2", 1000, "'01.01.2020'", "1");  // no number: the second row cannot be written
  PrepareOutput("buchid Char(12), belegnr Integer, Zinsen Double");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Rows(), std::vector<std::string>{"1|100|13.33"});

  PrepareOutput("buchid Char(12), belegnr Char(20), Zinsen Double");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|100|13.33", "2|R-2|13.33"}));

  Sql("DROP TABLE OPBUCH");
  PrepareOutput("buchid Char(12), belegnr Char(20), Zinsen Double");
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
