/*
 * Runs TAdsQuery SQL statements through the fixture's connection and checks field types, row
 * order, dialect features, empty results, errors and blob reads. Each test sets AdsConnection and
 * the SQL text before Open.
 */
#include "platform/data/ads_query.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/data/table_fixture.h"

TEST_F(TableTest, QueriesAnswerTypedRowsInOrder) {
  TAdsQuery q;
  q.AdsConnection = &conn_;
  // The window count gives each row the number of rows in the result, which is 2 for account 200.
  q.SQL.Add(u"SELECT NAME, DATUM, BETRAG, count(*) OVER () AS N FROM KUNDEN");
  q.SQL.Add(u"WHERE KONTO = '200' ORDER BY DATUM");
  q.Open();
  EXPECT_EQ(q.FieldByName(u"name").DataType(), ftString);
  EXPECT_EQ(q.FieldByName(u"DATUM").DataType(), ftDate);
  std::vector<String> rows;
  for (q.First(); !q.Eof(); q.Next())
    rows.push_back(q.Fields(0).AsString() + u"|" + q.FieldByName(u"DATUM").AsString() + u"|" +
                   q.FieldByName(u"N").AsString());
  EXPECT_EQ(rows, (std::vector<String>{u"Meyer|01.01.2024|2", u"Meier|05.01.2024|2"}));
  q.First();
  EXPECT_EQ(q.Fields(0).AsString(), u"Meyer");
  q.Close();
  // After Close the fields are gone, so a name look-up raises.
  EXPECT_THROW(q.FieldByName(u"NAME"), EDatabaseError);
}

TEST_F(TableTest, QueriesSpeakTheDialect) {
  conn_.Execute(u"CREATE TABLE #tmp ([user] Char(8), wert Integer)");
  conn_.Execute(u"INSERT INTO #TMP VALUES ('ich     ', 4)");
  TAdsQuery q;
  q.AdsConnection = &conn_;
  // Bracketed names, the temporary #tmp and a CRLF line break are all accepted.
  q.SQL.SetText(u"SELECT [user], wert * 2 AS doppelt\r\nFROM #tmp");
  q.Open();
  EXPECT_FALSE(q.Eof());
  // The stored trailing blanks are not part of the value read back.
  EXPECT_EQ(q.FieldByName(u"USER").AsString(), u"ich");
  EXPECT_EQ(q.FieldByName(u"doppelt").AsInteger(), 8);
  q.Next();
  EXPECT_TRUE(q.Eof());
}

TEST_F(TableTest, AnEmptyResultAndAFailingStatement) {
  TAdsQuery q;
  q.AdsConnection = &conn_;
  q.SQL.Add(u"SELECT NAME FROM KUNDEN WHERE 1 = 0");
  q.Open();
  EXPECT_TRUE(q.Bof() && q.Eof());
  EXPECT_EQ(q.FieldByName(u"NAME").AsString(), u"");
  q.Close();
  q.SQL.Clear();
  q.SQL.Add(u"SELECT nope FROM KUNDEN");
  EXPECT_THROW(q.Open(), EADSDatabaseError);
  // A failing Open leaves the query inactive.
  EXPECT_FALSE(q.Active());
}

TEST_F(TableTest, BlobStreamsReadQueryRows) {
  table_->AdsGotoRecord(3);
  table_->Edit();
  table_->FieldByName(u"BILD").SetAsBytes(std::string("\x01\x02\x03", 3));
  table_->Post();
  TAdsQuery q;
  q.AdsConnection = &conn_;
  q.SQL.Add(u"SELECT BILD FROM KUNDEN WHERE NR = 3");
  q.Open();
  EXPECT_EQ(q.FieldByName(u"BILD").DataType(), ftBlob);
  EXPECT_EQ(q.FieldByName(u"BILD").AsBytes(), std::string("\x01\x02\x03", 3));
}
