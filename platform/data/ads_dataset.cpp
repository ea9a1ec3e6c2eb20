/*
 * Reaches the engine through the assigned connection component, and checks that the data set is
 * open before any blob stream or blob bytes are handed out.
 */
#include "platform/data/ads_dataset.h"

#include "platform/engine/errors.h"

qb::engine::Connection& TAdsDataSet::Engine() const {
  if (!AdsConnection) qb::engine::Raise(qb::engine::kErrMisuse, MessagePrefix() + u"Keine Verbindung zugewiesen");
  return AdsConnection->Engine();
}

std::unique_ptr<TAdsBlobStream> TAdsDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  CheckActive();
  return std::make_unique<TAdsBlobStream>(field, mode);
}

std::string_view TAdsDataSet::BlobBytes(TField& field, std::string& scratch) const {
  CheckActive();
  CheckBlobField(field);
  return field.BytesView(scratch);
}
