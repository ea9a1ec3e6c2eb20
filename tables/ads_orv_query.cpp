/*
 * Gives the query interface-stream and memory-stream blob transfer by passing the query itself to
 * the blob_transfer routines. GetBlob loads the whole value and rewinds the stream to 0.
 */
#include "tables/ads_orv_query.h"

#include "tables/blob_transfer.h"

int32_t TAdsOrvQuery::GetBlob(const String& sFieldName, IMemStream& vpVar) {
  return blob_transfer::GetBlob(*this, sFieldName, vpVar);
}
int32_t TAdsOrvQuery::PutBlob(const String& sFieldName, IMemStream& vpVar) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar);
}
int32_t TAdsOrvQuery::PutBlob(const String& sFieldName, TMemoryStream& vpVar) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar);
}
