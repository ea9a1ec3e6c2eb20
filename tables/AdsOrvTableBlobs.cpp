// The table's blob methods are the shared transfer routines applied to itself.
#include "tables/AdsOrvTable.h"
#include "tables/BlobTransfer.h"

// Each overload passes this table itself as the data set to the matching AdsBlob routine and
// answers that routine's result unchanged.
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, void* vpVar) { return AdsBlob::GetBlob(*this, sFieldName, vpVar); }
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, String& vpVar) { return AdsBlob::GetBlob(*this, sFieldName, vpVar); }
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, IMemStream& vpVar) {
  return AdsBlob::GetBlob(*this, sFieldName, vpVar);
}
// This is the length alone, without reading the value.
int32_t TAdsOrvTable::GetBlobLength(const String& sFieldName) { return AdsBlob::GetBlobLength(*this, sFieldName); }

// A raw buffer travels with its own size, and the caller keeps ownership of the buffer.
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, const void* vpVar, int32_t lSize) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar, lSize);
}
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, const String& vpVar) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar);
}
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, IMemStream& vpVar) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar);
}
// This memory-stream overload is separate from the interface-stream one, so either stream kind can
// be passed directly.
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, TMemoryStream& vpVar) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar);
}
