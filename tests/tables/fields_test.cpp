// Field reads and field information of the record table.
#include <cstring>
#include <functional>

#include "platform/rtl/exceptions.h"
#include "tables/mem_buffers.h"
#include "tests/tables/orv_fixture.h"

namespace {

// Asserts that call raises EDatabaseError with the not-found message for field FEHLT of table ART,
// and labels a failure with what. Raised gives an empty optional when nothing, or another
// exception type, is thrown, so ASSERT_TRUE stops before Message is read.
void ExpectFieldNotFound(const std::function<void()>& call, const char* what) {
  auto e = Raised<EDatabaseError>(call);
  ASSERT_TRUE(e) << what;
  EXPECT_EQ(e->Message(), u"ART: Das Feld 'FEHLT' wurde nicht gefunden") << what;
}

// Owns a buffer from GetStringEx for the length of a test.
struct WideBuffer {
  // Freed by StrDispose in the destructor, so the buffer is released even when an ASSERT returns
  // early from the test.
  char16_t* p;
  ~WideBuffer() { mem_buffers::StrDispose(p); }
};

}  // namespace

// Reads record 4 through every column. Character columns come back padded to their declared width.
// NR comes back unpadded. The null blob and timestamp come back empty, and the logical reads as
// text.
TEST_F(OrvTableTest, GetStringPadsPerColumnType) {
  table_->Go(4);  // Meyer, 200, 01.01.2024, 75, F, 'vierte', no blob, 42, no time, no price
  struct Case {
    const char16_t* field;
    const char16_t* text;
  } cases[] = {
      {u"NAME", u"Meyer     "}, {u"konto", u"200  "}, {u"NR", u"42"},     {u"DATUM", u"01.01.2024"},
      {u"BETRAG", u"75"},       {u"NOTIZ", u"vierte"}, {u"BILD", u""},    {u"AKTIV", u"False"},
      {u"ZEIT", u""},           {u"PREIS", u"  "},  // BCD: padded to its two decimal places
  };
  // The field name is printed on failure to identify the case. The lower-case "konto" shows that
  // names match regardless of letter case.
  for (const auto& c : cases) EXPECT_EQ(table_->GetString(c.field), c.text) << StringToUtf8(c.field);
  // GetTrimString drops the trailing blanks that GetString keeps on the same field.
  EXPECT_EQ(table_->GetTrimString(u"NAME"), u"Meyer");
  // Record 1 holds PREIS 1.5, which is read without padding, unlike the null PREIS of record 4.
  table_->Go(1);
  EXPECT_EQ(table_->GetString(u"PREIS"), u"1.5");
}

// A scope from X to Y on the NAME index admits no name. The table is then at Bof and Eof together,
// and each reader below is checked with no record in view.
TEST_F(OrvTableTest, WithNoRecordInViewEveryReaderAnswersEmpty) {
  table_->SetIndexName(u"NAME");
  table_->SetScope(u"X", u"Y");
  ASSERT_TRUE(table_->Bof() && table_->Eof());
  // Even without a record, character fields keep their width in blanks (10 for NAME, 5 for KONTO),
  // while the integer NR answers empty.
  EXPECT_EQ(table_->GetString(u"NAME"), String(10, u' '));
  EXPECT_EQ(table_->GetString(u"KONTO"), String(5, u' '));
  EXPECT_EQ(table_->GetString(u"NR"), u"");
  EXPECT_EQ(table_->GetTrimString(u"NAME"), u"");
  EXPECT_EQ(table_->GetInteger(u"NR"), 0);
  EXPECT_EQ(table_->GetDouble(u"BETRAG"), 0.0);
  EXPECT_EQ(table_->GetLogical(u"AKTIV"), BoolFalse);
  EXPECT_EQ(table_->GetLong(u"NR"), 0);
  EXPECT_EQ(table_->GetDate(u"DATUM"), 0.0);
  EXPECT_EQ(table_->GetDateString(u"DATUM"), u"");
  EXPECT_EQ(table_->Empty(u"NAME"), WordTrue);
  // With nothing in view, no memo buffer is handed out.
  EXPECT_EQ(table_->GetMemo(u"NOTIZ", 80), nullptr);
  // GetStringEx still returns a buffer, holding only the terminator, and WideBuffer frees it.
  WideBuffer w{table_->GetStringEx(u"NAME")};
  ASSERT_NE(w.p, nullptr);
  EXPECT_EQ(w.p[0], u'\0');
  // Tag 3 is NAMEKTO, so its empty key is NAME's 10 blanks plus KONTO's 5, which makes 15.
  EXPECT_EQ(table_->GetIndexKeyValue(3), String(15, u' '));
}

// On record 1 a name that does not exist is read. Five readers answer empty or 0, and every other
// reader raises.
TEST_F(OrvTableTest, TolerantReadersAnswerEmptyForAMissingNameStrictOnesRaise) {
  table_->Go(1);
  EXPECT_EQ(table_->GetTrimString(u"FEHLT"), u"");
  EXPECT_EQ(table_->GetInteger(u"FEHLT"), 0);
  EXPECT_EQ(table_->GetDouble(u"FEHLT"), 0.0);
  EXPECT_EQ(table_->FieldNum(u"FEHLT"), 0);
  EXPECT_EQ(table_->FieldType(u"FEHLT"), u"");
  auto& t = *table_;
  // Each pair carries the reader's name for the failure message. The memo and wide buffers are
  // released inside the lambda in case the call returns one.
  std::pair<const char*, std::function<void()>> strict[] = {
      {"GetString", [&] { t.GetString(u"FEHLT"); }},       {"GetLogical", [&] { t.GetLogical(u"FEHLT"); }},
      {"GetLong", [&] { t.GetLong(u"FEHLT"); }},           {"GetDate", [&] { t.GetDate(u"FEHLT"); }},
      {"GetDateString", [&] { t.GetDateString(u"FEHLT"); }}, {"Empty", [&] { t.Empty(u"FEHLT"); }},
      {"FieldWidth", [&] { t.FieldWidth(u"FEHLT"); }},     {"FieldDecimals", [&] { t.FieldDecimals(u"FEHLT"); }},
      {"GetMemo", [&] { t.MemDealloc(t.GetMemo(u"FEHLT", 0)); }},
      {"GetStringEx", [&] { mem_buffers::StrDispose(t.GetStringEx(u"FEHLT")); }},
  };
  for (auto& [what, call] : strict) ExpectFieldNotFound(call, what);
  // These three raise EADSDatabaseError rather than the not-found error, so only the type is
  // checked.
  EXPECT_THROW(t.GetByte(u"FEHLT"), EADSDatabaseError);
  EXPECT_THROW(t.GetDateJulian(u"FEHLT"), EADSDatabaseError);
  EXPECT_THROW(t.FieldOffset(u"FEHLT"), EADSDatabaseError);
}

TEST_F(OrvTableTest, TypedReadersOfARecord) {
  table_->Go(1);  // Meier, 200, 05.01.2024, 150.5, T, 'erste', ..., 1, ..., 1.5
  EXPECT_EQ(table_->GetLogical(u"AKTIV"), BoolTrue);
  EXPECT_EQ(table_->GetLong(u"NR"), 1);
  EXPECT_EQ(table_->GetInteger(u"NR"), 1);
  EXPECT_EQ(table_->GetDouble(u"BETRAG"), 150.5);
  EXPECT_EQ(table_->GetDate(u"DATUM"), 45296.0);          // days since 30.12.1899
  EXPECT_EQ(table_->GetDateJulian(u"DATUM"), 2460315);    // the Julian day of 5 January 2024
  EXPECT_EQ(table_->GetDateString(u"DATUM"), u"05.01.2024");
  EXPECT_EQ(table_->Empty(u"DATUM"), WordFalse);
  // GetByte answers the first character of the field's text, here the M of Meier.
  EXPECT_EQ(table_->GetByte(u"NAME"), u'M');
  EXPECT_THROW(table_->GetLong(u"NAME"), EConvertError);  // conversions are the field's
  // Record 5 has a null DATUM: Empty is true and the date string is empty.
  table_->Go(5);
  EXPECT_EQ(table_->Empty(u"DATUM"), WordTrue);
  EXPECT_EQ(table_->GetDateString(u"DATUM"), u"");
  table_->Go(3);
  // Record 3 stores '' in NOTIZ, so the first character read is the terminator.
  EXPECT_EQ(table_->GetByte(u"NOTIZ"), u'\0');  // empty memo text
}

// GetMemo returns narrow bytes that the caller releases with MemDealloc. GetStringEx returns wide
// text, released here by WideBuffer.
TEST_F(OrvTableTest, MemoAndWideBuffersBelongToTheCaller) {
  conn_.Execute(u"UPDATE ART SET NOTIZ = 'Grüße' WHERE NR = 2");
  // Refresh rereads the table, so record 2 shows the memo written through SQL.
  table_->Refresh();
  struct Case {
    int32_t recno;
    const char* bytes;  // nullptr: no buffer
  } cases[] = {{1, "erste"}, {2, "Gr\xFC\xDF" "e"}, {3, nullptr}, {5, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recno);
    table_->Go(c.recno);
    char* memo = table_->GetMemo(u"NOTIZ", 0);
    if (c.bytes) {
      ASSERT_NE(memo, nullptr);
      EXPECT_STREQ(memo, c.bytes);
    } else {
      EXPECT_EQ(memo, nullptr);
    }
    table_->MemDealloc(memo);
  }
  table_->MemDealloc(nullptr);
  table_->Go(2);
  WideBuffer w{table_->GetStringEx(u"NOTIZ")};
  EXPECT_EQ(String(w.p), u"Grüße");
  // A date field read through GetStringEx gives its date string, as GetString does.
  WideBuffer e{table_->GetStringEx(u"DATUM")};
  EXPECT_EQ(String(e.p), u"01.02.2024");
}

TEST_F(OrvTableTest, FieldInformation) {
  EXPECT_EQ(table_->FieldWidth(u"NAME"), 10);
  // The Integer column NR reports width 0, while Char(10) reports 10.
  EXPECT_EQ(table_->FieldWidth(u"NR"), 0);
  // PREIS is declared Numeric(10,2), yet FieldDecimals answers 10.
  EXPECT_EQ(table_->FieldDecimals(u"PREIS"), 10);
  EXPECT_EQ(table_->FieldDecimals(u"NAME"), 0);
  EXPECT_EQ(table_->FieldName(0), u"NAME");
  EXPECT_EQ(table_->FieldName(9), u"PREIS");
  // The ten columns sit at positions 0 to 9, so position 10 raises EListError.
  EXPECT_THROW(table_->FieldName(10), EListError);
  EXPECT_EQ(table_->FieldNum(u"NAME"), 0);
  // The lookup ignores letter case. NR is the eighth column, which is position 7.
  EXPECT_EQ(table_->FieldNum(u"nr"), 7);
  // KONTO directly follows the Char(10) NAME in the record, so their offsets differ by 10.
  EXPECT_EQ(table_->FieldOffset(u"KONTO") - table_->FieldOffset(u"NAME"), 10);
  int32_t length = table_->AdsGetRecordLength();
  // SetRecSize(5) does not last, because RecSize reports the engine's record length again.
  table_->SetRecSize(5);
  EXPECT_EQ(table_->RecSize(), length);  // a read fetches it anew
  EXPECT_GT(length, 10 + 5);
}

// Letters by column type: character C; date, time and timestamp D; numeric kinds N; logical L;
// memo, blob, varchar and image M. NChar and Raw get no letter.
TEST_F(OrvTableTest, FieldTypeLettersFollowTheEngineType) {
  conn_.Execute(
      u"CREATE TABLE TYPEN (C CiChar(4), S ShortInt, M Money, T Time, V VarChar(20), N NChar(5), R Raw(4), "
      u"I Image, A AutoInc)");
  // A second table object opened on TYPEN, read alongside ART.
  auto t = Open(u"TYPEN");
  struct Case {
    TAdsOrvTable* table;
    const char16_t* field;
    const char16_t* letter;
  } cases[] = {
      {table_.get(), u"NAME", u"C"},  {table_.get(), u"DATUM", u"D"}, {table_.get(), u"BETRAG", u"N"},
      {table_.get(), u"AKTIV", u"L"}, {table_.get(), u"NOTIZ", u"M"}, {table_.get(), u"BILD", u"M"},
      {table_.get(), u"NR", u"N"},    {table_.get(), u"ZEIT", u"D"},  {table_.get(), u"PREIS", u"N"},
      {t.get(), u"C", u"C"},          {t.get(), u"S", u"N"},          {t.get(), u"M", u"N"},
      {t.get(), u"T", u"D"},          {t.get(), u"V", u"M"},          {t.get(), u"N", u""},
      {t.get(), u"R", u""},           {t.get(), u"I", u"M"},          {t.get(), u"A", u"N"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.table->FieldType(c.field), c.letter) << StringToUtf8(c.field);
}

// On record 1 tag 3 joins the padded NAME and KONTO ("Meier" plus 5 blanks, then "200" plus 2).
// Tags 1 and 2 give one field each, and positions outside 1 to 3 give empty.
TEST_F(OrvTableTest, IndexKeyValueJoinsThePaddedFieldsOfTheIndex) {
  table_->Go(1);
  struct Case {
    int32_t index;
    const char16_t* key;
  } cases[] = {
      {3, u"Meier     200  "}, {1, u"Meier     "}, {2, u"200  "}, {0, u""}, {-1, u""}, {4, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(table_->GetIndexKeyValue(c.index), c.key) << c.index;
}

// After Close, GetTrimString and GetInteger still answer empty and 0. GetLong, GetByte and
// GetDateJulian raise the closed-dataset error, and RecSize and FieldOffset raise the driver's
// error.
TEST_F(OrvTableTest, FieldReadsOnAClosedTable) {
  table_->Close();
  EXPECT_EQ(table_->GetTrimString(u"NAME"), u"");
  EXPECT_EQ(table_->GetInteger(u"NR"), 0);
  EXPECT_THROW(table_->GetLong(u"NR"), EDatabaseError);
  auto e = Raised<EDatabaseError>([&] { table_->GetByte(u"NAME"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message(), u"Operation bei geschlossener Datenmenge nicht ausführbar");
  EXPECT_THROW(table_->GetDateJulian(u"DATUM"), EDatabaseError);
  EXPECT_THROW(table_->RecSize(), EADSDatabaseError);
  EXPECT_THROW(table_->FieldOffset(u"NAME"), EADSDatabaseError);
}
