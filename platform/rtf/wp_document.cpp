/*
 * Keeps a document's attribute runs. RunsIn clips them for writers, and ChangeAttr splits them at
 * a range's ends with SplitAt, edits the runs inside and rejoins equal neighbours with MergeRuns.
 */
#include "platform/rtf/wp_document.h"

#include <algorithm>

std::vector<std::pair<WpRange, WpCharAttr>> WpDocument::RunsIn(WpRange range) const {
  std::vector<std::pair<WpRange, WpCharAttr>> out;
  if (runs.empty()) {
    out.push_back({range, WpCharAttr{}});
    return out;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::size_t begin = std::max(runs[i].start, range.begin);
    // Each run ends where the next starts; for an empty range only the last run is kept, and max
    // keeps its range from inverting.
    std::size_t end = i + 1 < runs.size() ? std::min(runs[i + 1].start, range.end) : range.end;
    if (begin < end || (out.empty() && i + 1 == runs.size()))
      out.push_back({{begin, std::max(begin, end)}, runs[i].attr});
  }
  if (out.empty()) out.push_back({range, runs.back().attr});
  return out;
}

void WpDocument::SplitAt(std::size_t pos) {
  auto it = std::upper_bound(runs.begin(), runs.end(), pos,
                             [](std::size_t p, const WpAttrRun& r) { return p < r.start; });
  // it - 1 is the run holding pos (runs[0].start is 0)
  if ((it - 1)->start == pos) return;
  runs.insert(it, WpAttrRun{pos, (it - 1)->attr});
}

void WpDocument::MergeRuns() {
  std::vector<WpAttrRun> merged;
  // Of equal neighbours, the earlier start survives.
  for (auto& run : runs)
    if (merged.empty() || !(merged.back().attr == run.attr)) merged.push_back(std::move(run));
  runs = std::move(merged);
}
