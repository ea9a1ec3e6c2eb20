/*
 * Exercises the host's session entry points through a fixture that opens client connections. Start
 * and Startup register a connection id in the AEPSessionMgr registry and create the #Langtext and
 * #txdata temporary tables on that connection, and each Shutdown removes one entry. Calls that
 * find no registered id return 5121 and leave out-parameters as they were. The registry's Count
 * and GetDM show what each call left behind.
 */
#include "host/session_mgr.h"

#include <gtest/gtest.h>

#include "host/call_frame.h"
#include "tests/host/host_fixture.h"

TEST_F(HostTest, InterfaceVersionIsThreeWithOrWithoutConnections) {
  EXPECT_EQ(GetInterfaceVersion(), 3u);
  auto& c = Connect();
  ASSERT_EQ(Start(7, c), 0u);
  EXPECT_EQ(GetInterfaceVersion(), 3u);
}

TEST_F(HostTest, StartupRegistersAndMakesTheTemporaryTables) {
  auto& c = Connect();
  ASSERT_EQ(Start(1, c), 0u);
  EXPECT_EQ(AEPSessionMgr->Count(), 1u);
  auto langtext = c.conn->catalog().Find("#Langtext");
  ASSERT_TRUE(langtext);
  EXPECT_EQ(langtext->columns.at(0).type.width, 8000);
  auto txdata = c.conn->catalog().Find("#txdata");
  ASSERT_TRUE(txdata);
  EXPECT_EQ(txdata->columns.at(0).type.type, qb::engine::AdsType::Binary);
  // Pins the length of the statement text that creates #Langtext at 44 characters.
  EXPECT_EQ(String(quillbex::kCreateLangtextSql).size(), 44u);
}

TEST_F(HostTest, ShutdownFreesOnceThenReportsSessionNotFound) {
  auto& c = Connect();
  ASSERT_EQ(Start(5, c), 0u);
  EXPECT_EQ(Shutdown(5, c.handle), 0u);
  EXPECT_EQ(AEPSessionMgr->Count(), 0u);
  // A repeated Shutdown of id 5 and a Shutdown of an id that was never started both find no entry
  // and return 5121.
  EXPECT_EQ(Shutdown(5, c.handle), 5121u);
  EXPECT_EQ(Shutdown(99, c.handle), 5121u);
  // The server's connection stays open and usable.
  EXPECT_NO_THROW(c.conn->Execute(u"SELECT 1"));
  EXPECT_TRUE(qb::engine::ResolveConnection(c.handle));
}

TEST_F(HostTest, TwoStartupsWithOneIdGiveTwoEntriesTheEarlierWins) {
  auto& c = Connect();
  ASSERT_EQ(Start(3, c), 0u);
  Tdm1* first = AEPSessionMgr->GetDM(3);
  // The second module's #Langtext creation fails: it becomes an error row through that module.
  c.PrepareCall("", "");
  // Startup still returns 0 although its table creation failed; the failure reaches the client
  // only as the one error row read below.
  EXPECT_EQ(Start(3, c), 0u);
  EXPECT_EQ(AEPSessionMgr->Count(), 2u);
  auto errors = c.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("#Langtext"), std::string::npos) << errors[0];
  EXPECT_EQ(AEPSessionMgr->GetDM(3), first);
  // Each Shutdown removes one entry, the earlier first, then the later one, and a third call finds
  // none; the handle argument 0 does not stop the removal.
  EXPECT_EQ(Shutdown(3, 0), 0u);
  EXPECT_NE(AEPSessionMgr->GetDM(3), first);  // the later entry is left
  EXPECT_EQ(Shutdown(3, 0), 0u);
  EXPECT_EQ(Shutdown(3, 0), 5121u);
}

TEST_F(HostTest, ConnectionIdsWithTheHighBitSetAreOrdinary) {
  auto& c = Connect();
  for (uint32_t id : {0x80000000u, 0xFFFFFFFFu, 0u}) {
    ASSERT_EQ(Start(id, c), 0u) << id;
    // Dropping the temporary tables lets the next Start in the loop create them again instead of
    // reporting an error row.
    c.conn->Execute(u"DROP TABLE #Langtext");
    c.conn->Execute(u"DROP TABLE #txdata");
    // GetDM takes an int32_t, so 0x80000000 and 0xFFFFFFFF are looked up as negative ids and are
    // still found.
    EXPECT_NE(AEPSessionMgr->GetDM(int32_t(id)), nullptr);
    EXPECT_EQ(Shutdown(id, 0), 0u) << id;
  }
}

TEST_F(HostTest, StartupWithAnUnknownHandleRegistersNothing) {
  EXPECT_EQ(Start(11, ClientConnection{nullptr, 0xDEAD}), 5121u);
  EXPECT_EQ(AEPSessionMgr->Count(), 0u);
  uint32_t rows = 77;
  EXPECT_EQ(GetServerID(11, 0, &rows), 5121u);
  // The sentinel 77 shows that GetServerID did not write the row count when it failed.
  EXPECT_EQ(rows, 77u);
}

TEST_F(HostTest, ShutdownWithoutRegistryIsNothingToDo) {
  DllMain(0);
  EXPECT_EQ(Shutdown(1, 0), 0u);
  EXPECT_EQ(GetInterfaceVersion(), 3u);
  // Without a registry no connection is registered: procedures and Startup answer 5121.
  uint32_t rows = 4711;
  EXPECT_EQ(GetServerID(1, 0, &rows), 5121u);
  EXPECT_EQ(rows, 4711u);
  auto& c = Connect();
  EXPECT_EQ(Startup(1, c.handle), 5121u);
  // LibraryAttach runs only after the checks that need the registry to be gone.
  quillbex::LibraryAttach();
}

TEST_F(HostTest, DatesSettingsAreSetByEveryStartup) {
  FormatSettings::Set({u'/', u"MM/DD/YYYY"});
  auto& c = Connect();
  c.conn->SetDateFormat("MM/DD/YYYY");
  ASSERT_EQ(Start(2, c), 0u);
  // Startup replaced the '/' separator and the MM/DD/YYYY format set above, both in the
  // process-wide settings and on the connection.
  EXPECT_EQ(FormatSettings::Get().DateSeparator, u'.');
  EXPECT_EQ(DateToStr(EncodeDate(2024, 1, 5)), u"05.01.2024");
  EXPECT_EQ(c.conn->DateFormat(), "DD.MM.YYYY");
}
