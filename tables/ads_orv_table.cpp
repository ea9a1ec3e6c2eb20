/*
 * Implements the table's moves by record number, seeks, counts, scopes and index-order lookups as
 * short sequences of TAdsTable calls. Moves are bracketed by DoBeforeScroll and DoAfterScroll.
 * Index positions count from 1 over IndexDefs, and 0 means no index. FSoftSeek, set through
 * SysProp or Softseek, chooses between a soft and a hard seek.
 */
#include "tables/ads_orv_table.h"

#include <cstdint>
#include <exception>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

TAdsOrvTable::TAdsOrvTable(TComponent* aOwner) : TAdsTable(aOwner) {
  StoreActive = false;
  AdsTableOptions.AdsFilterOptions = RESPECT_WHEN_COUNTING;
  AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
}

WordBool TAdsOrvTable::ApolloBOF() const { return AsWordBool(Bof()); }
Boolean TAdsOrvTable::ApolloEOF() const { return AsBoolean(Eof()); }

void TAdsOrvTable::Go(int32_t nRecord) {
  // These cases return before either scroll event fires.
  if (nRecord == RecNo() || nRecord <= 0) return;
  DoBeforeScroll();
  try {
    AdsGotoRecord(nRecord);
  } catch (const std::exception&) {
    // A number the table does not hold: the record in view stays, the caller reads RecNo/Eof.
  }
  // This also runs after a dropped failed move, so listeners see a completed scroll either way.
  DoAfterScroll();
}

void TAdsOrvTable::GoTop() {
  if (Active()) First();
}

void TAdsOrvTable::GoBottom() {
  if (Active()) Last();
}

void TAdsOrvTable::Skip(int32_t Value) { MoveBy(Value); }

Boolean TAdsOrvTable::Seek(const String& sSeek) {
  if (sSeek.empty()) return BoolFalse;
  int64_t before = RecNo();
  DoBeforeScroll();
  // When FSoftSeek is false the seek uses stHARD, which needs an exact key match.
  bool found = AdsSeek(sSeek, FSoftSeek ? stSOFT : stHARD);
  // The record number is compared with the one taken before the seek. A seek that stays on the
  // same record fires DoBeforeScroll but not DoAfterScroll.
  if (RecNo() != before) DoAfterScroll();
  return AsBoolean(found);
}

int32_t TAdsOrvTable::RecCount() const { return int32_t(RecordCount()); }
int32_t TAdsOrvTable::Count() const { return RecCount(); }

Boolean TAdsOrvTable::Deleted() const { return AsBoolean(AdsIsRecordDeleted(RecNo())); }

WordBool TAdsOrvTable::Locked(int32_t lRecNum) const {
  // The driver takes the number unsigned; a negative one is out of its range.
  if (lRecNum < 0) throw ERangeError(u"Fehler bei Bereichsprüfung");
  return AsWordBool(AdsIsRecordLocked(uint32_t(lRecNum)));
}

void TAdsOrvTable::AppendBlank() { Insert(); }

int32_t TAdsOrvTable::SysProp(uint16_t uiSystItem, void* vpData) {
  switch (uiSystItem) {
    case SDE_SP_SETSOFTSEEK:
      // The value travels in the pointer itself.
      FSoftSeek = AsBoolean(int32_t(uint32_t(reinterpret_cast<uintptr_t>(vpData))) == 1);
      return 0;
    case SDE_SP_GETSOFTSEEK:
      return FSoftSeek ? 1 : 0;
    default:
      // SDE_SP_GETEXACT, SDE_SP_SETEXACT and any other item answer 0 and change nothing.
      return 0;
  }
}

void TAdsOrvTable::SetScopeBegin(const String& Value) {
  if (Value == ScopeStart()) return;
  if (Scoped()) SetScoped(false);
  SetScopeStart(Value);
}

void TAdsOrvTable::SetScopeEnd(const String& Value) {
  if (Value == TAdsTable::ScopeEnd()) return;
  if (Scoped()) SetScoped(false);
  TAdsTable::SetScopeEnd(Value);
}

WordBool TAdsOrvTable::SetScope(const String& sLowVal, const String& sHiVal) {
  // The scope is switched off first so both texts are stored while it is inactive, and then it is
  // switched on. The answer reports whether the scope actually ended up on.
  SetScoped(false);
  SetScopeBegin(sLowVal);
  SetScopeEnd(sHiVal);
  SetScoped(true);
  return AsWordBool(Scoped());
}

int32_t TAdsOrvTable::IndexOrd() const {
  const auto& defs = IndexDefs();
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Name == IndexName()) return int32_t(i + 1);
  return 0;
}

int32_t TAdsOrvTable::SetOrder(int32_t nOrder) {
  int32_t old = IndexOrd();
  const auto& defs = IndexDefs();
  // With three index defs, 2 selects the second name, while 0, -1 or 4 give the empty name, which
  // is the natural order.
  String name = nOrder <= 0 || size_t(nOrder) > defs.size() ? String() : defs[size_t(nOrder) - 1].Name;
  SetIndexName(name);
  return old;
}

int32_t TAdsOrvTable::TagArea(const String& sTag) const {
  const auto& defs = IndexDefs();
  String tag = UpperCase(sTag);
  for (size_t i = 0; i < defs.size(); ++i)
    if (UpperCase(defs[i].Name) == tag) return int32_t(i + 1);
  return 0;
}

String TAdsOrvTable::TagName(int32_t iTagArea) const {
  // 0 and negatives answer the empty text, but a number past the last index raises, for example 5
  // with three defs.
  if (iTagArea <= 0) return String();
  const auto& defs = IndexDefs();
  if (size_t(iTagArea) > defs.size()) throw EArgumentOutOfRangeException();
  return defs[size_t(iTagArea) - 1].Name;
}
