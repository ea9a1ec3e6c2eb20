/*
 * Keeps a survey's positions in read order, with a map from each folded key to its first index.
 * Every getter goes through Find and answers '', 0 or -1 when the key is absent.
 * ZusatzpositionenSortID is meaningful only after the source-document matching has set the SortIDs
 * it extends.
 */
#include "procedures/quantity_list/survey_positions.h"

#include "platform/rtl/sysutils.h"

namespace quantity_list {

// "a1" and "A1" are the same key.
String ListKey(const String& text) { return AnsiUpperCase(text); }

void SurveyPositions::Clear() {
  recs_.clear();
  first_.clear();
}

void SurveyPositions::Add(const String& key, TAufmRec rec) {
  first_.emplace(ListKey(key), recs_.size());
  recs_.push_back(std::move(rec));
}

const TAufmRec* SurveyPositions::Find(const String& key) const {
  auto it = first_.find(ListKey(key));
  // The pointer stays valid only until the next Add grows the vector.
  return it == first_.end() ? nullptr : &recs_[it->second];
}

void SurveyPositions::ZusatzpositionenSortID() {
  int32_t maxSortID = 0;
  // For example, SortIDs 3, 0, 5, 0 become 3, 6, 5, 7.
  for (const auto& r : recs_)
    if (r.SortID > maxSortID) maxSortID = r.SortID;
  for (auto& r : recs_)
    if (r.SortID == 0) r.SortID = ++maxSortID;
}

String SurveyPositions::GetPositionsnummer(const String& aDocLine) const {
  const TAufmRec* r = Find(aDocLine);
  return r ? r->PosNr : String();
}

char16_t SurveyPositions::GetPositionsID(const String& aDocLine) const {
  const TAufmRec* r = Find(aDocLine);
  return r ? r->PosType : char16_t(0);
}

int32_t SurveyPositions::GetSortID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  // -1 distinguishes an unknown key from an unmatched position, whose SortID stays 0 until
  // ZusatzpositionenSortID numbers it.
  return r ? r->SortID : -1;
}

int32_t SurveyPositions::GetSortDoclineID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->DocLineID : -1;
}

String SurveyPositions::GetBezeichnung(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->Bezeich : String();
}

double SurveyPositions::GetBasisMenge(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->BMenge : 0.0;
}

String SurveyPositions::GetID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->ID : String();
}

String SurveyPositions::GetME(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->ME : String();
}

String SurveyPositions::GetXFLAGS(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->XFlags : String();
}

}  // namespace quantity_list
