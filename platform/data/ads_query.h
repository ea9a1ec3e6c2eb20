// TAdsQuery: the rows of one SQL statement of the dialect, read forward from the engine.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/data/ads_dataset.h"
#include "platform/engine/statement.h"

/// The class library's string list, as far as a query's SQL needs it.
class TStrings {
 public:
  void Add(const String& line) { lines_.push_back(line); }
  void Clear() { lines_.clear(); }
  int Count() const { return int(lines_.size()); }
  const String& operator[](int i) const { return lines_.at(size_t(i)); }
  /// The lines joined by CR LF.
  String Text() const;
  void SetText(const String& text);

 private:
  std::vector<String> lines_;
};

class TAdsQuery : public TAdsExtendedDataSet {
 public:
  using TAdsExtendedDataSet::TAdsExtendedDataSet;
  ~TAdsQuery() override;

  TStrings SQL;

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

 private:
  bool StepInto();
  std::optional<qb::engine::Statement> stmt_;
  int64_t position_ = 0;  // 1-based row number of the record in view
  bool first_row_pending_ = false;
};
