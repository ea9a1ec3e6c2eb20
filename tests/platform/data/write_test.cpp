/*
 * Exercises writes through TAdsTable on the KUNDEN fixture: field edits, inserts, cancels and
 * appends, blob and memo streams, the connection's temporary tables, and concurrent appends. Most
 * tests change data through table_ and then read it through a second table object from Open(), or
 * after Refresh, so the check sees what was stored rather than the pending buffer. A blob write
 * stream needs edit or insert state, and its bytes are held until Post.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

#include <atomic>
#include <thread>
#include "tests/platform/data/table_fixture.h"

TEST_F(TableTest, EditInsertCancelAndDeleteReachTheTable) {
  table_->AdsGotoRecord(2);
  table_->Edit();
  EXPECT_EQ(table_->State(), dsEdit);
  table_->FieldByName(u"NAME").SetAsString(u"Abele   ");
  table_->FieldByName(u"DATUM").SetAsDateTime(EncodeDate(2025, 6, 30));
  table_->Post();
  EXPECT_EQ(table_->State(), dsBrowse);
  auto other = Open();
  other->AdsGotoRecord(2);
  // NAME is Char(10), so the eight-character value comes back padded with spaces to ten.
  EXPECT_EQ(other->AdsGetString(u"NAME", optNONE), u"Abele     ");
  EXPECT_EQ(other->FieldByName(u"DATUM").AsString(), u"30.06.2025");

  table_->Insert();
  table_->FieldByName(u"NAME").SetAsString(u"Neu");
  table_->Cancel();
  // Cancel drops the inserted record and returns to the record in view before Insert.
  EXPECT_EQ(table_->RecNo(), 2);
  table_->Append();
  table_->FieldByName(u"NAME").SetAsString(u"Neu");
  table_->FieldByName(u"AKTIV").SetAsBoolean(true);
  table_->Post();
  // The six fixture rows take numbers 1 to 6, so the appended row is 7.
  EXPECT_EQ(table_->RecNo(), 7);
  EXPECT_TRUE(table_->FieldByName(u"AKTIV").AsBoolean());
  EXPECT_EQ(WalkAll(*other).size(), 7u);
}

TEST_F(TableTest, SettingAFieldOutsideEditStateRaises) {
  EXPECT_THROW(table_->FieldByName(u"NAME").SetAsString(u"x"), EDatabaseError);
}

TEST_F(TableTest, BlobStreamsWorkOnThePendingValueAndReachTheTableAtPost) {
  table_->AdsGotoRecord(1);
  TField& bild = table_->FieldByName(u"BILD");
  try {
    // Outside edit state, opening a write stream fails with ACE code 5121.
    table_->CreateBlobStream(bild, bmWrite);
    FAIL();
  } catch (const EADSDatabaseError& e) {
    EXPECT_EQ(e.ACEErrorCode, 5121u);
  }
  EXPECT_THROW(table_->CreateBlobStream(table_->FieldByName(u"NAME"), bmRead), EDatabaseError);
  // The explicit length of 10 keeps the leading NUL byte, which a plain literal would end at.
  const std::string bytes("\x00\x01\xFF{\\rtf1}", 10);
  table_->Edit();
  {
    auto w = table_->CreateBlobStream(bild, bmWrite);
    w->SetSize64(0);
    EXPECT_EQ(w->Write(bytes.data(), int32_t(bytes.size())), 10);
  }
  // The length is read from the pending value, while the other table object still sees NULL.
  EXPECT_EQ(table_->AdsGetBinaryLength(u"BILD"), 10);  // pending, not yet stored
  auto other = Open();
  other->AdsGotoRecord(1);
  EXPECT_TRUE(other->FieldByName(u"BILD").IsNull());
  table_->Post();
  other->Refresh();
  auto r = other->CreateBlobStream(other->FieldByName(u"BILD"), bmRead);
  std::string back(size_t(r->Size()), '\0');
  EXPECT_EQ(r->Read(back.data(), int32_t(back.size())), 10);
  EXPECT_EQ(back, bytes);
}

TEST_F(TableTest, MemoTextTravelsAsWindows1252Bytes) {
  table_->AdsGotoRecord(2);
  table_->Edit();
  {
    auto w = table_->CreateBlobStream(table_->FieldByName(u"NOTIZ"), bmWrite);
    // Seven single bytes are written; the stored length stays 7 while AsString yields the
    // converted text.
    const char ansi[] = "Gr\xFC\xDF" "e \x80";
    w->Write(ansi, 7);
  }
  table_->Post();
  EXPECT_EQ(table_->FieldByName(u"NOTIZ").AsString(), u"Grüße €");
  EXPECT_EQ(table_->AdsGetBinaryLength(u"NOTIZ"), 7);
}

TEST_F(TableTest, TheConnectionsTemporaryTablesWorkThroughTheComponents) {
  // The blanks and tab inside the size still give a field of 8000, and the temporary table is then
  // opened by a name in other letter case.
  conn_.Execute(u"CREATE TABLE #Langtext (text Char(  8000\t ))");
  conn_.Execute(u"CREATE TABLE #txdata (text blob)");
  auto lang = Open(u"#langtext");
  EXPECT_EQ(lang->FieldByName(u"TEXT").Size(), 8000);
  String long_text(9000, u'x');
  long_text += u"'s end";
  // The text is 9006 characters long, more than the declared 8000, and QuotedStr doubles its
  // apostrophe.
  conn_.Execute(u"insert into #langtext Values (" + QuotedStr(long_text) + u")");
  lang->Refresh();
  EXPECT_EQ(lang->FieldByName(u"text").AsString(), long_text);  // nothing is cut away

  auto tx = Open(u"#TXDATA");
  tx->Append();
  {
    auto w = tx->CreateBlobStream(tx->FieldByName(u"Text"), bmWrite);
    w->Write("{\\rtf1 x}", 9);
  }
  tx->Post();
  EXPECT_EQ(tx->AdsGetBinaryLength(u"text"), 9);
  EXPECT_EQ(tx->FieldByName(u"TEXT").AsString(), u"{\\rtf1 x}");
}

TEST_F(TableTest, WritersOnSeveralConnectionsAndThreadsLoseNoRow) {
  constexpr int kThreads = 6, kRows = 60;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      try {
        TAdsConnection conn;
        conn.OpenDatabase(dir_.File("t.db"));
        TAdsTable t;
        t.AdsConnection = &conn;
        t.TableName = u"KUNDEN";
        t.Open();
        t.SetIndexName(u"NAME");
        String name = u"T";
        name += IntToStr(w);
        for (int i = 0; i < kRows; ++i) {
          t.Append();
          t.FieldByName(u"NAME").SetAsString(name);
          t.FieldByName(u"NR").SetAsInteger(1000 * w + i);
          t.Post();
          t.Next();  // its own cursor moves on while others write
        }
      } catch (...) {
        // An exception leaving a thread would end the process, so each one is only counted.
        ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  table_->Refresh();
  // Six fixture rows plus 6 × 60 appended rows make 366.
  EXPECT_EQ(WalkAll(*table_).size(), 6u + kThreads * kRows);
  table_->SetIndexName(u"NAME");
  // A scope from T3 to T3 on the NAME index keeps only thread 3's rows, which RecordCount counts
  // once scopes are respected.
  table_->SetScopeStart(u"T3");
  table_->SetScopeEnd(u"T3");
  table_->SetScoped(true);
  table_->AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
  EXPECT_EQ(table_->RecordCount(), kRows);
}
