// TAdsOrvQuery: the system's SQL query. A TAdsQuery with six stored properties that change
// nothing about the data set, and the interface-stream blob transfer of the table class.
// The query's rows are read-only, so PutBlob fails with the driver's error 5121.
#pragma once

#include <cstdint>

#include "platform/data/ads_query.h"
#include "platform/rtl/streams.h"
#include "tables/mem_stream_intf.h"
#include "tables/truth_values.h"

namespace AdsOrvQuery {
enum TAccessMethod { amLocal = 0, amServer = 1 };
}  // namespace AdsOrvQuery

class TAdsOrvQuery : public TAdsQuery {
 public:
  using TAccessMethod = AdsOrvQuery::TAccessMethod;
  using TAdsQuery::TAdsQuery;

  // Stored values only. RecNo here is this stored number, not the row position.
  int32_t RecNo() const { return FRecNo; }
  void SetRecNo(int32_t v) { FRecNo = v; }
  int32_t RecCount() const { return FRecCount; }
  void SetRecCount(int32_t v) { FRecCount = v; }
  const String& DateFormat() const { return FDateFormat; }
  void SetDateFormat(const String& v) { FDateFormat = v; }
  Boolean OEMTranslate() const { return FOEMTranslate; }
  void SetOEMTranslate(Boolean v) { FOEMTranslate = v; }
  Boolean SQLDeleted() const { return FSQLDeleted; }
  void SetSQLDeleted(Boolean v) { FSQLDeleted = v; }
  TAccessMethod AccessMethod() const { return FAccessMethod; }
  void SetAccessMethod(TAccessMethod v) { FAccessMethod = v; }

  int32_t GetBlob(const String& sFieldName, IMemStream& vpVar);
  int32_t PutBlob(const String& sFieldName, IMemStream& vpVar);
  int32_t PutBlob(const String& sFieldName, TMemoryStream& vpVar);

 private:
  int32_t FRecNo = 0;
  int32_t FRecCount = 0;
  String FDateFormat;
  Boolean FOEMTranslate = BoolFalse;
  Boolean FSQLDeleted = BoolFalse;
  TAccessMethod FAccessMethod = AdsOrvQuery::amLocal;
};
