// The table's blob methods are the shared transfer routines applied to itself.
#include "tables/ads_orv_table.h"
#include "tables/blob_transfer.h"

// Reads GetBlobLength bytes into the buffer. A null or empty value answers 0 without touching the
// buffer, and a null buffer with a non-empty value raises EArgumentOutOfRangeException.
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, void* vpVar) { return blob_transfer::GetBlob(*this, sFieldName, vpVar); }
// The ANSI bytes are converted to text, and a short value is padded with NULs up to the reported
// length.
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, String& vpVar) { return blob_transfer::GetBlob(*this, sFieldName, vpVar); }
int32_t TAdsOrvTable::GetBlob(const String& sFieldName, IMemStream& vpVar) {
  return blob_transfer::GetBlob(*this, sFieldName, vpVar);
}
// Answers 0 for a null value, otherwise the low 32 bits of the driver's binary length.
int32_t TAdsOrvTable::GetBlobLength(const String& sFieldName) { return blob_transfer::GetBlobLength(*this, sFieldName); }

// A record in insert state is posted and edited again before the value is emptied and rewritten. A
// short write answers 0.
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, const void* vpVar, int32_t lSize) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar, lSize);
}
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, const String& vpVar) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar);
}
// The whole stream is written from position 0, whatever its current position.
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, IMemStream& vpVar) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar);
}
int32_t TAdsOrvTable::PutBlob(const String& sFieldName, TMemoryStream& vpVar) {
  return blob_transfer::PutBlob(*this, sFieldName, vpVar);
}
