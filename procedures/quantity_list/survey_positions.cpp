#include "procedures/quantity_list/survey_positions.h"

#include "platform/rtl/sysutils.h"

String ListKey(const String& text) { return AnsiUpperCase(text); }

void TSurveyPositions::Clear() {
  recs_.clear();
  first_.clear();
}

void TSurveyPositions::Add(const String& key, TAufmRec rec) {
  first_.emplace(ListKey(key), recs_.size());
  recs_.push_back(std::move(rec));
}

const TAufmRec* TSurveyPositions::Find(const String& key) const {
  auto it = first_.find(ListKey(key));
  return it == first_.end() ? nullptr : &recs_[it->second];
}

void TSurveyPositions::ZusatzpositionenSortID() {
  int32_t maxSortID = 0;
  for (const auto& r : recs_)
    if (r.SortID > maxSortID) maxSortID = r.SortID;
  for (auto& r : recs_)
    if (r.SortID == 0) r.SortID = ++maxSortID;
}

String TSurveyPositions::GetPositionsnummer(const String& aDocLine) const {
  const TAufmRec* r = Find(aDocLine);
  return r ? r->PosNr : String();
}

char16_t TSurveyPositions::GetPositionsID(const String& aDocLine) const {
  const TAufmRec* r = Find(aDocLine);
  return r ? r->PosType : char16_t(0);
}

int32_t TSurveyPositions::GetSortID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->SortID : -1;
}

int32_t TSurveyPositions::GetSortDoclineID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->DocLineID : -1;
}

String TSurveyPositions::GetBezeichnung(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->Bezeich : String();
}

double TSurveyPositions::GetBasisMenge(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->BMenge : 0.0;
}

String TSurveyPositions::GetID(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->ID : String();
}

String TSurveyPositions::GetME(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->ME : String();
}

String TSurveyPositions::GetXFLAGS(const String& aDocLineID) const {
  const TAufmRec* r = Find(aDocLineID);
  return r ? r->XFlags : String();
}
