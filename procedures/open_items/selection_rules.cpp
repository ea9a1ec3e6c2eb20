/*
 * Decides which items and bookings the report takes, and which party and account it shows for
 * them. Types fall into a Soll group and a Haben group, which choose between the SOLL and HABEN
 * columns. Empty range bounds are open and both ends are included. The booking checks and ExLocate
 * move the given table's cursor, and the report relies on where they leave it.
 */
#include "procedures/open_items/selection_rules.h"

#include "platform/rtl/sysutils.h"
#include "procedures/lookups.h"
#include "tables/ads_orv_table.h"

namespace open_items {

namespace {

enum class Group { kSoll, kHaben, kNone };

Group GroupOf(char16_t c) {
  switch (c) {
    case u'0': case u'5': case u'7': case u'8': case u'A': return Group::kSoll;
    case u'1': case u'2': case u'4': case u'6': case u'9': return Group::kHaben;
    default: return Group::kNone;
  }
}

String Text(const TAdsOrvTable& t, const char16_t* field) { return t.FieldByName(field).AsString(); }

}  // namespace

char16_t GetOPChar(const String& ATyp) { return ATyp.empty() ? u' ' : ATyp[0]; }

// A filter that is blank or only whitespace admits every type; otherwise the type character must
// occur in it. Example: the filter '01' admits '0' and '1'.
bool IsAdmittedType(char16_t cTyp, const String& AOPTyp) {
  return Trim(AOPTyp).empty() || Pos(std::u16string_view(&cTyp, 1), AOPTyp) > 0;
}

String GetKundeLiefersnt(char16_t AOPTyp, const TAdsOrvTable& ATbl) {
  switch (GroupOf(AOPTyp)) {
    case Group::kSoll: return Text(ATbl, u"SOLL");
    case Group::kHaben: return Text(ATbl, u"HABEN");
    case Group::kNone: break;
  }
  return kNotAvailable;
}

String GetKonto(char16_t AOPBuchTyp, const TAdsOrvTable& ATbl) {
  String konto = kNotAvailable;
  String partei = kNotAvailable;
  switch (GroupOf(AOPBuchTyp)) {
    case Group::kSoll:
      konto = Text(ATbl, u"HABEN");
      partei = Text(ATbl, u"SOLL");
      break;
    case Group::kHaben:
      konto = Text(ATbl, u"SOLL");
      partei = Text(ATbl, u"HABEN");
      break;
    case Group::kNone: break;
  }
  // Example: for a Soll-group type with HABEN '10001' and SOLL '8400', the answer is '8400' rather
  // than the account.
  return konto.size() == 5 && partei.size() == 4 ? partei : konto;
}

bool IsInDatum(const String& ADatumVon, const String& ADatumBis, TDateTime AReferenz) {
  bool result = true;
  if (!ADatumVon.empty()) result = AReferenz >= StrToDate(ADatumVon);
  if (result && !ADatumBis.empty()) result = StrToDate(ADatumBis) >= AReferenz;
  return result;
}

bool IsInFilter(const String& AVon, const String& ABis, const String& AReferenz) {
  bool result = true;
  // Right-aligning to 5 makes short numbers compare by value. Example: '  100' sorts after '
  // 99', so the reference 99 fails the lower bound 100.
  const String reference = FillBlanc(AReferenz, 5, true);
  if (!AVon.empty()) result = CompareStr(FillBlanc(AVon, 5, true), reference) <= 0;
  if (result && !ABis.empty()) result = CompareStr(FillBlanc(ABis, 5, true), reference) >= 0;
  return result;
}

bool IsInKonto(TAdsOrvTable& ATbl, const String& AKontoVon, const String& AKontoBis) {
  ATbl.First();
  if (ATbl.Eof()) return true;
  while (!ATbl.Eof()) {
    const char16_t letter = GetOPChar(Text(ATbl, u"OPTYP"));
    if (IsInFilter(AKontoVon, AKontoBis, GetKonto(letter, ATbl))) return true;
    ATbl.Next();
  }
  return false;
}

bool IsInOPBuchTyp(TAdsOrvTable& ATbl, const String& AOPBuchTyp) {
  ATbl.First();
  if (ATbl.Eof()) return true;
  while (!ATbl.Eof()) {
    if (IsAdmittedType(GetOPChar(Text(ATbl, u"OPTYP")), AOPBuchTyp)) return true;
    ATbl.Next();
  }
  return false;
}

// The beleg is padded behind to 20 and the number to 5, matching the Char(20) plus Char(5) index
// SBELEGNR.
String MergeKey(const String& ABeleg, const String& ANummer) {
  return FillBlanc(ABeleg, 20, false) + FillBlanc(ANummer, 5, false);
}

bool ExLocate(TAdsOrvTable& ATable, const String& ABeleg, const String& ANummer) {
  const String key = MergeKey(ABeleg, ANummer);
  ATable.SetScopeBegin(key);
  ATable.SetScopeEnd(key);
  // The scope stays on after the call, and Merge depends on that.
  if (!ATable.Scoped()) ATable.SetScoped(true);
  ATable.First();
  return !ATable.Eof();
}

}  // namespace open_items
