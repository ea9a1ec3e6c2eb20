// TAdsDataSet: a data set on a TAdsConnection; the common base of the driver's table and query.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/data/ads_connection.h"
#include "platform/data/blob_stream.h"
#include "platform/data/dataset.h"

class TAdsDataSet : public TDataSet {
 public:
  explicit TAdsDataSet(TComponent* owner = nullptr) : TDataSet(owner) {}

  TAdsConnection* AdsConnection = nullptr;
  String DatabaseName;

  /// A stream on a blob or memo field of the record in view; tables and queries alike.
  /// Raises on a closed data set, and 5121 for a write mode outside edit or insert state.
  std::unique_ptr<TAdsBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
  /// The bytes a read stream on `field` would hold, without copying a blob: see
  /// TField::BytesView for how long the view lives. Raises as CreateBlobStream(field, bmRead).
  std::string_view BlobBytes(TField& field, std::string& scratch) const;

 protected:
  /// The connection's engine; raises EADSDatabaseError 5121 when there is none.
  qb::engine::Connection& Engine() const;
};

class TAdsExtendedDataSet : public TAdsDataSet {
 public:
  using TAdsDataSet::TAdsDataSet;
};
