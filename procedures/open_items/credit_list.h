// TGHList: the credits of one open-items report, one TGHItem per party, in the order the
// parties' first credit items came up. The report writes each party's credit into every row of
// that party, and gives a party without rows a row of its own.
#pragma once

#include "procedures/open_items/owning_list.h"

class TGHItem : public open_items::KeyedItem {
 public:
  const String& Adresse() const { return Key(); }
  void SetAdresse(const String& v) { SetKey(v); }
  String IDOP;
  String OPTyp;
  double GeaendertAm = 0;
  int32_t IDUser = 0;
  double Guthaben = 0;
  bool Alone = false;
};

class TGHList : public open_items::OwningList<TGHItem> {
 public:
  TGHItem* Items(int32_t ndx) const { return GetItem(ndx); }
  /// The first item of party `nr` (compared exactly); null when none.
  TGHItem* ByNummer(const String& nr) const { return GetByNummer(nr); }
  TGHItem* GetByNummer(const String& nr) const { return Find(nr); }
};
