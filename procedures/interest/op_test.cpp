// Tdm1::OPTest: the default interest of every dunned open item up to a dunning date.
#include <memory>

#include "host/dm.h"
#include "platform/rtl/sysutils.h"
#include "procedures/interest/interest_arithmetic.h"
#include "procedures/lookups.h"
#include "tables/ads_orv_query.h"
#include "tables/ads_orv_table.h"

namespace {

constexpr char16_t kOpenItemsSql[] =
    u"select op.buchid, op.belegnr, op.faellig, op.skontobis, op.nmahnung, op.mahn1, op.mahn2, op.mahn3, "
    u"op.mahn4, op.mahnst, op.optyp, op.geaendert, op.[user], op.brutto, op.netto, op.steuer from OP order "
    u"by buchid";

// The booking tag's key is '4' + OPID (10 characters) + STR(LFD,3).
String BookingKey(const String& buchid) { return u"4" + FillBlanc(Trim(buchid), 10, false).substr(0, 10); }

// Sum of the rounded interest of the item's periods: from the due date to each booking's value
// date, then from the last one to the dunning date. The balance never goes below 0.
double ItemInterest(TAdsOrvTable& bookings, double balance, TDateTime due, TDateTime Mahndatum,
                    double Zinssatz) {
  double res = 0;
  TDateTime last_payment = due;
  bookings.First();
  while (!bookings.Eof()) {
    const TDateTime valued = bookings.FieldByName(u"WERTDATE").AsDateTime();
    res += interest::PeriodInterest(balance, DaysBetween(valued, last_payment), Zinssatz);
    last_payment = valued;
    balance -= bookings.FieldByName(u"BETRAG").AsFloat();
    if (balance < 0) balance = 0;
    bookings.Next();
  }
  return res + interest::PeriodInterest(balance, DaysBetween(Mahndatum, last_payment), Zinssatz);
}

}  // namespace

int Tdm1::OPTest(double Mahndatum, double Zinssatz) {
  auto query = std::make_unique<TAdsOrvQuery>();
  auto bookings = std::make_unique<TAdsOrvTable>();
  try {
    query->AdsConnection = DataConn.get();
    bookings->AdsConnection = DataConn.get();
    bookings->TableName = u"OPBUCH";
    bookings->Open();
    tblOutput->Open();
    bookings->SetIndexName(u"SOPID");
    query->SQL.Clear();
    query->SQL.Add(kOpenItemsSql);
    query->Open();
    query->First();
    while (!query->Eof()) {
      tblOutput->Append();
      tblOutput->FieldByName(u"buchid").SetAsVariant(query->FieldByName(u"buchid").AsVariant());
      tblOutput->FieldByName(u"belegnr").SetAsVariant(query->FieldByName(u"belegnr").AsVariant());
      const TDateTime faellig = query->FieldByName(u"faellig").AsDateTime();
      const double brutto = query->FieldByName(u"brutto").AsFloat();
      if (query->FieldByName(u"mahnst").AsInteger() < 1) {
        tblOutput->Cancel();
        query->Next();
        continue;
      }
      double res = 0;
      // Day 0 is the platform's empty date, whether the column is NULL, empty or holds 30.12.1899:
      // such an item has no due date and bears no interest (from day 0 it would run from 1899).
      if (faellig != 0 && faellig <= Mahndatum) {
        const String key = BookingKey(query->FieldByName(u"buchid").AsString());
        bookings->SetScoped(false);
        bookings->SetScopeBegin(key + u"   ");
        bookings->SetScopeEnd(key + u"999");
        bookings->SetScoped(true);
        res = ItemInterest(*bookings, brutto, faellig, Mahndatum, Zinssatz);
      }
      tblOutput->FieldByName(u"Zinsen").SetAsFloat(res);
      tblOutput->Post();
      query->Next();
    }
    tblOutput->Close();
    return 0;
  } catch (...) {
    // The rows posted so far stay; a half-written row does not.
    try {
      tblOutput->Cancel();
      tblOutput->Close();
    } catch (...) {
    }
    return -1;
  }
}
