/*
 * Checks how a Tdm1 is built: which host gets the process-wide settings object, how that object
 * passes from module to module, that freeing a module leaves the server's connection open, and how
 * the module's tables and connection are set up for the per-call tables.
 */
#include <gtest/gtest.h>

#include "host/dm.h"
#include "tests/host/host_fixture.h"

// The expected answers follow one rule: the path contains ads.exe in any case, in a directory name
// or at the end of a longer file name; an underscore in place of the dot does not count.
TEST_F(HostTest, OnlyAnAdsExeHostGetsTheSettingsObject) {
  struct Case {
    const char16_t* path;
    bool holds;
  } cases[] = {
      {u"/usr/sbin/dbserver", false},
      {u"C:\\Program Files\\Server\\ads.exe", true},
      {u"C:\\SERVER\\ADS.EXE", true},
      {u"/opt/x/myads.exe", true},  // ends a longer file name
      {u"/opt/ads.exe.d/server", true},
      {u"/opt/ads_exe", false},
  };
  for (const auto& c : cases) {
    SetHostExecutablePathForTesting(String(c.path));
    auto dm = TDataModule::Create<Tdm1>();
    EXPECT_EQ(dm->HoldsAdsSettings(), c.holds) << StringToUtf8(c.path);
  }
}

// Only the first module of a process gets the settings object; once that module is freed the
// object is gone, and the next module made gets a new one.
TEST_F(HostTest, OneSettingsObjectPerProcessPassesOnWhenItsModuleGoes) {
  SetHostExecutablePathForTesting(u"C:\\ads\\ads.exe");
  auto first = TDataModule::Create<Tdm1>();
  auto second = TDataModule::Create<Tdm1>();
  EXPECT_TRUE(first->HoldsAdsSettings());
  EXPECT_FALSE(second->HoldsAdsSettings());
  // While the object exists, the short date format is the German dd.MM.yyyy.
  EXPECT_EQ(FormatSettings::Get().ShortDateFormat, u"dd.MM.yyyy");
  first.reset();
  EXPECT_FALSE(TAdsSettings::Exists());
  auto third = TDataModule::Create<Tdm1>();
  EXPECT_TRUE(third->HoldsAdsSettings());
}

TEST_F(HostTest, FreeingAModuleLeavesTheServersConnectionOpen) {
  auto& c = Connect();
  {
    auto dm = TDataModule::Create<Tdm1>();
    // The module is given the client's handle and makes a temporary table through it; after the
    // module is freed, the handle must still resolve and the table must still exist.
    dm->DataConn->SetHandle(c.handle, true);
    dm->DataConn->Execute(u"CREATE TABLE #probe (x Integer)");
  }
  EXPECT_TRUE(qb::engine::ResolveConnection(c.handle));
  EXPECT_TRUE(c.conn->catalog().Find("#probe"));  // same connection, still alive
}

// The tables name the per-call tables but are not opened when the module is built; the connection
// is marked as a stored-procedure connection without a login prompt.
TEST_F(HostTest, TheModulesTablesNameTheServersPerCallTables) {
  auto dm = TDataModule::Create<Tdm1>();
  EXPECT_EQ(dm->tblInput->TableName, u"__input");
  EXPECT_EQ(dm->tblOutput->TableName, u"__output");
  EXPECT_EQ(dm->tblInput->AdsConnection, dm->DataConn.get());
  EXPECT_FALSE(dm->tblInput->Active());
  EXPECT_TRUE(dm->DataConn->StoredProcedureConnection);
  EXPECT_FALSE(dm->DataConn->LoginPrompt);
}
