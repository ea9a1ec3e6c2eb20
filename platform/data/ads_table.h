// TAdsTable: a live cursor over one table of the connection. Records are addressed by their
// record number (the rowid); every move is a query from the current position, so rows written
// through other cursors of the connection are seen at the next move.
#pragma once

#include <optional>

#include "platform/data/ads_dataset.h"
#include "platform/engine/catalog.h"

struct TAdsTableOptions {
  bool AdsRightsCheck = true;
};

class TAdsExtendedTable : public TAdsExtendedDataSet {
 public:
  using TAdsExtendedDataSet::TAdsExtendedDataSet;

  String TableName;
  bool Exclusive = false;
  TAdsTableOptions AdsTableOptions;

  /// Physical record number of the record in view, 0 when none; raises on a closed table.
  int64_t RecNo() const;
  const qb::engine::TableInfo& Info() const { return info_; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst() override;
  bool InternalLast() override;
  bool InternalNext() override;
  bool InternalPrior() override;
  bool InternalRefresh() override;
  void InternalPost(bool inserting) override;
  bool InternalDelete() override;

  /// Loads the first record of the query (rowid, columns...) into the buffer.
  bool LoadOne(const std::string& where_order, std::optional<int64_t> bound);
  std::string SelectList() const;

  qb::engine::TableInfo info_;
  int64_t rowid_ = 0;
};

class TAdsTable : public TAdsExtendedTable {
 public:
  using TAdsExtendedTable::TAdsExtendedTable;
};
