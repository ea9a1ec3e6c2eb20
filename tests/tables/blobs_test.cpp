// Blob transfer of the record table and the query, and the interface memory stream.
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "tables/ads_orv_query.h"
#include "tables/blob_transfer.h"
#include "tests/tables/orv_fixture.h"

namespace {

// Reads the whole content from position 0, whatever the stream's position was before.
std::string Bytes(IMemStream& s) {
  std::string out(size_t(s.GetSize()), '\0');
  s.SetPosition(0);
  s.Read(out.data(), int32_t(out.size()));
  return out;
}

// The stored value as the engine's bytes, read back through a fresh table.
std::string Stored(TAdsConnection& conn, int64_t recno, const String& field) {
  // Uses a separate table object rather than table_, so the answer shows what the engine holds and
  // never a pending edit of the fixture's table.
  TAdsTable t;
  t.AdsConnection = &conn;
  t.TableName = u"ART";
  t.Open();
  t.AdsGotoRecord(recno);
  return t.FieldByName(field).AsBytes();
}

// Sets the values kReads expects: a memo with non-ASCII letters on record 2, three bytes with a
// NUL and 0xFF in record 1's blob, and an empty blob on record 3. Record 2's blob and record 5's
// memo are expected to be null.
class OrvBlobTest : public OrvTableTest {
 protected:
  void SetUp() override {
    OrvTableTest::SetUp();
    Run({u"UPDATE ART SET NOTIZ = 'Grüße' WHERE NR = 2", u"UPDATE ART SET BILD = X'00FF10' WHERE NR = 1",
         u"UPDATE ART SET BILD = X'' WHERE NR = 3"});
    // Rereads the rows so the open table shows what the UPDATEs changed.
    table_->Refresh();
  }
};

// Reads: record, field, byte length, and the value as text of the code page.
struct ReadCase {
  int32_t recno;
  const char16_t* field;
  int32_t length;
  // Holds code-page text rather than UTF-8, so it compares directly with what a buffer or a stream
  // receives.
  std::string bytes;
};
// Covers each field kind with a value, an empty value and a null value. Both the empty and the
// null cases must answer length 0.
const ReadCase kReads[] = {
    {1, u"NOTIZ", 5, "erste"},       {2, u"NOTIZ", 5, "Gr\xFC\xDF" "e"},  // counted in code-page bytes
    {3, u"NOTIZ", 0, ""},            {5, u"NOTIZ", 0, ""},                 // empty memo, null memo
    {1, u"BILD", 3, std::string("\0\xFF\x10", 3)},
    {3, u"BILD", 0, ""},             {2, u"BILD", 0, ""},  // empty blob, null blob
};

using PutForm = std::function<int32_t(TAdsOrvTable&, const std::string&)>;
// Pairs a PutBlob overload with a label for SCOPED_TRACE. Each put answers the byte count that
// PutBlob returns.
struct NamedForm {
  const char* name;
  PutForm put;
};
// Covers the four PutBlob overloads: a raw pointer with a size, a String built from code-page
// bytes, and the two stream kinds.
const NamedForm kPutForms[] = {
    {"buffer", [](TAdsOrvTable& t, const std::string& b) { return t.PutBlob(u"BILD", b.data(), int32_t(b.size())); }},
    {"text", [](TAdsOrvTable& t, const std::string& b) { return t.PutBlob(u"BILD", AnsiToString(b)); }},
    {"IMemStream",
     [](TAdsOrvTable& t, const std::string& b) {
       auto s = TInterfacedMemoryStream::Create();
       s->Write(b.data(), int32_t(b.size()));  // position at the end
       int32_t n = t.PutBlob(u"BILD", *s);
       // The stream was left at its end by Write, yet the whole value is expected to be stored and
       // the stream to come back rewound to 0.
       EXPECT_EQ(s->GetPosition(), 0);
       return n;
     }},
    {"TMemoryStream",
     [](TAdsOrvTable& t, const std::string& b) {
       TMemoryStream s;
       s.Write(b.data(), int32_t(b.size()));  // position at the end
       int32_t n = t.PutBlob(u"BILD", s);
       EXPECT_EQ(s.Position(), 0);
       return n;
     }},
};

}  // namespace

// Reads each case in four ways: the length alone, into a String, into a raw buffer, and into a
// stream that holds stale content. All four must agree with kReads.
TEST_F(OrvBlobTest, LengthAndTheThreeReadFormsAgree) {
  for (const auto& c : kReads) {
    SCOPED_TRACE(std::to_string(c.recno) + " " + StringToUtf8(c.field));
    table_->Go(c.recno);
    EXPECT_EQ(table_->GetBlobLength(c.field), c.length);

    // Presets the text so that an empty read, which leaves it alone, can be told apart from one
    // that writes an empty String.
    String text = u"vorher";
    EXPECT_EQ(table_->GetBlob(c.field, text), c.length);
    EXPECT_EQ(text, c.length ? AnsiToString(c.bytes) : u"vorher");  // an empty value leaves it

    // Eight '#' bytes is more than any case's value (at most 5), so a write past the value's
    // length would show in the tail.
    std::string buffer(8, '#');
    EXPECT_EQ(table_->GetBlob(c.field, static_cast<void*>(buffer.data())), c.length);
    EXPECT_EQ(buffer.substr(0, c.bytes.size()), c.bytes);
    EXPECT_EQ(buffer.substr(c.bytes.size()), std::string(8 - c.bytes.size(), '#'));  // nothing beyond

    auto stream = TInterfacedMemoryStream::Create();
    // Leaves stale bytes with the position at 3. The read must replace them rather than append,
    // and must leave the position at 0.
    stream->Write("alt", 3);
    EXPECT_EQ(table_->GetBlob(c.field, *stream), c.length);
    EXPECT_EQ(stream->GetPosition(), 0);
    EXPECT_EQ(Bytes(*stream), c.bytes);
  }
}

// The borrowed read hands over what a read stream holds, without copying a blob.
std::optional<std::string> Borrowed(TAdsExtendedTable& t, const String& field, int32_t* answer = nullptr) {
  // Stays empty unless the callback runs, so the result tells a read that handed nothing over from
  // one that handed over bytes. The bytes are copied inside the callback, where the borrowed view
  // is read.
  std::optional<std::string> seen;
  int32_t n = blob_transfer::ReadBlob(t, field, [&](std::string_view bytes) {
    EXPECT_FALSE(seen) << "handed over twice";
    seen = std::string(bytes);
  });
  // The count ReadBlob returns is stored only when the caller passes a pointer.
  if (answer) *answer = n;
  return seen;
}

TEST_F(OrvBlobTest, TheBorrowedReadHandsOverWhatTheStreamHolds) {
  for (const auto& c : kReads) {
    SCOPED_TRACE(std::to_string(c.recno) + " " + StringToUtf8(c.field));
    table_->Go(c.recno);
    int32_t n = -1;
    auto seen = Borrowed(*table_, c.field, &n);
    EXPECT_EQ(n, c.length);
    if (c.length == 0) {
      EXPECT_FALSE(seen);  // an empty or null value is never handed over
    } else {
      ASSERT_TRUE(seen);
      EXPECT_EQ(*seen, c.bytes);
    }
  }
  // NAME is not a blob field, so the borrowed read must raise instead of handing over its text.
  auto e = Raised<EDatabaseError>([&] { Borrowed(*table_, u"NAME"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message(), u"Feld 'NAME' ist kein Blob-Feld");
}

TEST_F(OrvBlobTest, TheBorrowedReadFollowsTheRecordInViewAndItsPendingValue) {
  // 1 MB holding every byte value, NULs and bytes above 0x7F among them.
  std::string big(1 << 20, '\0');
  // Since 7 is odd, i*7 runs through all 256 byte values within each block of 256 bytes. Adding
  // i/256 shifts each block by one, so i=0 gives 0 but i=256 gives 1, and a chunk read from the
  // wrong place would not compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 256) & 0xFF);
  table_->Go(4);
  table_->Edit();
  ASSERT_EQ(table_->PutBlob(u"BILD", big.data(), int32_t(big.size())), int32_t(big.size()));
  EXPECT_EQ(Borrowed(*table_, u"BILD"), big);  // pending, not yet posted
  // Posts the pending value so that the walk below reads it from storage.
  table_->Commit();
  const std::string first("\0\xFF\x10", 3);

  // Moving back and forth: each read sees the record now in view, never the one before.
  struct Step {
    int32_t recno;
    std::optional<std::string> bytes;
  };
  // Comes back to record 4 after records with short and null blobs, so a read that kept an earlier
  // record's bytes would show.
  const Step walk[] = {{4, big}, {1, first}, {2, std::nullopt}, {4, big}, {3, std::nullopt}, {1, first}, {4, big}};
  for (const auto& step : walk) {
    SCOPED_TRACE(step.recno);
    table_->Go(step.recno);
    EXPECT_EQ(Borrowed(*table_, u"BILD"), step.bytes);
  }

  // The pending value while editing; the stored one again after Cancel.
  table_->Go(1);
  table_->Edit();
  // Contains a NUL and 0xE4, so a text conversion or a stop at the first NUL would alter the
  // value.
  const std::string changed("neu\0\xE4", 5);
  table_->PutBlob(u"BILD", changed.data(), int32_t(changed.size()));
  EXPECT_EQ(Borrowed(*table_, u"BILD"), changed);
  // Drops the pending value, so the borrowed read must fall back to the stored bytes.
  table_->Cancel();
  EXPECT_EQ(Borrowed(*table_, u"BILD"), first);

  // Another writer changed the record: a refresh shows its bytes.
  conn_.Execute(u"UPDATE ART SET BILD = X'41E400' WHERE NR = 1");
  // Rereads the record so that the update made directly through the connection becomes visible to
  // table_.
  table_->Refresh();
  EXPECT_EQ(Borrowed(*table_, u"BILD"), std::string("A\xE4\0", 3));

  // A memo's code-page bytes stay readable for the whole hand-over.
  table_->Go(2);
  EXPECT_EQ(Borrowed(*table_, u"NOTIZ"), "Gr\xFC\xDF" "e");
}

// The callback throws a type the library does not know. ReadBlob must let it pass, and the checks
// after it show the table still browses record 1 and still serves both a blob and a memo.
TEST_F(OrvBlobTest, AFailedHandOverLeavesTheTableAsItWas) {
  table_->Go(1);
  struct Refused {};
  EXPECT_THROW(blob_transfer::ReadBlob(*table_, u"BILD", [](std::string_view) { throw Refused(); }), Refused);
  EXPECT_EQ(table_->State(), dsBrowse);
  EXPECT_EQ(table_->RecNo(), 1);
  EXPECT_EQ(Borrowed(*table_, u"BILD"), std::string("\0\xFF\x10", 3));
  table_->Go(2);
  EXPECT_EQ(Borrowed(*table_, u"NOTIZ"), "Gr\xFC\xDF" "e");
}

// The free blob_transfer functions must work on the plain driver table as well, and the lowercase
// "notiz" shows that the length lookup accepts the field name in another case.
TEST_F(OrvBlobTest, TheLongTextReadsWorkOnAPlainDriverTable) {
  TAdsTable plain;
  plain.AdsConnection = &conn_;
  plain.TableName = u"ART";
  plain.Open();
  plain.AdsGotoRecord(2);
  String text;
  EXPECT_EQ(blob_transfer::GetBlobLength(plain, u"notiz"), 5);
  EXPECT_EQ(blob_transfer::GetBlob(plain, u"NOTIZ", text), 5);
  EXPECT_EQ(text, u"Grüße");
}

// Each read form, and PutBlob, must name both the table and the field in the same message.
TEST_F(OrvBlobTest, ReadsOfAMissingFieldRaiseTheFieldNotFoundError) {
  String text;
  std::function<void()> calls[] = {
      [&] { table_->GetBlobLength(u"FEHLT"); },
      [&] { table_->GetBlob(u"FEHLT", text); },
      [&] { table_->GetBlob(u"FEHLT", *TInterfacedMemoryStream::Create()); },
      [&] { table_->Edit(); table_->PutBlob(u"FEHLT", u"x"); },
  };
  for (auto& call : calls) {
    auto e = Raised<EDatabaseError>(call);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), u"ART: Das Feld 'FEHLT' wurde nicht gefunden");
  }
}

// Each form writes a value holding a NUL and 0xE4, then an empty value. After each round the
// UPDATE restores record 1's original blob, so the "not yet posted" check in the next round holds.
TEST_F(OrvBlobTest, EveryPutFormReplacesTheValueAndLeavesItPending) {
  const std::string values[] = {std::string("ab\0c\xE4", 5), ""};
  for (const auto& form : kPutForms) {
    for (const auto& value : values) {
      SCOPED_TRACE(std::string(form.name) + " of " + std::to_string(value.size()) + " bytes");
      table_->Go(1);
      table_->Edit();
      EXPECT_EQ(form.put(*table_, value), int32_t(value.size()));
      EXPECT_EQ(table_->State(), dsEdit);
      EXPECT_EQ(table_->FieldByName(u"BILD").AsBytes(), value);
      EXPECT_EQ(Stored(conn_, 1, u"BILD"), std::string("\0\xFF\x10", 3));  // not yet posted
      table_->Commit();
      EXPECT_EQ(table_->State(), dsBrowse);
      EXPECT_EQ(Stored(conn_, 1, u"BILD"), value);
      conn_.Execute(u"UPDATE ART SET BILD = X'00FF10' WHERE NR = 1");
    }
  }
}

// "Maß" is three characters and three code-page bytes, because ß is stored as one byte. The count
// is therefore 3, not the 4 that UTF-8 would need.
TEST_F(OrvBlobTest, TheTextFormStoresCodePageBytesInAMemo) {
  table_->Go(1);
  table_->Edit();
  EXPECT_EQ(table_->PutBlob(u"NOTIZ", String(u"Maß")), 3);
  table_->Commit();
  EXPECT_EQ(Stored(conn_, 1, u"NOTIZ"), "Ma\xDF");
  EXPECT_EQ(table_->GetBlobLength(u"NOTIZ"), 3);
}

// Starting from 5 rows, PutBlob on a record being inserted posts it first and then stays in edit.
// Cancel then drops only the blob, so the count stays 6 and the new row keeps its name.
TEST_F(OrvBlobTest, PutBlobPostsARecordBeingInsertedFirst) {
  table_->AppendBlank();
  table_->FieldByName(u"NAME").SetAsString(u"Neu");
  EXPECT_EQ(table_->PutBlob(u"BILD", String(u"xyz")), 3);
  EXPECT_EQ(table_->State(), dsEdit);
  EXPECT_EQ(table_->RecCount(), 6);
  int64_t recno = table_->RecNo();
  table_->Cancel();
  EXPECT_EQ(table_->RecCount(), 6);  // stored without the blob
  EXPECT_EQ(Stored(conn_, recno, u"NAME"), "Neu");
  EXPECT_EQ(Stored(conn_, recno, u"BILD"), "");
}

// Outside edit and insert, each form must raise the driver error 5121 and leave the state and the
// field's bytes unchanged.
TEST_F(OrvBlobTest, PutBlobOutsideEditOrInsertRaisesAndChangesNothing) {
  table_->Go(1);
  for (const auto& form : kPutForms) {
    SCOPED_TRACE(form.name);
    auto e = Raised<EADSDatabaseError>([&] { form.put(*table_, "neu"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ACEErrorCode, 5121u);
    EXPECT_EQ(table_->State(), dsBrowse);
    EXPECT_EQ(table_->FieldByName(u"BILD").AsBytes(), std::string("\0\xFF\x10", 3));
  }
}

// The null buffer is checked before the insert is posted, so the record stays in insert state and
// Cancel leaves the five rows as they were.
TEST_F(OrvBlobTest, AMissingBufferIsRefusedBeforeAnythingChanges) {
  table_->AppendBlank();
  EXPECT_THROW(table_->PutBlob(u"BILD", nullptr, 3), EArgumentOutOfRangeException);
  EXPECT_EQ(table_->State(), dsInsert);  // the new record was not posted
  table_->Cancel();
  EXPECT_EQ(table_->RecCount(), 5);
  table_->Go(1);
  EXPECT_THROW(table_->GetBlob(u"BILD", static_cast<void*>(nullptr)), EArgumentOutOfRangeException);
  table_->Go(2);
  EXPECT_EQ(table_->GetBlob(u"BILD", static_cast<void*>(nullptr)), 0);  // null value: no buffer needed
}

// A negative size counts as no bytes: the field ends up empty and the answer is 0.
TEST_F(OrvBlobTest, ANegativeSizeWritesNothingAndAnswersZero) {
  table_->Go(1);
  table_->Edit();
  char byte = 'x';
  EXPECT_EQ(table_->PutBlob(u"BILD", &byte, -1), 0);
  EXPECT_EQ(table_->FieldByName(u"BILD").AsBytes(), "");
  table_->Cancel();
}

// Before Open the query answers its defaults. After Open, GetBlob reads as it does on a table, and
// PutBlob from either stream kind raises.
TEST_F(OrvBlobTest, TheQueryReadsBlobsAndRefusesWrites) {
  TAdsOrvQuery q;
  EXPECT_EQ(q.RecNo(), 0);
  EXPECT_EQ(q.RecCount(), 0);
  EXPECT_EQ(q.DateFormat(), u"");
  EXPECT_EQ(q.SQLDeleted(), BoolFalse);
  EXPECT_EQ(q.OEMTranslate(), BoolFalse);
  EXPECT_EQ(q.AccessMethod(), AdsOrvQuery::amLocal);
  q.AdsConnection = &conn_;
  q.SQL.Add(u"SELECT NOTIZ, BILD FROM ART");
  q.SQL.Add(u"WHERE NR = 2");
  q.Open();
  q.SetRecNo(7);  // a stored value only
  EXPECT_EQ(q.RecNo(), 7);
  auto s = TInterfacedMemoryStream::Create();
  EXPECT_EQ(q.GetBlob(u"NOTIZ", *s), 5);
  EXPECT_EQ(Bytes(*s), "Gr\xFC\xDF" "e");
  // A null blob answers 0 and still leaves the stream at position 0.
  EXPECT_EQ(q.GetBlob(u"BILD", *s), 0);
  EXPECT_EQ(s->GetPosition(), 0);
  TMemoryStream m;
  EXPECT_THROW(q.PutBlob(u"BILD", m), EADSDatabaseError);
  EXPECT_THROW(q.PutBlob(u"BILD", *s), EADSDatabaseError);
}

TEST(InterfacedMemoryStream, CopiesWholeContentsBetweenStreamsAndFiles) {
  auto a = TInterfacedMemoryStream::Create();
  EXPECT_EQ(a->Write("hello", 5), 5);
  // Seeking back 2 from the current position 5 gives 3.
  EXPECT_EQ(a->Seek(-2, soCurrent), 3);
  EXPECT_EQ(a->Seek(0, 9), 3);  // an unknown origin does not move
  auto b = TInterfacedMemoryStream::Create();
  b->LoadFromStream(*a);  // the whole content, whatever a's position
  EXPECT_EQ(Bytes(*b), "hello");
  EXPECT_EQ(b->GetPosition(), 5);
  // The result shows that a's position is 5 here, the end after b loaded from it, and not the 3
  // that the Seek left.
  b->SaveToStream(*a);  // written at a's position
  EXPECT_EQ(Bytes(*a), "hellohello");
  // Loading a stream from itself, or saving it into itself, leaves its content as it was.
  a->LoadFromStream(*a);
  EXPECT_EQ(Bytes(*a), "hellohello");
  a->SaveToStream(*a);
  EXPECT_EQ(Bytes(*a), "hellohello");
  // Cuts the content to its first four bytes, which GetMemory then exposes directly.
  a->SetSize(4);
  EXPECT_EQ(std::string(static_cast<const char*>(a->GetMemory()), 4), "hell");

  TempDir dir;
  String file = Utf8ToString(dir.File("blob.bin"));
  a->SaveToFile(file);
  b->Clear();
  EXPECT_EQ(b->GetSize(), 0);
  b->LoadFromFile(file);
  EXPECT_EQ(Bytes(*b), "hell");
  // A missing file raises and leaves b's earlier content in place.
  EXPECT_THROW(b->LoadFromFile(Utf8ToString(dir.File("fehlt.bin"))), Exception);
  EXPECT_EQ(Bytes(*b), "hell");
}
