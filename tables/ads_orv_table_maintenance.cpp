#include <exception>
#include <initializer_list>

#include "platform/rtl/exceptions.h"
#include "tables/ads_orv_table.h"

namespace {

bool IsCopiedType(TFieldType t) {
  for (TFieldType x : {ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
                       ftTime, ftDateTime, ftAutoInc})
    if (t == x) return true;
  return false;
}

// Sets `to` from `from` with the class library's conversions; a value that does not convert
// raises.
void AssignValue(TField& to, const TField& from) {
  if (from.IsNull()) return to.Clear();
  switch (to.DataType()) {
    case ftString: return to.SetAsString(from.AsString());
    case ftBoolean: return to.SetAsBoolean(from.AsBoolean());
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      if (from.DataType() == to.DataType()) return to.SetValue(from.Value());
      return to.SetAsInteger(from.AsInteger());
    case ftFloat: case ftCurrency: case ftBCD: return to.SetAsFloat(from.AsFloat());
    default: return to.SetAsDateTime(from.AsDateTime());
  }
}

bool Editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

}  // namespace

Boolean TAdsOrvTable::EvalLogical(const String& sLogical) const { return AsBoolean(AdsEvalLogicalExpr(sLogical)); }

Boolean TAdsOrvTable::CreateNew(const String&, int32_t, int32_t) { return BoolTrue; }
Boolean TAdsOrvTable::CreateField(const String&, const String&, int32_t, int32_t) { return BoolTrue; }
Boolean TAdsOrvTable::CreateExec() { return BoolTrue; }
Boolean TAdsOrvTable::AppendFrom(const String&, uint16_t, const String&) { return BoolTrue; }
String TAdsOrvTable::KeyData() const { return String(); }
String TAdsOrvTable::IndexKeyField() const { return String(); }

Boolean TAdsOrvTable::Zap() {
  AdsZapTable();
  return BoolTrue;
}

Boolean TAdsOrvTable::Pack() {
  AdsPackTable();
  return BoolTrue;
}

void TAdsOrvTable::CloseIndexes() { AdsCloseAllIndexes(); }
String TAdsOrvTable::IndexKey() const { return AdsGetIndexExpr(); }
String TAdsOrvTable::IndexCondition() const { return AdsGetIndexCondition(); }

String TAdsOrvTable::EvalString(const String& Value) const {
  try {
    return AdsEvalStringExpr(Value);
  } catch (const std::exception&) {
    return String();
  }
}

void TAdsOrvTable::Commit() {
  if (Editing(*this)) Post();
}

void TAdsOrvTable::ApolloDelete() { Delete(); }

int16_t TAdsOrvTable::IndexTag(const String& sFileName, const String& sTagName, const String& sExpression, int16_t,
                               Boolean Descending, const String& sForClause) {
  AdsCreateIndex(sFileName, sTagName, sExpression, sForClause, String(), Descending ? optDESCENDING : 0);
  return 0;
}

void TAdsOrvTable::IndexFlip() {
  if (ActiveHandle() == Handle() || !Active()) return;
  if (uint32_t rc = AdsSetIndexDirection(ActiveHandle(), 1))
    throw EADSDatabaseError(rc, MessagePrefix() + u"Die Indexrichtung kann nicht umgestellt werden");
  Refresh();
}

Boolean TAdsOrvTable::CopyRecord(TAdsOrvTable& sTable) {
  bool started = false;
  try {
    bool bEdit = Editing(*this);
    if (!bEdit) Edit();
    started = !bEdit;
    for (int i = 0; i < FieldCount(); ++i) {
      TField& to = Fields(i);
      if (!IsCopiedType(to.DataType())) continue;
      if (const TField* from = sTable.FindField(to.FieldName())) AssignValue(to, *from);
    }
    // Only a copy that reaches the table counts as done.
    if (started) Post();
    return BoolTrue;
  } catch (const std::exception&) {
    // A copy begun here is all or nothing: the record keeps its former values. In the
    // caller's own edit, what was copied stays pending for the caller to decide.
    if (started) Cancel();
    return BoolFalse;
  }
}

int32_t TAdsOrvTable::ApolloLocate(const String& Expression, WordBool Backwards, WordBool Continue) {
  if (Continue) return ContinueLocate(Expression);
  First();
  if (!AdsLocate(Expression, !Backwards)) return -1;
  return int32_t(AdsGetRecordNum(AdsTableOptions.AdsFilterOptions));
}

// Walks the records that satisfy the expression, as a filter, up to the first one whose number
// is not below the starting record (or the last one). The filter is off again afterwards,
// also when the expression fails.
int32_t TAdsOrvTable::ContinueLocate(const String& Expression) {
  int32_t result = -1;
  try {
    if (Filtered()) SetFiltered(false);
    int64_t start = RecNo();
    SetFilter(Expression);
    SetFiltered(true);
    if (!(Bof() && Eof())) {
      while (!Eof() && RecNo() < start) Next();
      result = int32_t(RecNo());
    }
  } catch (...) {
    try {
      if (Filtered()) SetFiltered(false);
    } catch (...) {
      // the failure that ended the search is the one the caller gets
    }
    throw;
  }
  if (Filtered()) SetFiltered(false);
  if (result > 0) Go(result);
  return result;
}
