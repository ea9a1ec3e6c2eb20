// The record numbers a table shows when walked to its end, in the order of the walk's direction
// or, walked backward, turned round into forward order (so both can be compared with one list).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/data/ads_table.h"

inline std::vector<int64_t> RecNosForward(TAdsTable& t) {
  std::vector<int64_t> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.RecNo());
  return out;
}

inline std::vector<int64_t> RecNosBackward(TAdsTable& t) {
  std::vector<int64_t> out;
  for (t.Last(); !t.Bof(); t.Prior()) out.push_back(t.RecNo());
  std::reverse(out.begin(), out.end());
  return out;
}

/// The record numbers of `order` (forward order) that a walk from `here` meets, in the order it
/// meets them: those after it going forward, those before it, nearest first, going backward.
inline std::vector<int64_t> RecNosPast(const std::vector<int64_t>& order, int64_t here, bool forward) {
  const auto at = std::find(order.begin(), order.end(), here);
  if (forward) return std::vector<int64_t>(at == order.end() ? at : at + 1, order.end());
  std::vector<int64_t> out(order.begin(), at);
  std::reverse(out.begin(), out.end());
  return out;
}

/// The record numbers the table steps onto from the record in view to its end in one direction.
inline std::vector<int64_t> RecNosStepping(TAdsTable& t, bool forward) {
  std::vector<int64_t> out;
  while (forward ? (t.Next(), !t.Eof()) : (t.Prior(), !t.Bof())) out.push_back(t.RecNo());
  return out;
}
