/*
 * Checks how TAdsTable fields over the fixture's KUNDEN table present the engine's columns in the
 * class library's terms. It covers declared types, sizes and byte offsets, values read in each
 * form, conversion and lookup errors with their German messages, expression evaluation on the
 * current record, Variant round trips, width truncation, and the bytes stored for text and blob
 * columns. Records 1 and 4 hold values and record 5 is empty, so null handling is checked there.
 * Tests that write open an Edit and end with Post or Cancel.
 */
#include <functional>
#include <string>
#include <utility>

#include "platform/data/ads_query.h"
#include "platform/engine/statement.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/data/table_fixture.h"

TEST_F(TableTest, FieldsAnswerTheirTypesSizesAndPrecision) {
  struct Case {
    const char16_t* name;
    TFieldType type;
    int size;
    TAdsFieldTypes engine_type;
  } cases[] = {
      {u"NAME", ftString, 10, AdsfldSTRING},   {u"DATUM", ftDate, 0, AdsfldDATE},
      {u"BETRAG", ftFloat, 0, AdsfldDOUBLE},   {u"AKTIV", ftBoolean, 0, AdsfldLOGICAL},
      {u"NOTIZ", ftMemo, 0, AdsfldMEMO},       {u"BILD", ftBlob, 0, AdsfldBINARY},
      {u"NR", ftInteger, 0, AdsfldINTEGER},
  };
  for (const auto& c : cases) {
    TField& f = table_->FieldByName(c.name);
    EXPECT_EQ(f.DataType(), c.type) << StringToUtf8(c.name);
    // Among these cases only the string field NAME reports a size, its width of 10; the other
    // types report 0.
    EXPECT_EQ(f.Size(), c.size) << StringToUtf8(c.name);
    EXPECT_EQ(table_->AdsGetFieldType(c.name), c.engine_type) << StringToUtf8(c.name);
  }
  conn_.Execute(u"CREATE TABLE ZAHLEN (B Numeric(12,2))");
  auto z = Open(u"ZAHLEN");
  // Field lookup ignores letter case, so "b" finds B; a Numeric(12,2) column becomes ftBCD, with
  // Size giving the 2 decimals and Precision the 12 digits.
  EXPECT_EQ(z->FieldByName(u"b").DataType(), ftBCD);
  EXPECT_EQ(z->FieldByName(u"B").Size(), 2);
  EXPECT_EQ(z->FieldDefs().Find(u"b").Precision, 12);
}

TEST_F(TableTest, RecordLayoutIsConsistentWithTheDeclaredWidths) {
  // Offsets accumulate the widths: NAME starts at 1, the next fields at 11, 16, 20 and so on. The
  // widths sum to 50, so the record length is 51.
  int offset = 1;  // byte 0 holds the deleted flag
  const int widths[] = {10, 5, 4, 8, 1, 9, 9, 4};
  for (int i = 0; i < table_->FieldCount(); ++i) {
    EXPECT_EQ(table_->AdsGetFieldOffset(table_->Fields(i).FieldName()), offset) << i;
    offset += widths[i];
  }
  EXPECT_EQ(table_->AdsGetRecordLength(), offset);
  EXPECT_THROW(table_->AdsGetFieldOffset(u"NOPE"), EADSDatabaseError);
}

TEST_F(TableTest, ValuesReadInEveryFormTheClassLibraryOffers) {
  table_->AdsGotoRecord(1);
  EXPECT_EQ(table_->FieldByName(u"NAME").AsString(), u"Meier");
  // The raw read keeps the padding to the field's width of 10 characters, while AsString trims it.
  EXPECT_EQ(table_->AdsGetString(u"NAME", optNONE), u"Meier     ");
  EXPECT_EQ(table_->FieldByName(u"DATUM").AsString(), u"05.01.2024");
  EXPECT_EQ(table_->FieldByName(u"DATUM").AsDateTime(), EncodeDate(2024, 1, 5));
  EXPECT_EQ(table_->AdsGetJulian(u"DATUM"), 2460315);  // 5 January 2024
  EXPECT_DOUBLE_EQ(table_->FieldByName(u"BETRAG").AsFloat(), 150.5);
  EXPECT_EQ(table_->FieldByName(u"BETRAG").AsInteger(), 150);  // rounded to even
  EXPECT_EQ(table_->FieldByName(u"BETRAG").AsString(), u"150.5");
  EXPECT_TRUE(table_->FieldByName(u"AKTIV").AsBoolean());
  EXPECT_EQ(table_->FieldByName(u"AKTIV").AsString(), u"True");
  EXPECT_EQ(table_->FieldByName(u"NOTIZ").AsString(), u"erste");
  EXPECT_EQ(table_->FieldByName(u"NR").AsString(), u"1");
  // A memo's binary length is its byte count, 5 for "erste".
  EXPECT_EQ(table_->AdsGetBinaryLength(u"NOTIZ"), 5);

  table_->AdsGotoRecord(5);  // the empty record
  for (const char16_t* name : {u"DATUM", u"BETRAG", u"AKTIV", u"NOTIZ", u"BILD"})
    EXPECT_TRUE(table_->FieldByName(name).IsNull()) << StringToUtf8(name);
  EXPECT_EQ(table_->FieldByName(u"DATUM").AsString(), u"");
  // A null date reads as an empty string, 0 as a date-time and 0 as a Julian day, and a null
  // logical reads as false.
  EXPECT_EQ(table_->FieldByName(u"DATUM").AsDateTime(), 0);
  EXPECT_EQ(table_->AdsGetJulian(u"DATUM"), 0);
  EXPECT_FALSE(table_->FieldByName(u"AKTIV").AsBoolean());
  EXPECT_EQ(table_->AdsGetBinaryLength(u"BILD"), 0);
}

TEST_F(TableTest, ValuesThatDoNotConvertRaiseTheClassLibrarysErrors) {
  table_->AdsGotoRecord(1);
  struct Case {
    const char16_t* field;
    std::function<void(TField&)> read;
    String message;
  } cases[] = {
      {u"NAME", [](TField& f) { f.AsInteger(); }, u"'Meier' ist kein gültiger Integerwert"},
      {u"NAME", [](TField& f) { f.AsFloat(); }, u"'Meier' ist kein gültiger Gleitkommawert"},
      {u"NAME", [](TField& f) { f.AsBoolean(); }, u"'Meier' ist kein gültiger boolescher Wert"},
      {u"NAME", [](TField& f) { f.AsDateTime(); }, u"'Meier' ist kein gültiges Datum"},
  };
  for (const auto& c : cases) {
    try {
      c.read(table_->FieldByName(c.field));
      // Reached only if the read did not throw; the catch then compares the exact message.
      ADD_FAILURE() << StringToUtf8(c.message);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  table_->Edit();
  EXPECT_THROW(table_->FieldByName(u"DATUM").SetAsString(u"31.02.2024"), EConvertError);
  EXPECT_THROW(table_->FieldByName(u"NR").SetAsString(u"zwölf"), EConvertError);
  EXPECT_THROW(table_->FieldByName(u"AKTIV").SetAsString(u"vielleicht"), EConvertError);
  // Reading a date as a boolean raises the more general EDatabaseError, not EConvertError.
  EXPECT_THROW(table_->FieldByName(u"DATUM").AsBoolean(), EDatabaseError);
  // Cancel discards the pending edit, so the failed writes leave record 1 as stored.
  table_->Cancel();
}

TEST_F(TableTest, FieldLookupIgnoresCaseAndNamesTheMissingFieldAndItsDataSet) {
  EXPECT_EQ(&table_->FieldByName(u"name"), table_->FindField(u"NaMe"));
  EXPECT_EQ(table_->FindField(u"NOPE"), nullptr);
  TAdsQuery query;
  query.AdsConnection = &conn_;
  query.SQL.Add(u"SELECT NAME FROM KUNDEN");
  query.Open();
  // A data set without a name of its own is named by its table; a query has none.
  struct Case {
    const char* what;
    const char16_t* name;
    std::function<void()> lookup;
    const char16_t* message;
  } cases[] = {
      {"a table without a name", u"", [&] { table_->FieldByName(u"BelegBis"); },
       u"KUNDEN: Das Feld 'BelegBis' wurde nicht gefunden"},
      {"a table's field definitions", u"", [&] { table_->FieldDefs().Find(u"BelegBis"); },
       u"KUNDEN: Das Feld 'BelegBis' wurde nicht gefunden"},
      {"a named table", u"tblKunden", [&] { table_->FieldByName(u"BelegBis"); },
       u"tblKunden: Das Feld 'BelegBis' wurde nicht gefunden"},
      {"a named table's field definitions", u"tblKunden", [&] { table_->FieldDefs().Find(u"BelegBis"); },
       u"tblKunden: Das Feld 'BelegBis' wurde nicht gefunden"},
      {"a query", u"", [&] { query.FieldByName(u"BelegBis"); }, u"Das Feld 'BelegBis' wurde nicht gefunden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture table's Name is set for every case, so each message prefix depends only on that
    // case: the Name if set, otherwise the table name, and no prefix for the query.
    table_->Name = c.name;
    try {
      c.lookup();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(table_->Fields(0).FieldName(), u"NAME");
  try {
    table_->Fields(8);
    FAIL();
  } catch (const EListError& e) {
    // With 8 fields the valid indexes are 0 to 7, and the message repeats the bad index.
    EXPECT_EQ(e.Message(), u"Listenindex außerhalb des gültigen Bereichs (8)");
  }
}

TEST_F(TableTest, EvaluationOnTheRecordInView) {
  table_->AdsGotoRecord(4);
  EXPECT_TRUE(table_->AdsEvalLogicalExpr(u"KONTO = \"200\" .and. .not. AKTIV"));
  // Concatenation keeps each field's padding: NAME is padded to 10 and KONTO to 5, which gives a
  // 15-character result.
  EXPECT_EQ(table_->AdsEvalStringExpr(u"NAME + KONTO"), u"Meyer     200  ");
  // DTOS yields the date as YYYYMMDD, independent of the display format.
  EXPECT_EQ(table_->AdsEvalStringExpr(u"DTOS(DATUM)"), u"20240101");
  try {
    table_->AdsEvalLogicalExpr(u"NAME +");
    FAIL();
  } catch (const EADSDatabaseError& e) {
    // A parse error is reported as EADSDatabaseError, and its message names the position.
    EXPECT_NE(e.Message().find(u"position"), String::npos) << StringToUtf8(e.Message());
  }
}

TEST_F(TableTest, VariantsCarryTheColumnsTypeBothWays) {
  table_->AdsGotoRecord(1);
  struct Case {
    const char16_t* field;
    Variant value;
  } cases[] = {
      {u"NAME", String(u"Meier")},          {u"DATUM", VarDate{EncodeDate(2024, 1, 5)}},
      {u"BETRAG", 150.5},                   {u"AKTIV", true},
      {u"NR", int64_t(1)},                  {u"NOTIZ", String(u"erste")},
  };
  // Each column maps to one alternative: String for character and memo columns, VarDate for dates,
  // double, bool, and int64_t for integers.
  for (const auto& c : cases) EXPECT_EQ(table_->FieldByName(c.field).AsVariant(), c.value) << StringToUtf8(c.field);
  table_->AdsGotoRecord(5);
  // A null field reads as std::monostate.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(table_->FieldByName(u"DATUM").AsVariant()));

  // Every value written as a Variant reads back as the same Variant.
  table_->Edit();
  // Writing the record 1 values into the empty record 5 checks the write direction separately from
  // the reads above.
  for (const auto& c : cases) table_->FieldByName(c.field).SetAsVariant(c.value);
  // Writing std::monostate makes the field null, as checked after the Post.
  table_->FieldByName(u"KONTO").SetAsVariant(std::monostate());
  table_->Post();
  for (const auto& c : cases) EXPECT_EQ(table_->FieldByName(c.field).AsVariant(), c.value) << StringToUtf8(c.field);
  EXPECT_TRUE(table_->FieldByName(u"KONTO").IsNull());
}

TEST_F(TableTest, CharacterFieldsKeepAtMostTheirWidth) {
  table_->AdsGotoRecord(1);
  table_->Edit();
  table_->FieldByName(u"KONTO").SetAsString(u"1234567");  // KONTO is Char(5)
  table_->Post();
  // The 7 characters written to the Char(5) column keep only the first 5, both through the field
  // and in the raw column.
  EXPECT_EQ(table_->FieldByName(u"KONTO").AsString(), u"12345");
  EXPECT_EQ(table_->AdsGetString(u"KONTO", optNONE), u"12345");
}

TEST_F(TableTest, ATextWrittenToABlobFieldIsStoredAsTheTextsCodePageBytes) {
  using Write = std::function<void(TField&, const String&)>;
  const std::pair<const char*, Write> writes[] = {
      {"AsString", [](TField& f, const String& s) { f.SetAsString(s); }},
      {"AsVariant", [](TField& f, const String& s) { f.SetAsVariant(s); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    table_->AdsGotoRecord(2);
    table_->Edit();
    write(table_->FieldByName(u"BILD"), u"Größe € „x“");
    table_->Post();
    // The column is read through a direct statement, so the check sees the stored bytes rather
    // than the field's conversion.
    qb::engine::Statement st(conn_.Engine().db(), "SELECT BILD FROM KUNDEN WHERE rowid = 2");
    ASSERT_TRUE(st.Step());
    // Each of the 11 characters is stored as exactly one byte, so the blob holds 11 bytes, and
    // reading the field back restores the original text.
    EXPECT_EQ(std::string(st.ColumnBlob(0)), "Gr\xF6\xDF" "e \x80 \x84x\x93");
    EXPECT_EQ(table_->FieldByName(u"BILD").AsString(), u"Größe € „x“");
  }
}

TEST_F(TableTest, BytesHandedOverWriteWhatTheirWidenedTextWrites) {
  using namespace std::string_literals;
  std::string every_byte;
  // Holds all 256 byte values once, including the NUL byte at the start.
  for (int b = 0; b < 256; ++b) every_byte += char(b);
  const std::string values[] = {
      "",
      "Hallo",
      "   ",
      "kurz  ",                                  // trailing blanks
      std::string(3000, 'x') + "\x7f",           // long, ASCII to the last byte
      std::string(3000, 'x') + "\x80",           // long, one byte past ASCII at the end
      "caf\xe9 \x81\x8d\x8f\x90\x9d \x80\xff",  // Windows-1252 and its undefined bytes
      "a\0b"s,
      every_byte,
  };
  for (const char16_t* column : {u"NAME", u"NOTIZ", u"BILD"}) {
    for (const std::string& bytes : values) {
      SCOPED_TRACE(StringToUtf8(column) + " <- " + bytes.substr(0, 12));
      table_->AdsGotoRecord(1);
      table_->Edit();
      table_->FieldByName(column).SetAsString(AnsiToString(bytes));
      // The value from the text write is kept as the reference before Cancel discards it, so both
      // writes start from the same stored record 1.
      const FieldValue widened = table_->FieldByName(column).Value();
      table_->Cancel();
      table_->Edit();
      table_->FieldByName(column).SetAsBytes(std::string(bytes));
      // Writing the bytes directly must give the same value as writing their widened text, both
      // while the edit is pending and after it is posted.
      EXPECT_EQ(table_->FieldByName(column).Value(), widened);
      table_->Post();
      EXPECT_EQ(table_->FieldByName(column).Value(), widened) << "as posted";
    }
  }
  table_->AdsGotoRecord(1);
  table_->Edit();
  // An integer column rejects a byte write with EDatabaseError.
  EXPECT_THROW(table_->FieldByName(u"NR").SetAsBytes("1"s), EDatabaseError) << "as the copying form";
}
