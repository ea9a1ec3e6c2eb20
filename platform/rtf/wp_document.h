// The content of a word-processing document: its text with structure marks, and attribute runs.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rtf/wp_char_attr.h"
#include "platform/rtl/string.h"

/// Marks inside WpDocument::text. A TAB is also used for table cell ends (see cell_ends).
inline constexpr char16_t kParagraphEnd = u'\r';
inline constexpr char16_t kLineBreak = u'\n';
inline constexpr char16_t kTab = u'\t';

/// A half-open range of text positions.
struct WpRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct WpAttrRun {
  std::size_t start;  // first text position the attributes apply to
  WpCharAttr attr;
};

struct WpDocument {
  /// Unicode text; paragraphs end with kParagraphEnd, manual line breaks are kLineBreak. Neither
  /// mark is ever a character of the text itself, which keeps a plain text's CR and LF apart from
  /// the structure.
  String text;
  /// Positions of the TABs that close table cells, ascending.
  std::vector<std::size_t> cell_ends;
  /// Runs in ascending start order; the first starts at 0. Empty means default attributes.
  std::vector<WpAttrRun> runs;

  /// The attribute runs clipped to range, each with its own range; always at least one entry.
  std::vector<std::pair<WpRange, WpCharAttr>> RunsIn(WpRange range) const;
  /// Calls change on the attributes of every character in range (splitting runs as needed).
  template <typename Change>
  void ChangeAttr(WpRange range, Change change);

 private:
  void SplitAt(std::size_t pos);
  void MergeRuns();
};

template <typename Change>
void WpDocument::ChangeAttr(WpRange range, Change change) {
  if (range.begin >= range.end) return;
  if (runs.empty()) runs.push_back({0, WpCharAttr{}});
  SplitAt(range.begin);
  SplitAt(range.end);
  for (auto& run : runs)
    if (run.start >= range.begin && run.start < range.end) change(run.attr);
  MergeRuns();
}
