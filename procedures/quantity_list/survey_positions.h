// ListeDoclineID: the positions of the survey being written, in the order they were read,
// each under the text of its "POSLINEID". A key finds its first entry (texts compared without
// regard to letter case); the lookups answer fixed values for a key without an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "procedures/quantity_list/position_records.h"

namespace quantity_list {

class SurveyPositions {
 public:
  void Clear();
  /// Appends; a repeated key keeps finding its earlier entry.
  void Add(const String& key, TAufmRec rec);
  size_t Count() const { return recs_.size(); }
  TAufmRec& operator[](size_t i) { return recs_[i]; }
  const TAufmRec& operator[](size_t i) const { return recs_[i]; }
  /// The first entry for `key`, null when none.
  const TAufmRec* Find(const String& key) const;

  /// Numbers the positions no source record matched (SortID 0) on from the largest SortID.
  void ZusatzpositionenSortID();

  String GetPositionsnummer(const String& aDocLine) const;
  char16_t GetPositionsID(const String& aDocLine) const;
  int32_t GetSortID(const String& aDocLineID) const;
  int32_t GetSortDoclineID(const String& aDocLineID) const;
  String GetBezeichnung(const String& aDocLineID) const;
  double GetBasisMenge(const String& aDocLineID) const;
  String GetID(const String& aDocLineID) const;
  String GetME(const String& aDocLineID) const;
  String GetXFLAGS(const String& aDocLineID) const;

 private:
  std::vector<TAufmRec> recs_;
  std::unordered_map<String, size_t> first_;  // folded key -> first entry
};

/// The key as the lists compare it: letters folded to upper case.
String ListKey(const String& text);

}  // namespace quantity_list
