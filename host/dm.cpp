#include "host/dm.h"

#include "platform/rtl/guid.h"
#include "platform/rtl/process.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/sysutils.h"

Tdm1::Tdm1() {
  Name = u"dm1";
  tblInput = std::make_unique<TAdsTable>(this);
  tblInput->Name = u"tblInput";
  tblInput->DatabaseName = u"DataConn";
  tblInput->AdsTableOptions.AdsRightsCheck = false;
  tblInput->TableName = u"__input";
  tblOutput = std::make_unique<TAdsTable>(this);
  tblOutput->Name = u"tblOutput";
  tblOutput->DatabaseName = u"DataConn";
  tblOutput->AdsTableOptions.AdsRightsCheck = false;
  tblOutput->TableName = u"__output";
  DataConn = std::make_unique<TAdsConnection>(this);
  DataConn->Name = u"DataConn";
  DataConn->AdsServerTypes = {stADS_REMOTE, stADS_LOCAL};
  DataConn->LoginPrompt = false;
  DataConn->StoredProcedureConnection = true;
  // References resolve once every component exists.
  tblInput->AdsConnection = DataConn.get();
  tblOutput->AdsConnection = DataConn.get();
}

void Tdm1::DataModuleCreate(TObject*) {
  AdsSettings.reset();
  if (Pos(u"ADS.EXE", UpperCase(HostExecutablePath())) == 0) return;
  try {
    AdsSettings = std::make_unique<TAdsSettings>();
    AdsSettings->AdsServerTypes = DataConn->AdsServerTypes;
    AdsSettings->SetDateFormat(u"dd.MM.yyyy");
  } catch (...) {
    // The driver allows one settings object per process; another module holds it.
  }
}

void Tdm1::DataModuleDestroy(TObject*) { AdsSettings.reset(); }

String Tdm1::GetTraceKey() {
  String sTraceKey;
  try {
    TRegIniFile Reg(TRegIniFile::KEY_ALL_ACCESS);
    Reg.SetRootKey(TRegIniFile::HKEY_CURRENT_USER);
    Reg.OpenKey(u"Software\\Velquist", true);
    sTraceKey = Reg.ReadString(u"", u"TraceKey", u"");
    if (sTraceKey.empty()) {
      TGUID guid;
      if (CreateGUID(guid) == 0) {
        sTraceKey = GUIDToString(guid);
        // Stored only if no other first call stored one meanwhile: the installation keeps one
        // identifier even when its first calls run at the same time.
        sTraceKey = Reg.WriteStringIfEmpty(u"", u"TraceKey", sTraceKey);
      } else {
        sTraceKey.clear();
      }
    }
    Reg.CloseKey();
  } catch (...) {
    // Whatever was read or made before the failure is the answer.
  }
  return sTraceKey;
}
