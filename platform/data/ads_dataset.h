// TAdsDataSet: a data set on a TAdsConnection; the common base of the driver's table and query.
#pragma once

#include "platform/data/ads_connection.h"
#include "platform/data/dataset.h"

class TAdsDataSet : public TDataSet {
 public:
  explicit TAdsDataSet(TComponent* owner = nullptr) : TDataSet(owner) {}

  TAdsConnection* AdsConnection = nullptr;
  String DatabaseName;

 protected:
  /// The connection's engine; raises EADSDatabaseError 5121 when there is none.
  qb::engine::Connection& Engine() const;
};

class TAdsExtendedDataSet : public TAdsDataSet {
 public:
  using TAdsDataSet::TAdsDataSet;
};
