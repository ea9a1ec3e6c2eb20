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
