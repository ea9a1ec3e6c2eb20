#include "procedures/lookups.h"

#include <memory>

#include "host/call_frame.h"
#include "platform/rtl/sysutils.h"
#include "tables/ads_orv_query.h"

namespace {

// Runs `SQL` on the current call's connection and hands the query, standing on its first row,
// to `read`. Any failure after the query exists keeps `result` as it is.
template <typename T, typename Read>
T FirstValue(const String& SQL, T result, Read read) {
  auto query = std::make_unique<TAdsOrvQuery>();  // outside the guard: out of memory reaches the caller
  try {
    Tdm1* module = call_frame::CurrentDataModule();
    if (module == nullptr) return result;
    query->AdsConnection = module->DataConn.get();
    query->SQL.Clear();
    query->SQL.Add(SQL);
    query->Open();
    result = read(query->Fields(0));
    query->Close();
  } catch (...) {
  }
  return result;
}

}  // namespace

String GetFirstAsString(const String& SQL) {
  return FirstValue<String>(SQL, String(), [](const TField& f) { return f.AsString(); });
}

int32_t GetFirstAsInteger(const String& SQL) {
  return FirstValue<int32_t>(SQL, 0, [](const TField& f) { return f.AsInteger(); });
}

String FillBlanc(const String& AStr, int32_t Anzahl, bool bRechts) {
  const int64_t n = int64_t(Anzahl) - int64_t(AStr.size());
  if (n <= 0) return AStr;
  String padding(size_t(n), u' ');
  return bRechts ? padding + AStr : AStr + padding;
}

namespace lookups {

String ConfigFontName() {
  String font = Trim(GetFirstAsString(kConfigFontSql));
  return font.empty() ? String(u"Tahoma") : font;
}

int32_t ConfigFontSize() {
  int32_t size = GetFirstAsInteger(kConfigFontSizeSql);
  return size == 0 ? 10 : size;
}

int32_t ConfigTageBisMahnung() { return GetFirstAsInteger(kConfigTageBisMahnungSql); }

bool ConfigShowLohnAsIndTime() {
  return UpperCase(GetFirstAsString(kConfigShowLohnAsIndTimeSql)) == u"T";
}

}  // namespace lookups
