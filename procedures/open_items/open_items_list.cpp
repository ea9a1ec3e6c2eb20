// Tdm1::GetOPData: the open-items report of one GetOpData call. Empties #OP2REP, walks OP once in
// SID order, joins each item to its invoice (DOKUMENTE, ID '3') and its bookings (OPBUCH), and
// writes one row per booking of an admitted type, one row for an item without such bookings, or
// merges the item into the rows that already hold its document and party. Retention and credit
// items write no rows of their own: their sums go into the rows at the end, and a party with
// credits and no row gets one. Answers the number of rows in #OP2REP.
#include <memory>

#include "host/dm.h"
#include "platform/rtl/sysutils.h"
#include "procedures/open_items/credit_list.h"
#include "procedures/open_items/retention_list.h"
#include "procedures/open_items/row_writer.h"
#include "procedures/open_items/selection_rules.h"
#include "tables/ads_orv_table.h"

using namespace open_items;

namespace {

// 01.01.1900 stands in for an empty due date or document date.
TDateTime Jan1st1900() { return StrToDate(u"01.01.1900"); }

// The tables of one call: opened in this order, closed and freed on every way out, the report
// table first.
struct OpenItemsTables {
  // Each table stays null until SetUp creates it, so the destructor also copes with a failure
  // partway through SetUp.
  std::unique_ptr<TAdsOrvTable> tblOP, tblOPBuch, tblRechnung, tblTemp;

  ~OpenItemsTables() {
    // A clean-up raises nothing of its own: the failure that ended the work is what the caller sees.
    auto close = [](std::unique_ptr<TAdsOrvTable>& t) {
      if (!t) return;
      try {
        t->Close();
      } catch (...) {
      }
    };
    // #OP2REP is closed first, and its Exclusive flag is cleared only after that close.
    close(tblTemp);
    if (tblTemp) tblTemp->Exclusive = false;
    close(tblOP);
    close(tblOPBuch);
    close(tblRechnung);
  }
};

// The connection and the name must be set before Open; an Open failure propagates, and the tables
// already opened are left to the destructor.
void OpenOn(TAdsOrvTable& table, TAdsConnection* conn, const char16_t* name) {
  table.AdsConnection = conn;
  table.TableName = name;
  table.Open();
}

// One report run. SetUp opens the tables, and Run then calls WalkItem for each OP row. WalkItem
// sends the item to at most one of CollectCredit, SumRetention, Merge, WriteBookingRows or
// WriteItemRow. FinishReport spreads the collected sums. The item's values sit in members only for
// the length of one WalkItem.
class OpenItemsReport {
 public:
  OpenItemsReport(Tdm1& dm, const String* filters) : dm_(dm), f_(filters) {}
  int Run();

 private:
  // f_ points at the nine filter texts in GetOPData's parameter order, indexes 0 to 8.
  const String& AOPTyp() const { return f_[0]; }
  const String& ANummerVon() const { return f_[1]; }
  const String& ANummerBis() const { return f_[2]; }
  const String& AKontoVon() const { return f_[3]; }
  const String& AKontoBis() const { return f_[4]; }
  const String& AFaelligVon() const { return f_[5]; }
  const String& AFaelligBis() const { return f_[6]; }
  const String& ABelegVon() const { return f_[7]; }
  const String& ABelegBis() const { return f_[8]; }

  void SetUp();
  void WalkItem();
  void CollectCredit();
  void SumRetention();
  void Merge();
  void WriteBookingRows();
  void WriteItemRow();
  void FinishReport();

  TField& Op(const char16_t* name) const { return t_.tblOP->FieldByName(name); }
  TField& Buch(const char16_t* name) const { return t_.tblOPBuch->FieldByName(name); }
  TField& Rep(const char16_t* name) const { return t_.tblTemp->FieldByName(name); }
  void AddTo(const char16_t* column, double value) { Rep(column).SetAsFloat(Rep(column).AsFloat() + value); }
  void AppendCommon(const String& konto) {
    Append2OP(*t_.tblTemp, *t_.tblOP, sIDOP, sBelegnr, dFaellig, dBeleg, konto, sKundeLieferant, sProjekt,
              sRechnungsnummer, sRechnungsbetreff, iRechnungsstatus);
  }

  Tdm1& dm_;
  const String* f_;
  TSEBList oList;
  OpenItemsTables t_;
  // Credits keyed by the HABEN of type '6' items; FinishReport clears Alone for each party it
  // finds in a row.
  TGHList oGHList;
  TDateTime empty_date_ = 0;  // what an empty due or document date stands for: 01.01.1900

  // Values of the item in view.
  String sIDOP, sKundeLieferant, sBuchungstext, sBelegnr, sProjekt, sRechnungsnummer, sRechnungsbetreff;
  char16_t cOPTyp = u' ';
  // bGedruckt is true when the invoice was printed or when no invoice was found; items with false
  // are skipped.
  bool bCanAdd = false, bGedruckt = false;
  TDateTime dFaellig = 0, dBeleg = 0;
  int32_t iRechnungsstatus = 0;
};

void OpenItemsReport::SetUp() {
  t_.tblOP = std::make_unique<TAdsOrvTable>();
  t_.tblOPBuch = std::make_unique<TAdsOrvTable>();
  t_.tblRechnung = std::make_unique<TAdsOrvTable>();
  t_.tblTemp = std::make_unique<TAdsOrvTable>();
  TAdsConnection* conn = dm_.DataConn.get();
  OpenOn(*t_.tblOP, conn, u"OP");
  OpenOn(*t_.tblOPBuch, conn, u"OPBUCH");
  OpenOn(*t_.tblRechnung, conn, u"DOKUMENTE");
  // The seeks in WalkItem only see DOKUMENTE rows with ID '3'.
  t_.tblRechnung->SetFilter(u"ID = '3'");
  t_.tblRechnung->SetFiltered(true);
  OpenOn(*t_.tblTemp, conn, u"#OP2REP");
  conn->Execute(u"DELETE FROM #OP2REP");
  // The keys built below are made for these indexes: OPBUCH takes the item number padded to 10
  // plus a 3-character running number; DOKUMENTE takes '3' plus the number padded to 8; #OP2REP
  // takes the merge key.
  t_.tblOPBuch->SetIndexName(u"SOPIDJ");
  t_.tblRechnung->SetIndexName(u"SIDNAME");
  t_.tblTemp->SetIndexName(u"SBELEGNR");
  t_.tblOP->SetIndexName(u"SID");
  t_.tblOP->First();
  t_.tblRechnung->First();
  t_.tblTemp->First();
  t_.tblOPBuch->First();
  empty_date_ = Jan1st1900();
}

int OpenItemsReport::Run() {
  SetUp();
  while (!t_.tblOP->Eof()) {
    WalkItem();
    t_.tblOP->Next();
  }
  // Retention and credit sums are only complete after the last OP row, so FinishReport has to come
  // last.
  FinishReport();
  return t_.tblTemp->RecCount();
}

void OpenItemsReport::WalkItem() {
  sKundeLieferant.clear();
  sProjekt.clear();
  sIDOP = Op(u"BUCHID").AsString();
  cOPTyp = GetOPChar(Op(u"OPTYP").AsString());
  sKundeLieferant = GetKundeLiefersnt(cOPTyp, *t_.tblOP);
  bCanAdd = IsAdmittedType(cOPTyp, AOPTyp());
  sBuchungstext = UpperCase(Op(u"BUCHTEXT").AsString());
  // A type '1' item whose text holds ALTGUTHABEN, in any letter case since the text was
  // upper-cased, is neither written nor collected.
  if (bCanAdd && cOPTyp == u'1' && Pos(u"ALTGUTHABEN", sBuchungstext) > 0) bCanAdd = false;
  sBelegnr = Op(u"BELEGNR").AsString();
  dFaellig = Op(u"FAELLIG").AsDateTime();
  // A missing due date reads as 0 and becomes 01.01.1900, and the date filters then compare it as
  // that day.
  if (dFaellig == 0) dFaellig = empty_date_;

  // Invoice: "3" and the document number cut or padded behind to 8.
  String beleg8 = (Op(u"BELEGNR").AsString() + String(8, u' ')).substr(0, 8);
  // Example: BELEGNR 'R12' gives the key '3R12     ', which is '3' plus eight characters; a longer
  // number is cut to its first eight.
  if (t_.tblRechnung->Seek(u"3" + beleg8)) {
    TAdsOrvTable& r = *t_.tblRechnung;
    bGedruckt = r.FieldByName(u"GEDRUCKT").AsFloat() > 0;
    dBeleg = r.FieldByName(u"DATUM").AsDateTime();
    sProjekt = r.FieldByName(u"PROJNAME").AsString();
    sRechnungsnummer = r.FieldByName(u"NUMMER").AsString();
    sRechnungsbetreff = r.FieldByName(u"BETREFF").AsString();
    iRechnungsstatus = r.FieldByName(u"STATUS").AsInteger();
  } else {
    // Without an invoice, the item counts as printed and takes its date and project from OP
    // itself.
    bGedruckt = true;
    dBeleg = Op(u"BELEDDAT").AsDateTime();
    sProjekt = Op(u"PROJEKT").AsString();
    sRechnungsnummer.clear();
    sRechnungsbetreff.clear();
    iRechnungsstatus = 0;
  }
  if (dBeleg == 0) dBeleg = empty_date_;

  // Bookings: the item number cut or padded behind to 10, running numbers "   " to "999".
  const String p = (sIDOP + String(10, u' ')).substr(0, 10);
  TAdsOrvTable& b = *t_.tblOPBuch;
  // The scope is set before any early return, so IsInKonto, Merge and WriteBookingRows see only
  // this item's bookings.
  b.SetScoped(false);
  b.SetScopeBegin(p + u"   ");
  b.SetScopeEnd(p + u"999");
  b.SetScoped(true);
  b.First();

  // Credits (type '6') skip the date, party and account filters; retention items pass every filter
  // but write no row.
  if (!bCanAdd || !bGedruckt) return;
  if (cOPTyp == u'6') return CollectCredit();
  if (!IsInDatum(AFaelligVon(), AFaelligBis(), dFaellig)) return;
  if (!IsInDatum(ABelegVon(), ABelegBis(), dBeleg)) return;
  if (!IsInFilter(ANummerVon(), ANummerBis(), sKundeLieferant)) return;
  // IsInKonto leaves the booking cursor on the first booking in range, or at the end.
  if (!IsInKonto(b, AKontoVon(), AKontoBis())) return;
  if (cOPTyp == u'0' && Pos(u"SICHERHEITSEINBEHALT", sBuchungstext) > 0) return SumRetention();
  // ExLocate leaves #OP2REP scoped to the rows with this document number and party, and Merge
  // walks exactly those rows.
  if (ExLocate(*t_.tblTemp, sBelegnr, sKundeLieferant)) return Merge();
  // This rewind after IsInKonto makes Eof tell whether the item has any bookings; IsInOPBuchTyp
  // then leaves the cursor on the first admitted booking.
  b.First();
  if (!b.Eof() && IsInOPBuchTyp(b, AOPTyp())) return WriteBookingRows();
  WriteItemRow();
}

void OpenItemsReport::CollectCredit() {
  const String haben = Op(u"HABEN").AsString();
  // A second credit for the same party only adds its BEZAHLT; the id, type, date and user stay
  // those of the first credit.
  if (TGHItem* item = oGHList.GetByNummer(haben)) {
    item->Guthaben = item->Guthaben + Op(u"BEZAHLT").AsFloat();
    return;
  }
  auto item = std::make_unique<TGHItem>();
  item->IDOP = Op(u"BUCHID").AsString();
  item->SetAdresse(Op(u"HABEN").AsString());
  item->OPTyp = Op(u"OPTYP").AsString();
  item->GeaendertAm = Op(u"GEAENDERT").AsFloat();
  item->IDUser = Op(u"USER").AsInteger();
  item->Guthaben = Op(u"BEZAHLT").AsFloat();
  item->Alone = true;
  oGHList.Add(std::move(item));
}

void OpenItemsReport::SumRetention() {
  // Example: two retention items for document 'R12' with BRUTTO 100 and 50 leave one entry with
  // Brutto 150; Erledigt stays true only if both were done.
  if (TSEBItem* item = oList.GetSEBItem(sBelegnr)) {
    item->Brutto += Op(u"BRUTTO").AsFloat();
    item->Netto += Op(u"NETTO").AsFloat();
    item->Steuer += Op(u"STEUER").AsFloat();
    item->Bezahlt += Op(u"BEZAHLT").AsFloat();
    item->Offen += Op(u"OFFEN").AsFloat();
    item->Skonto = (item->Skonto + Op(u"SKONTOI1").AsFloat()) + Op(u"SKONTOI2").AsFloat();
    item->Minderung += Op(u"MINDERUNG").AsFloat();
    if (!Op(u"ERLEDIGT").AsBoolean()) item->Erledigt = false;
    return;
  }
  auto item = std::make_unique<TSEBItem>();
  item->SetBeleg(sBelegnr);
  item->Brutto = Op(u"BRUTTO").AsFloat();
  item->Netto = Op(u"NETTO").AsFloat();
  item->Steuer = Op(u"STEUER").AsFloat();
  item->Bezahlt = Op(u"BEZAHLT").AsFloat();
  item->Offen = Op(u"OFFEN").AsFloat();
  item->Erledigt = Op(u"ERLEDIGT").AsBoolean();
  item->Minderung = Op(u"MINDERUNG").AsFloat();
  item->Skonto = Op(u"SKONTOI1").AsFloat() + Op(u"SKONTOI2").AsFloat();
  oList.Add(std::move(item));
}

// Every row in the scope gets the item's full amounts added, not a share of them.
void OpenItemsReport::Merge() {
  TAdsOrvTable& rep = *t_.tblTemp;
  TAdsOrvTable& b = *t_.tblOPBuch;
  rep.First();
  while (!rep.Eof()) {
    rep.Edit();  // a failure here ends the call
    try {
      AddTo(u"BRUTTO", Op(u"BRUTTO").AsFloat());
      AddTo(u"NETTO", Op(u"NETTO").AsFloat());
      AddTo(u"STEUER", Op(u"STEUER").AsFloat());
      AddTo(u"OFFEN", Op(u"OFFEN").AsFloat());
      AddTo(u"BEZAHLT", Op(u"BEZAHLT").AsFloat());
      AddTo(u"MINDERUNG", Op(u"MINDERUNG").AsFloat());
      AddTo(u"SKONTO", Op(u"SKONTOI1").AsFloat() + Op(u"SKONTOI2").AsFloat());
      b.First();
      // Bookings go only into rows whose SOLL equals the item's party, and UPTYP 'X' subtracts.
      // Example: BETRAG 100 with bookings 30 and 'X' 10 gives 120.
      if (Rep(u"SOLL").AsString() == sKundeLieferant) {
        for (; !b.Eof(); b.Next()) {
          const double betrag = Buch(u"BETRAG").AsFloat();
          if (Buch(u"UPTYP").AsString() == u"X")
            Rep(u"BETRAG").SetAsFloat(Rep(u"BETRAG").AsFloat() - betrag);
          else
            Rep(u"BETRAG").SetAsFloat(Rep(u"BETRAG").AsFloat() + betrag);
        }
      }
      if (!Op(u"ERLEDIGT").AsBoolean()) Rep(u"ERLEDIGT").SetAsBoolean(false);
      rep.Post();
    } catch (...) {
      // The row keeps what it had; the item's amounts miss it.
      try {
        rep.Cancel();
      } catch (...) {
      }
    }
    rep.Next();
  }
}

// The loop starts at the booking where IsInOPBuchTyp left the cursor. Each admitted booking gets
// its own row, and each such row carries the item's full amounts from Append2OP.
void OpenItemsReport::WriteBookingRows() {
  TAdsOrvTable& b = *t_.tblOPBuch;
  TAdsOrvTable& rep = *t_.tblTemp;
  for (; !b.Eof(); b.Next()) {
    const char16_t cOPBuchTyp = GetOPChar(Buch(u"OPTYP").AsString());
    // The account is picked by the item's type, not by the booking's type.
    const String sKonto = GetKonto(cOPTyp, b);
    if (!IsAdmittedType(cOPBuchTyp, AOPTyp())) continue;
    rep.AppendBlank();
    AppendCommon(sKonto);
    Rep(u"HABEN").SetAsString(Buch(u"HABEN").AsString());
    Rep(u"SOLL").SetAsString(Buch(u"SOLL").AsString());
    Rep(u"BELEGNR").SetAsString(Buch(u"BELEGNR").AsString());
    Rep(u"BUCHDAT").SetAsDateTime(Buch(u"BUCHDATE").AsDateTime());
    Rep(u"WERTDATE").SetAsDateTime(Buch(u"WERTDATE").AsDateTime());
    Rep(u"BETRAG").SetAsFloat(Buch(u"BETRAG").AsFloat());
    Rep(u"DATEVEXP").SetAsFloat(Buch(u"DATEVEXP").AsFloat());
    Rep(u"BUCHTEXT").SetAsString(Buch(u"BUCHTEXT").AsString());
    Rep(u"USTSCHL").SetAsString(Buch(u"USTSCHL").AsString());
    Rep(u"OPBUCHID").SetAsVariant(Buch(u"BUCHID").AsVariant());
    Rep(u"UPTYP").SetAsVariant(Buch(u"UPTYP").AsVariant());
    // Example: a type '1' item's type '0' booking with BRUTTO 119 is written with BRUTTO -119, and
    // likewise for NETTO, STEUER and OFFEN.
    if (cOPTyp == u'1' && cOPBuchTyp == u'0') {
      for (const char16_t* c : {u"BRUTTO", u"NETTO", u"STEUER", u"OFFEN"}) Rep(c).SetAsFloat(0 - Rep(c).AsFloat());
    }
    Rep(u"OPTYP").SetAsString(String(1, cOPBuchTyp));
    rep.Post();
  }
}

void OpenItemsReport::WriteItemRow() {
  TAdsOrvTable& rep = *t_.tblTemp;
  rep.AppendBlank();
  AppendCommon(String());
  Rep(u"SOLL").SetAsString(Op(u"SOLL").AsString());
  Rep(u"HABEN").SetAsString(Op(u"HABEN").AsString());
  Rep(u"OPTYP").SetAsString(String(1, cOPTyp));
  Rep(u"BUCHDAT").SetAsDateTime(dFaellig);
  rep.Post();
}

void OpenItemsReport::FinishReport() {
  TAdsOrvTable& rep = *t_.tblTemp;
  rep.SetScoped(false);
  for (rep.First(); !rep.Eof(); rep.Next()) {
    // Retention sums are matched by OPBELEGNR and added to every row of that document; the SEB
    // columns also keep them on their own.
    if (TSEBItem* seb = oList.GetSEBItem(Rep(u"OPBELEGNR").AsString())) {
      rep.Edit();
      Rep(u"SEBBRUTTO").SetAsFloat(seb->Brutto);
      Rep(u"SEBNETTO").SetAsFloat(seb->Netto);
      Rep(u"SEBSTEUER").SetAsFloat(seb->Steuer);
      AddTo(u"BRUTTO", seb->Brutto);
      AddTo(u"NETTO", seb->Netto);
      AddTo(u"STEUER", seb->Steuer);
      AddTo(u"OFFEN", seb->Offen);
      AddTo(u"BEZAHLT", seb->Bezahlt);
      AddTo(u"MINDERUNG", seb->Minderung);
      AddTo(u"SKONTO", seb->Skonto);
      if (!seb->Erledigt) Rep(u"ERLEDIGT").SetAsBoolean(false);
      rep.Post();
    }
    // A credit goes into every row whose NUMMER equals its party, and one such row is enough to
    // stop the party getting a row of its own.
    if (TGHItem* gh = oGHList.GetByNummer(Rep(u"NUMMER").AsString())) {
      rep.Edit();
      Rep(u"GUTHABEN").SetAsFloat(gh->Guthaben);
      rep.Post();
      gh->Alone = false;
    }
  }
  const int32_t n = oGHList.Count();
  // Each party with credits and no row gets one row, in the order its first credit came up.
  for (int32_t i = 0; i < n; ++i) {
    TGHItem* gh = oGHList.Items(i);
    if (!gh->Alone) continue;
    rep.AppendBlank();
    Rep(u"OPTYP").SetAsString(gh->OPTyp);
    Rep(u"HABEN").SetAsString(gh->Adresse());
    Rep(u"NUMMER").SetAsString(gh->Adresse());
    Rep(u"GUTHABEN").SetAsFloat(gh->Guthaben);
    Rep(u"OPID").SetAsString(gh->IDOP);
    Rep(u"USER").SetAsInteger(gh->IDUser);
    rep.Post();
  }
}

}  // namespace

int Tdm1::GetOPData(const String& AOPTyp, const String& ANummerVon, const String& ANummerBis,
                    const String& AKontoVon, const String& AKontoBis, const String& AFaelligVon,
                    const String& AFaelligBis, const String& ABelegVon, const String& ABelegBis) {
  // This order must match the accessors AOPTyp to ABelegBis; the array lives in this frame until
  // Run returns.
  const String filters[9] = {AOPTyp,      ANummerVon,  ANummerBis, AKontoVon, AKontoBis,
                             AFaelligVon, AFaelligBis, ABelegVon,  ABelegBis};
  return OpenItemsReport(*this, filters).Run();
}
