// GetBlobFromText on the record being appended: each field holds the RTF ConvertTextToRTF makes
// of the text in the configured font, also when a second field takes the RTF the first one made.
#include <gtest/gtest.h>

#include <memory>

#include "host/call_frame.h"
#include "platform/engine/errors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "procedures/long_texts/procs_wp4aep.h"
#include "tests/host/host_fixture.h"

namespace {

class BlobFromTextTest : public StartedModuleTest {
 protected:
  void SetUp() override {
    StartedModuleTest::SetUp();
    Sql("CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40))");
    Sql("CREATE TABLE ZIEL (M Memo, B Blob, C Char(20))");
    table_ = std::make_unique<TAdsTable>();
    table_->AdsConnection = module_->DataConn.get();
    table_->TableName = u"ZIEL";
    table_->Open();
    table_->Append();
  }
  void SetFont(const std::string& name, int size) {
    Sql("DELETE FROM config");
    Sql("INSERT INTO config VALUES ('DEFAULTWERTE', 'FONT', '" + name + "')");
    Sql("INSERT INTO config VALUES ('DEFAULTWERTE', 'FONTGRÖßE', '" + std::to_string(size) + "')");
  }
  // What the field holds after SetAsString of ConvertTextToRTF's RTF.
  FieldValue Expected(const char16_t* field, const String& text, const String& font, int size) {
    auto other = std::make_unique<TAdsTable>();
    other->AdsConnection = module_->DataConn.get();
    other->TableName = u"ZIEL";
    other->Open();
    other->Append();
    other->FieldByName(field).SetAsString(ConvertTextToRTF(text, font, float(size), clBlack, false));
    return other->FieldByName(field).Value();
  }
  FieldValue Held(const char16_t* field) { return table_->FieldByName(field).Value(); }

  std::unique_ptr<TAdsTable> table_;
};

TEST_F(BlobFromTextTest, EveryFieldHoldsTheRtfOfTheTextInTheFontConfiguredAtItsTurn) {
  call_frame::CurrentModuleScope scope(module_);
  const String texts[] = {u"Hallo", u"Grüße\r\naus Köln, it's {done} \\ \u20ac \u0416", u"  ", u""};
  for (const String& text : texts) {
    SCOPED_TRACE(StringToUtf8(text));
    SetFont("Tahoma", 10);
    Tdm1::TextRtf converted;
    module_->GetBlobFromText(table_.get(), text, u"M", converted);
    EXPECT_EQ(Held(u"M"), Expected(u"M", text, u"Tahoma", 10));
    module_->GetBlobFromText(table_.get(), text, u"B", converted);
    EXPECT_EQ(Held(u"B"), Expected(u"B", text, u"Tahoma", 10)) << "the first field's RTF";
    module_->GetBlobFromText(table_.get(), text, u"C", converted);
    EXPECT_EQ(Held(u"C"), Expected(u"C", text, u"Tahoma", 10)) << "cut to the column's width";
    // The font changed between two fields: the text is converted again.
    SetFont("Arial", 12);
    module_->GetBlobFromText(table_.get(), text, u"B", converted);
    EXPECT_EQ(Held(u"B"), Expected(u"B", text, u"Arial", 12));
    SetFont("Arial", 14);
    module_->GetBlobFromText(table_.get(), text, u"M", converted);
    EXPECT_EQ(Held(u"M"), Expected(u"M", text, u"Arial", 14));
    // Handed over, the RTF goes to the field; a later field converts the text again.
    converted.hand_over = true;
    module_->GetBlobFromText(table_.get(), text, u"B", converted);
    EXPECT_EQ(Held(u"B"), Expected(u"B", text, u"Arial", 14));
    EXPECT_FALSE(converted.rtf.has_value());
    converted.hand_over = false;
    module_->GetBlobFromText(table_.get(), text, u"C", converted);
    EXPECT_EQ(Held(u"C"), Expected(u"C", text, u"Arial", 14));
    EXPECT_EQ(Held(u"B"), Expected(u"B", text, u"Arial", 14));
    // The form without a kept RTF converts every time.
    SetFont("Courier", 9);
    module_->GetBlobFromText(table_.get(), text, u"M");
    EXPECT_EQ(Held(u"M"), Expected(u"M", text, u"Courier", 9));
  }
}

TEST_F(BlobFromTextTest, AMissingTableOrFieldFailsBeforeAnyConversion) {
  call_frame::CurrentModuleScope scope(module_);
  Tdm1::TextRtf converted;
  EXPECT_THROW(module_->GetBlobFromText(nullptr, u"x", u"M", converted), EADSDatabaseError);
  EXPECT_THROW(module_->GetBlobFromText(table_.get(), u"x", u"NOPE", converted), EDatabaseError);
  EXPECT_FALSE(converted.rtf.has_value());
}

}  // namespace
