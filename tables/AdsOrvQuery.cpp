/*
 * Gives the query blob transfer to and from streams by passing the query itself to the AdsBlob
 * routines and answering their result unchanged.
 */
#include "tables/AdsOrvQuery.h"

#include "tables/BlobTransfer.h"

int32_t TAdsOrvQuery::GetBlob(const String& sFieldName, IMemStream& vpVar) {
  return AdsBlob::GetBlob(*this, sFieldName, vpVar);
}
int32_t TAdsOrvQuery::PutBlob(const String& sFieldName, IMemStream& vpVar) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar);
}
// This memory-stream overload is separate from the interface-stream one above.
int32_t TAdsOrvQuery::PutBlob(const String& sFieldName, TMemoryStream& vpVar) {
  return AdsBlob::PutBlob(*this, sFieldName, vpVar);
}
