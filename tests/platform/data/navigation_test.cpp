/*
 * Checks how the fixture's table moves through its six records, reports its ends and position,
 * fails when closed, fires scroll events and repositions after writes and deletes. Every test
 * starts from the fixture's table_, reached through the helpers WalkAll, Open and Name. Most tests
 * use natural order; where a test sets an index, the walk follows the NAME key from the current
 * record.
 */
#include "platform/rtl/exceptions.h"
#include "tests/platform/data/table_fixture.h"

TEST_F(TableTest, NaturalOrderWalksRecordNumbersBothWays) {
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(table_->Eof());
  table_->Last();
  Recs back;
  while (!table_->Bof()) {
    back.push_back(table_->RecNo());
    table_->Prior();
  }
  EXPECT_EQ(back, (Recs{6, 5, 4, 3, 2, 1}));
}

TEST_F(TableTest, MoveByStopsAtEitherEndAndCountsTheMoves) {
  table_->First();
  EXPECT_EQ(table_->MoveBy(3), 3);
  EXPECT_EQ(table_->RecNo(), 4);
  // From record 4 only records 5 and 6 remain, so MoveBy(10) returns 2, sets Eof and leaves record
  // 6 in view.
  EXPECT_EQ(table_->MoveBy(10), 2);
  EXPECT_TRUE(table_->Eof());
  EXPECT_EQ(table_->RecNo(), 6);
  // From record 6 back to record 1 is five moves, so the count is -5 rather than -10.
  EXPECT_EQ(table_->MoveBy(-10), -5);
  EXPECT_TRUE(table_->Bof());
  EXPECT_EQ(table_->RecNo(), 1);
}

TEST_F(TableTest, AnEmptyTableHasBofAndEofAndNoRecordInView) {
  conn_.Execute(u"CREATE TABLE LEER (A Char(4), N Integer)");
  auto t = Open(u"LEER");
  EXPECT_TRUE(t->Bof());
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecNo(), 0);
  EXPECT_TRUE(t->FieldByName(u"A").IsNull());
  EXPECT_EQ(t->FieldByName(u"N").AsInteger(), 0);
  t->Next();
  // Neither move can leave an empty table's state, so both flags stay set.
  t->Last();
  EXPECT_TRUE(t->Bof() && t->Eof());
}

TEST_F(TableTest, ClosedTablesRaiseTheClosedDataSetMessage) {
  table_->Close();
  try {
    table_->RecNo();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Operation bei geschlossener Datenmenge nicht ausführbar");
  }
  // Once the table has a name, the message is prefixed with that name and a colon.
  table_->Name = u"tblKunden";
  try {
    table_->RecordCount();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"tblKunden: Operation bei geschlossener Datenmenge nicht ausführbar");
  }
  // FindField on a closed table returns null rather than raising.
  EXPECT_EQ(table_->FindField(u"NAME"), nullptr);
}

TEST_F(TableTest, GotoRecordShowsAnyRecordAndPastTheEndLeavesEof) {
  table_->SetIndexName(u"NAME");
  table_->AdsGotoRecord(3);
  EXPECT_EQ(table_->RecNo(), 3);
  EXPECT_EQ(Name(*table_), u"Schulz");
  table_->Next();  // on in index order from there
  EXPECT_EQ(Name(*table_), u"Zander");
  table_->AdsGotoRecord(99);
  EXPECT_TRUE(table_->Eof());
  // Past the end, RecNo reports 0 and fields read empty.
  EXPECT_EQ(table_->RecNo(), 0);
  EXPECT_EQ(Name(*table_), u"");
  table_->Prior();  // back onto the last record of the order
  EXPECT_EQ(Name(*table_), u"Zander");
}

TEST_F(TableTest, ScrollEventsFireAroundEveryMove) {
  std::vector<std::string> events;
  table_->BeforeScroll = [&](TDataSet*) { events.push_back("before"); };
  table_->AfterScroll = [&](TDataSet* ds) {
    events.push_back("after:" + std::to_string(static_cast<TAdsTable*>(ds)->RecNo()));
  };
  table_->First();
  table_->Next();
  // Each move fires before ahead of the move and after with the record it landed on.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after:1", "before", "after:2"}));
}

TEST_F(TableTest, RowsWrittenThroughOneCursorAreSeenAtTheNextMoveOfAnother) {
  struct Case {
    const char16_t* index;
    const char16_t* start;  // name the reader stands on
    std::vector<String> expected_after;
  } cases[] = {
      {u"", u"Abelt", {u"Zander", u"Neu"}},         // natural order: the new record comes last
      {u"NAME", u"Meyer", {u"Neu", u"Schulz", u"Zander"}},  // index order: in its key's place
  };
  for (const auto& c : cases) {
    auto reader = Open();
    reader->SetIndexName(c.index);
    reader->First();
    while (Name(*reader) != c.start) reader->Next();
    // Going forward and back makes the reader read ahead before the write, so the check shows the
    // new row is still found.
    reader->Next();  // reads ahead past the rows that exist now
    reader->Prior();
    auto writer = Open();
    writer->Append();
    writer->FieldByName(u"NAME").SetAsString(u"Neu");
    writer->Post();
    std::vector<String> seen;
    for (reader->Next(); !reader->Eof(); reader->Next()) seen.push_back(Name(*reader));
    EXPECT_EQ(seen, c.expected_after) << StringToUtf8(c.index);
    // Removing the appended row gives the next case the same six rows.
    writer->Delete();
  }
}

TEST_F(TableTest, DeleteShowsTheNextRecordOrThePreviousAtTheEnd) {
  table_->AdsGotoRecord(3);
  table_->Delete();
  EXPECT_EQ(table_->RecNo(), 4);
  table_->Last();
  table_->Delete();
  // Deleting the last record (6) shows the one before it, 5.
  EXPECT_EQ(table_->RecNo(), 5);
  EXPECT_EQ(WalkAll(*table_), (Recs{1, 2, 4, 5}));
}
