// What an open item is and whether it belongs in the open-items report: the type letter and its
// group, the party number and the account of a row, the date, party-number, account and type
// filters of a GetOpData call, and the report rows that already hold a document and party.
//
// Type groups: "0", "5", "7", "8", "A" take the party from SOLL and the account from HABEN;
// "1", "2", "4", "6", "9" the other way round; every other letter has neither ("{n/a}").
#pragma once

#include "platform/rtl/date_time.h"
#include "platform/rtl/string.h"

class TAdsOrvTable;

namespace open_items {

/// Stands for a missing party number or account.
inline constexpr char16_t kNotAvailable[] = u"{n/a}";

/// The first character of `ATyp`, a blank for the empty text.
char16_t GetOPChar(const String& ATyp);
/// Whether the type letter `cTyp` is admitted by the type text `AOPTyp`: every letter when the
/// text is blank, else the letters it holds (case-sensitive, a blank included).
bool IsAdmittedType(char16_t cTyp, const String& AOPTyp);
/// The party number of the current row of `ATbl` for an item of type `AOPTyp`.
String GetKundeLiefersnt(char16_t AOPTyp, const TAdsOrvTable& ATbl);
/// The account of the current row of `ATbl`, oriented by the type `AOPBuchTyp`: the party's
/// number when the account has 5 characters and the party 4, else the account.
String GetKonto(char16_t AOPBuchTyp, const TAdsOrvTable& ATbl);
/// Whether `AReferenz` lies within the inclusive date bounds (texts "DD.MM.YYYY"; empty is
/// open). A bound that is no date raises EConvertError when it is reached.
bool IsInDatum(const String& ADatumVon, const String& ADatumBis, TDateTime AReferenz);
/// Whether the text lies within the inclusive bounds, all three right-aligned to 5 characters
/// and compared by code unit (empty bounds are open).
bool IsInFilter(const String& AVon, const String& ABis, const String& AReferenz);
/// True when the bookings in view are none, or one's account (by its own type) lies within the
/// bounds; the cursor then stands on it, else at the end.
bool IsInKonto(TAdsOrvTable& ATbl, const String& AKontoVon, const String& AKontoBis);
/// True when the bookings in view are none, or one has an admitted type; the cursor then
/// stands on the first such booking, else at the end.
bool IsInOPBuchTyp(TAdsOrvTable& ATbl, const String& AOPBuchTyp);
/// Scopes the report table (index SBELEGNR) to the merge key of document and party and answers
/// whether a row lies in it; the scope stays set.
bool ExLocate(TAdsOrvTable& ATable, const String& ABeleg, const String& ANummer);
/// The merge key: document number blank-padded behind to 20, party number to 5; never cut.
String MergeKey(const String& ABeleg, const String& ANummer);

}  // namespace open_items
