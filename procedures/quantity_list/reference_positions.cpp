#include "procedures/quantity_list/reference_positions.h"

namespace quantity_list {

void ReferencePositions::Clear() {
  recs_.clear();
  texts_.clear();
  by_line_.clear();
  by_posnr_.clear();
}

void ReferencePositions::Add(String text, TPosRec rec) {
  // emplace keeps an existing entry: the earliest one answers, as a walk from the front finds it.
  by_line_.emplace(rec.DocLineID, recs_.size());
  by_posnr_.emplace(rec.PosNR, recs_.size());
  recs_.push_back(std::move(rec));
  texts_.push_back(std::move(text));
}

String ReferencePositions::GetKPosNr(int32_t aDocLineID) const {
  auto it = by_line_.find(aDocLineID);
  return it == by_line_.end() ? String() : recs_[it->second].PosNR;
}

int32_t ReferencePositions::GetNSortID(int32_t aDocLineID) const {
  auto it = by_line_.find(aDocLineID);
  return it == by_line_.end() ? 0 : int32_t(it->second);
}

int32_t ReferencePositions::GetNSortIDByPosNr(const String& aPosnr) const {
  auto it = by_posnr_.find(aPosnr);
  return it == by_posnr_.end() ? 0 : int32_t(it->second);
}

}  // namespace quantity_list
