// TSEBList: the security retention sums of one open-items report, one TSEBItem per document
// number, in the order the documents first came up. The report adds each document's sums to
// every row of that document at its end.
#pragma once

#include "procedures/open_items/owning_list.h"

class TSEBItem : public open_items::KeyedItem {
 public:
  void SetBeleg(const String& v) { SetKey(v); }
  double Brutto = 0;
  double Netto = 0;
  double Steuer = 0;
  double Bezahlt = 0;
  double Offen = 0;
  bool Erledigt = false;
  double Skonto = 0;
  double Minderung = 0;
};

class TSEBList : public open_items::OwningList<TSEBItem> {
 public:
  TSEBItem* Items(int32_t ndx) const { return GetItem(ndx); }
  /// The first item of document number `beleg` (compared exactly); null when none.
  TSEBItem* ByBeleg(const String& beleg) const { return GetSEBItem(beleg); }
  TSEBItem* GetSEBItem(const String& beleg) const { return Find(beleg); }
};
