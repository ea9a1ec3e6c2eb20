/*
 * Fills the new "#KAUFMASS" row from one source row. Position data is looked up in the survey list
 * by the row's POSLINEID text, and the numbering comes from the reference list. Measurement rows
 * copy their own measuring columns. Time rows zero the line ids, leave AUFMASS empty and take
 * description, unit and flags from the position itself. DOCLINEID must be written before
 * WriteKPosNr and NSORTID, because both read it back from the row.
 */
#include "procedures/quantity_list/kaufmass_rows.h"

#include "procedures/lookups.h"
#include "procedures/quantity_list/document_names.h"

namespace quantity_list {

namespace {

// The table is taken as const, but the field it yields is still written through.
TField& Col(const TAdsOrvTable& t, const char16_t* name) { return t.FieldByName(name); }

// KPOSNR: the reference survey's position number of the row's document line, or the row's
// own position number for line 0; right-aligned in 18 characters as the column gives it back.
void WriteKPosNr(TAdsOrvTable& k, const ReferencePositions& ListePosNR) {
  // A POSLINEID without a survey entry gives DOCLINEID -1, which is not 0. That looks up -1 in the
  // reference list and gets '' unless an entry has that line.
  int32_t d = Col(k, u"DOCLINEID").AsInteger();
  if (d != 0)
    Col(k, u"KPOSNR").SetAsString(ListePosNR.GetKPosNr(d));
  else
    Col(k, u"KPOSNR").SetAsString(Col(k, u"POSNR").AsString());
  // Reads the column back and right-aligns it, so "3.1" becomes 15 blanks followed by "3.1".
  Col(k, u"KPOSNR").SetAsString(FillStrLeft(Col(k, u"KPOSNR").AsString(), u" ", 18));
}

}  // namespace

void WriteMeasurementRow(TAdsOrvTable& k, const TAdsOrvTable& x, const String& sNummer,
                         const KAufmassLists& lists) {
  const SurveyPositions& pos = lists.ListeDoclineID;
  // The lookup key for every survey-list getter below; the list folds letter case.
  String key = Col(x, u"POSLINEID").AsString();
  Col(k, u"AUFMID").SetAsString(Col(x, u"AUFMID").AsString());
  Col(k, u"NUMMER").SetAsString(sNummer);
  for (const char16_t* name : {u"POSLINEID", u"LINEID", u"ABZUGID", u"RAUMBID", u"RAUMLINEID"})
    Col(k, name).SetAsInteger(Col(x, name).AsInteger());
  Col(k, u"AUFMASS").SetAsString(Col(x, u"AUFMASS").AsString());
  Col(k, u"ZRESULT").SetAsFloat(Col(x, u"ZRESULT").AsFloat());
  Col(k, u"DATUM").SetAsDateTime(Col(x, u"DATUM").AsDateTime());
  Col(k, u"ISABZUG").SetAsBoolean(Col(x, u"ISABZUG").AsBoolean());
  Col(k, u"NOTCALC").SetAsBoolean(Col(x, u"NOTCALC").AsBoolean());
  // For a key without a survey entry these give '', -1, -1, '' and 0, followed by '', '' and ''
  // further on.
  Col(k, u"POSNR").SetAsString(pos.GetPositionsnummer(key));
  Col(k, u"SORTID").SetAsInteger(pos.GetSortID(key));
  Col(k, u"DOCLINEID").SetAsInteger(pos.GetSortDoclineID(key));
  Col(k, u"BEZEICH").SetAsString(pos.GetBezeichnung(key));
  Col(k, u"BASISMENGE").SetAsFloat(pos.GetBasisMenge(key));
  WriteKPosNr(k, lists.ListePosNR);
  Col(k, u"ID").SetAsString(pos.GetID(key));
  Col(k, u"ME").SetAsString(pos.GetME(key));
  Col(k, u"XFLAGS").SetAsString(pos.GetXFLAGS(key));
  // FLAECHE keeps the measurement line's own BEZEICH, while BEZEICH holds the position's
  // description.
  Col(k, u"FLAECHE").SetAsString(Col(x, u"BEZEICH").AsString());
  // A line without a document line is placed by its position number.
  int32_t d = Col(k, u"DOCLINEID").AsInteger();
  // d < 1 covers 0 and the -1 of an unknown position. For example, POSNR "2.1" gives the index of
  // the first reference entry whose PosNR equals it exactly, and 0 when none does.
  Col(k, u"NSORTID")
      .SetAsInteger(d < 1 ? lists.ListePosNR.GetNSortIDByPosNr(Col(k, u"POSNR").AsString())
                          : lists.ListePosNR.GetNSortID(d));
}

void WriteTimeRow(TAdsOrvTable& k, const TAdsOrvTable& p, const String& sNummer, const KAufmassLists& lists) {
  const SurveyPositions& pos = lists.ListeDoclineID;
  String key = Col(p, u"POSLINEID").AsString();
  Col(k, u"AUFMID").SetAsString(Col(p, u"AUFMID").AsString());
  Col(k, u"NUMMER").SetAsString(sNummer);
  Col(k, u"POSLINEID").SetAsInteger(Col(p, u"POSLINEID").AsInteger());
  // A time position has no measurement line, room or deduction, so these ids are 0.
  for (const char16_t* name : {u"LINEID", u"ABZUGID", u"RAUMBID", u"RAUMLINEID"}) Col(k, name).SetAsInteger(0);
  Col(k, u"BEZEICH").SetAsString(Col(p, u"BESCHR").AsString());
  Col(k, u"AUFMASS").SetAsString(u"");
  bool bHours = lookups::ConfigShowLohnAsIndTime();
  double zeit = Col(p, u"ZEIT").AsFloat();
  // For example, 90 minutes become 1.5.
  Col(k, u"ZRESULT").SetAsFloat(bHours ? zeit / 60.0 : zeit);
  Col(k, u"DATUM").SetAsDateTime(Col(p, u"DATUM").AsDateTime());
  Col(k, u"ISABZUG").SetAsBoolean(false);
  Col(k, u"NOTCALC").SetAsBoolean(false);
  Col(k, u"POSNR").SetAsString(pos.GetPositionsnummer(key));
  Col(k, u"SORTID").SetAsInteger(pos.GetSortID(key));
  Col(k, u"ID").SetAsString(u"S");
  Col(k, u"ME").SetAsString(Col(p, u"ME").AsString());
  Col(k, u"XFLAGS").SetAsString(Col(p, u"XFLAGS").AsString());
  Col(k, u"DOCLINEID").SetAsInteger(pos.GetSortDoclineID(key));
  Col(k, u"BASISMENGE").SetAsFloat(pos.GetBasisMenge(key));
  WriteKPosNr(k, lists.ListePosNR);
  // Here there is no fallback by position number: DOCLINEID 0 or -1 is looked up as it is and
  // gives 0 when absent.
  Col(k, u"NSORTID").SetAsInteger(lists.ListePosNR.GetNSortID(Col(k, u"DOCLINEID").AsInteger()));
}

}  // namespace quantity_list
