/*
 * Fills the columns that every report row shares, from the current OP record and the values the
 * walk hands in. It also works out three of them: the dunning level, a zero-padded sort key for
 * the running number, and the item text with blank pairs halved.
 */
#include "procedures/open_items/row_writer.h"

#include "platform/rtl/sysutils.h"
#include "procedures/lookups.h"
#include "tables/ads_orv_table.h"

namespace open_items {

// Example: with MAHNST 0, no NMAHNUNG, a due date on the 1st and TAGEBISMAHNUNG 14, the level is
// -1 through the 14th and 0 from the 15th on. For such items the configuration is queried once for
// every row written.
int32_t Mahnstufe(const TAdsOrvTable& AOP) {
  if (AOP.FieldByName(u"NMAHNUNG").AsDateTime() > 0) return AOP.FieldByName(u"MAHNST").AsInteger();
  const int32_t mahnst = AOP.FieldByName(u"MAHNST").AsInteger();
  if (mahnst != 0) return mahnst;
  const int32_t tage = lookups::ConfigTageBisMahnung();
  return Date() < AOP.FieldByName(u"FAELLIG").AsDateTime() + tage ? -1 : 0;
}

// Example: '42' becomes '0000000042'.
String LfdNrSort(const String& ALfdNr) {
  return ALfdNr.size() >= 10 ? ALfdNr : String(10 - ALfdNr.size(), u'0') + ALfdNr;
}

// Example: four blanks become two and three blanks become two. When there is no pair, the text
// comes back as it is.
String ReduceBlankPairs(const String& AText) {
  if (Pos(u"  ", AText) == 0) return AText;
  return StringReplace(AText, u"  ", u" ", ReplaceFlags::kAll);
}

void Append2OP(TAdsOrvTable& ATemp, const TAdsOrvTable& AOP, const String& AIDOP, const String& ABeleg,
               TDateTime AFaellig, TDateTime ABelegdatum, const String& AKonto, const String& AKundeLieferant,
               const String& AProjekt, const String& ADokNummer, const String& ADokBetreff, int32_t ADokStatus) {
  auto out = [&](const char16_t* name) -> TField& { return ATemp.FieldByName(name); };
  auto in = [&](const char16_t* name) -> TField& { return AOP.FieldByName(name); };
  out(u"OPID").SetAsString(AIDOP);
  out(u"LFDNR").SetAsString(in(u"LFDNR").AsString());
  out(u"LFDNR_SORT").SetAsString(LfdNrSort(in(u"LFDNR").AsString()));
  out(u"OPBELEGNR").SetAsString(ABeleg);
  out(u"FAELLIG").SetAsDateTime(AFaellig);
  out(u"MAHNSTUFE").SetAsInteger(Mahnstufe(AOP));
  out(u"BRUTTO").SetAsFloat(in(u"BRUTTO").AsFloat());
  out(u"NETTO").SetAsFloat(in(u"NETTO").AsFloat());
  out(u"STEUER").SetAsFloat(in(u"STEUER").AsFloat());
  // SKONTO is the sum of the two discount columns.
  out(u"SKONTO").SetAsFloat(in(u"SKONTOI1").AsFloat() + in(u"SKONTOI2").AsFloat());
  out(u"MINDERUNG").SetAsFloat(in(u"MINDERUNG").AsFloat());
  out(u"BEZAHLT").SetAsFloat(in(u"BEZAHLT").AsFloat());
  out(u"OFFEN").SetAsFloat(in(u"OFFEN").AsFloat());
  out(u"ERLEDIGT").SetAsBoolean(in(u"ERLEDIGT").AsBoolean());
  out(u"BELEGDAT").SetAsDateTime(ABelegdatum);
  out(u"ERFASSD").SetAsDateTime(in(u"ERFASSD").AsDateTime());
  out(u"ISNETTO").SetAsBoolean(in(u"ISNETTO").AsBoolean());
  out(u"USER").SetAsInteger(in(u"USER").AsInteger());
  out(u"KONTO").SetAsString(AKonto);
  out(u"NUMMER").SetAsString(AKundeLieferant);
  out(u"OPTEXT").SetAsString(ReduceBlankPairs(in(u"BUCHTEXT").AsString()));
  out(u"PROJEKT").SetAsString(AProjekt);
  out(u"DOKNUMMER").SetAsString(ADokNummer);
  out(u"DOKBETREFF").SetAsString(ADokBetreff);
  out(u"DOKSTATUS").SetAsInteger(ADokStatus);
  out(u"RABUCHEXP").SetAsFloat(in(u"RABUCHEXP").AsFloat());
}

}  // namespace open_items
