/*
 * Builds the two position lists from "AUFMPOS". FillPositionsnummerListe reads one survey through
 * the caller's table, then matches its positions to the source document's position table by
 * document line. fillListePosNR reads the reference survey through a table of its own. Both take a
 * position's document line from NDOCLINEID when positive, else from DOCLINEID.
 */
#include "procedures/quantity_list/position_list_fill.h"

#include <memory>
#include <unordered_map>

#include "platform/rtl/sysutils.h"

using quantity_list::ListKey;
using quantity_list::ReferencePositions;
using quantity_list::SurveyPositions;

namespace {

int32_t DocLineOf(const TAdsOrvTable& t) {
  int32_t n = t.FieldByName(u"NDOCLINEID").AsInteger();
  // For example, NDOCLINEID 0 and DOCLINEID 7 give 7, while NDOCLINEID 12 gives 12.
  return n > 0 ? n : t.FieldByName(u"DOCLINEID").AsInteger();
}

}  // namespace

void FillPositionsnummerListe(SurveyPositions& ListeDoclineID, TAdsOrvTable& gtaAufmPos, TAdsOrvTable& gtaDokObj,
                              const String& Aufmass) {
  ListeDoclineID.Clear();

  // Clears any scope left from an earlier survey and refreshes, so the index change and the new
  // scope start unscoped.
  gtaAufmPos.SetScopeBegin(u"");
  gtaAufmPos.SetScopeEnd(u"");
  gtaAufmPos.SetScoped(false);
  gtaAufmPos.Refresh();
  gtaAufmPos.SetIndexName(u"OLD_AUFMID");
  gtaAufmPos.SetScopeBegin(Aufmass);
  gtaAufmPos.SetScopeEnd(Aufmass);
  gtaAufmPos.SetScoped(true);
  gtaAufmPos.First();

  // iList: the same positions under their "DOCLINEID" text; a text finds its first position.
  std::unordered_map<String, size_t> iList;
  while (!gtaAufmPos.Eof()) {
    TAufmRec rec;
    rec.BMenge = 0;
    rec.PosNr = gtaAufmPos.FieldByName(u"DOCPOSNR").AsString();
    String sType = gtaAufmPos.GetString(u"POSTYPE");
    // An empty POSTYPE gives type 0, which the list's callers treat like an unknown position.
    rec.PosType = sType.empty() ? char16_t(0) : sType[0];
    rec.DocLineID = DocLineOf(gtaAufmPos);
    rec.SortID = 0;
    rec.Bezeich = gtaAufmPos.FieldByName(u"BESCHR").AsString();
    rec.KPosNr = gtaAufmPos.FieldByName(u"DocPosNr").AsString();
    rec.ID = gtaAufmPos.FieldByName(u"POSTYPE").AsString();
    rec.ME = gtaAufmPos.FieldByName(u"ME").AsString();
    rec.XFlags = gtaAufmPos.FieldByName(u"XFLAGS").AsString();
    // Taken before Add, so it is the index the new entry gets.
    size_t nEntry = ListeDoclineID.Count();
    ListeDoclineID.Add(gtaAufmPos.FieldByName(u"POSLINEID").AsString(), std::move(rec));
    // Keyed by the raw DOCLINEID text, folded. emplace keeps the first position for a repeated
    // line.
    iList.emplace(ListKey(gtaAufmPos.FieldByName(u"DOCLINEID").AsString()), nEntry);
    gtaAufmPos.Next();
  }

  // Without an open source table, every position keeps SortID 0, BMenge 0 and its own DOCPOSNR as
  // KPosNr.
  if (!gtaDokObj.Active()) return;
  // Records 1 to 10 of a position table are its head; positions start at record 11.
  gtaDokObj.Go(11);
  while (!gtaDokObj.Eof()) {
    int32_t nLine = gtaDokObj.GetInteger(u"LINEID");
    if (!gtaDokObj.GetTrimString(u"POSNR").empty() && nLine > 0) {
      // LINEID 7 is looked up as "7", matching a position whose DOCLINEID reads "7".
      auto it = iList.find(ListKey(IntToStr(nLine)));
      if (it != iList.end()) {
        TAufmRec& rec = ListeDoclineID[it->second];
        // For example, record 13 gives SortID 3. A later record with the same LINEID overwrites
        // the values.
        rec.SortID = int32_t(gtaDokObj.RecNo() - 10);
        rec.BMenge = gtaDokObj.FieldByName(u"Menge").AsFloat();
        rec.KPosNr = gtaDokObj.FieldByName(u"PosNr").AsString();
      }
    }
    gtaDokObj.Next();
  }
}

void fillListePosNR(ReferencePositions& ListePosNR, TAdsConnection* conn, const String& Aufmass) {
  ListePosNR.Clear();
  auto gtempAufmPos = std::make_unique<TAdsOrvTable>();
  gtempAufmPos->TableName = u"AUFMPOS";
  gtempAufmPos->AdsConnection = conn;
  gtempAufmPos->Open();
  gtempAufmPos->SetIndexName(u"OLD_AUFMID");
  // Pads or cuts to the 8 characters of AUFMID. For example, "A1" is followed by 6 blanks.
  String k = (Aufmass + u"        ").substr(0, 8);
  gtempAufmPos->SetScopeBegin(k);
  gtempAufmPos->SetScopeEnd(k);
  gtempAufmPos->SetScoped(true);
  gtempAufmPos->First();
  while (!gtempAufmPos->Eof()) {
    TPosRec rec;
    rec.PosNR = gtempAufmPos->FieldByName(u"DOCPOSNR").AsString();
    rec.DocLineID = DocLineOf(*gtempAufmPos);
    // Stored under the DOCLINEID text but looked up by the DocLineOf number.
    ListePosNR.Add(gtempAufmPos->FieldByName(u"DOCLINEID").AsString(), std::move(rec));
    gtempAufmPos->Next();
  }
  gtempAufmPos->Close();
}
