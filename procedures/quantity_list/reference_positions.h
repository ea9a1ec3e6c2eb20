// ListePosNR: the positions of the reference survey in index order. Every lookup answers for
// the first entry that matches, as a walk from the front would; indexes beside the list find
// that entry without the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "procedures/quantity_list/position_records.h"

namespace quantity_list {

class ReferencePositions {
 public:
  void Clear();
  /// Appends a position under its entry text (the row's "DOCLINEID" as text).
  void Add(String text, TPosRec rec);
  size_t Count() const { return recs_.size(); }
  const TPosRec& operator[](size_t i) const { return recs_[i]; }
  const String& Text(size_t i) const { return texts_[i]; }

  /// PosNR of the first entry with that document line; '' when none.
  String GetKPosNr(int32_t aDocLineID) const;
  /// Index (from 0) of the first entry with that document line; 0 when none.
  int32_t GetNSortID(int32_t aDocLineID) const;
  /// Index (from 0) of the first entry whose PosNR equals `aPosnr` exactly; 0 when none.
  int32_t GetNSortIDByPosNr(const String& aPosnr) const;

 private:
  std::vector<TPosRec> recs_;
  std::vector<String> texts_;
  std::unordered_map<int32_t, size_t> by_line_;
  std::unordered_map<String, size_t> by_posnr_;
};

}  // namespace quantity_list
