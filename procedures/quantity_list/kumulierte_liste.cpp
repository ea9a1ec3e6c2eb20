// Tdm1::MakeKumulierteListe: every measurement line and time position of the quantity surveys
// that refer to one source document, gathered into the client's "#KAUFMASS".
#include <memory>

#include "host/call_frame.h"
#include "host/dm.h"
#include "platform/rtl/sysutils.h"
#include "procedures/lookups.h"
#include "procedures/quantity_list/document_names.h"
#include "procedures/quantity_list/kaufmass_rows.h"
#include "procedures/quantity_list/position_list_fill.h"

using quantity_list::FilterLiteral;
using quantity_list::KAufmassLists;
using quantity_list::ReferencePositions;
using quantity_list::SurveyPositions;
using quantity_list::WriteMeasurementRow;
using quantity_list::WriteTimeRow;

namespace {

// The position types whose measurement lines are not listed.
bool Unlisted(char16_t t) {
  // Only lower-case letters are matched. A position missing from the survey list gives type 0, so
  // its measurement lines are listed.
  return t == u'd' || t == u'f' || t == u'l' || t == u'm' || t == u'o' || t == u's';
}

// Owns the tables and lists of one run. The destructor releases them whether Run returns or
// throws.
class TKumulierteListe {
 public:
  TKumulierteListe(Tdm1& dm, const String& sDokName) : dm_(dm), sDokName_(sDokName) {}
  ~TKumulierteListe() { CleanUp(); }
  TKumulierteListe(const TKumulierteListe&) = delete;
  TKumulierteListe& operator=(const TKumulierteListe&) = delete;

  int Run();

 private:
  std::unique_ptr<TAdsOrvTable> Table(const char16_t* name) {
    auto t = std::make_unique<TAdsOrvTable>();
    t->TableName = name;
    return t;
  }
  void Open(TAdsOrvTable& t) {
    t.AdsConnection = dm_.DataConn.get();
    t.Open();
  }
  void Survey(const String& N);
  void PostGuarded();
  void CleanUp() noexcept;

  Tdm1& dm_;
  const String sDokName_;
  // gtaDokObj has no table name until Survey sets the source document's position table.
  std::unique_ptr<TAdsOrvTable> gtaDokument, gtaAufmPosX, gtaKAufmass, gtaAufmPos, gtaDokObj;
  std::unique_ptr<SurveyPositions> ListeDoclineID;
  std::unique_ptr<ReferencePositions> ListePosNR;
  String DokID;
};

int TKumulierteListe::Run() {
  gtaDokument = Table(u"DOKUMENTE");
  gtaAufmPosX = Table(u"AUFMPOSX");
  gtaKAufmass = Table(u"#KAUFMASS");
  gtaAufmPos = Table(u"AUFMPOS");
  gtaDokObj = std::make_unique<TAdsOrvTable>();
  ListeDoclineID = std::make_unique<SurveyPositions>();

  Open(*gtaDokument);
  Open(*gtaAufmPosX);
  Open(*gtaAufmPos);
  Open(*gtaKAufmass);

  // The source id that document rows referring to this survey's source carry in BEZUGID.
  DokID = GetFirstAsString(u"select srcid from Aufmass where srcname = " + QuotedStr(sDokName_));

  while (!(gtaKAufmass->Bof() && gtaKAufmass->Eof())) gtaKAufmass->Delete();

  gtaDokument->SetIndexName(u"SBEZUG");
  // Keeps the documents referring to the source. Under SBEZUG they run in NAME order.
  gtaDokument->SetFilter(u"BEZUGID = " + FilterLiteral(DokID) + u" .and. BEZUGNAME = " + FilterLiteral(sDokName_));
  gtaDokument->SetFiltered(true);

  // The last survey in index order is the reference until a survey of variant "S" comes.
  gtaDokument->Last();
  // Stops on the last row of ID "I". If there is none, the check below finds no reference.
  while (!gtaDokument->Bof()) {
    if (gtaDokument->GetString(u"ID") == u"I") break;
    gtaDokument->Prior();
  }
  // Created even without a reference, so WriteKPosNr and NSORTID always have a list, which then
  // stays empty.
  ListePosNR = std::make_unique<ReferencePositions>();
  if (gtaDokument->GetString(u"ID") == u"I")
    fillListePosNR(*ListePosNR, dm_.DataConn.get(), gtaDokument->FieldByName(u"NAME").AsString());

  gtaDokument->GoTop();
  while (!gtaDokument->Eof()) {
    // Survey reads BEZUGNAME from the current document row, so it must run while the cursor stands
    // on that row.
    if (gtaDokument->FieldByName(u"ID").AsString() == u"I") Survey(gtaDokument->FieldByName(u"NAME").AsString());
    gtaDokument->Next();
  }
  // Counts only the rows that posted, because refused rows were cancelled.
  return gtaKAufmass->RecCount();
}

void TKumulierteListe::Survey(const String& N) {
  // Always the source document's position table, opened anew for every survey.
  if (gtaDokObj->Active()) gtaDokObj->Close();
  gtaDokObj->AdsConnection = dm_.DataConn.get();
  // For a source named "R24" this opens "1992\R24.ADT".
  gtaDokObj->TableName = GetDokVerz(sDokName_) + sDokName_ + u".ADT";
  gtaDokObj->Open();

  String AufmVar = GetFirstAsString(u"select variant from Aufmass where aufmid = " + QuotedStr(N));
  // A survey of variant "S" replaces the reference list for itself and for every later survey.
  if (AufmVar == u"S") fillListePosNR(*ListePosNR, dm_.DataConn.get(), N);

  // The survey list is rebuilt for each survey. Positions that no source record matched get
  // SortIDs after the largest one.
  FillPositionsnummerListe(*ListeDoclineID, *gtaAufmPos, *gtaDokObj, N);
  ListeDoclineID->ZusatzpositionenSortID();

  const KAufmassLists lists{*ListeDoclineID, *ListePosNR};
  String sNummer = gtaDokument->FieldByName(u"BEZUGNAME").AsString();

  gtaAufmPosX->SetFilter(u"AUFMID = " + FilterLiteral(N));
  gtaAufmPosX->SetFiltered(true);
  gtaAufmPosX->GoTop();
  while (!gtaAufmPosX->Eof()) {
    if (!Unlisted(ListeDoclineID->GetPositionsID(gtaAufmPosX->FieldByName(u"POSLINEID").AsString()))) {
      gtaKAufmass->AppendBlank();
      WriteMeasurementRow(*gtaKAufmass, *gtaAufmPosX, sNummer, lists);
      PostGuarded();
    }
    gtaAufmPosX->Next();
  }

  // FillPositionsnummerListe left the table scoped on N under this tag. The filter narrows it
  // again, and rows follow POSLINEID order.
  gtaAufmPos->SetIndexName(u"OLD_AUFMID");
  gtaAufmPos->SetFilter(u"AUFMID = " + FilterLiteral(N));
  gtaAufmPos->SetFiltered(true);
  gtaAufmPos->First();
  while (!gtaAufmPos->Eof()) {
    if (gtaAufmPos->GetString(u"POSTYPE").starts_with(u'S')) {
      gtaKAufmass->AppendBlank();
      WriteTimeRow(*gtaKAufmass, *gtaAufmPos, sNummer, lists);
      PostGuarded();
    }
    gtaAufmPos->Next();
  }
  // Only the filter is cleared. The scope stays until the next FillPositionsnummerListe resets it.
  gtaAufmPos->SetFiltered(false);
}

// A row the table refuses is dropped unreported; the walk goes on.
void TKumulierteListe::PostGuarded() {
  try {
    gtaKAufmass->Post();
  } catch (...) {
    // Drops the appended row so that the next AppendBlank starts from a browse state.
    gtaKAufmass->Cancel();
  }
}

void TKumulierteListe::CleanUp() noexcept {
  // Whatever the failure that ended the work was, it is the one that reaches the caller.
  auto release = [](auto& p) {
    // A throwing destructor is swallowed here, because CleanUp is noexcept and runs during
    // unwinding.
    try {
      p.reset();
    } catch (...) {
    }
  };
  release(ListeDoclineID);
  release(ListePosNR);
  release(gtaAufmPos);
  release(gtaDokument);
  release(gtaAufmPosX);
  release(gtaKAufmass);
  release(gtaDokObj);
}

}  // namespace

int Tdm1::MakeKumulierteListe(const String& sDokName) {
  TKumulierteListe liste(*this, sDokName);
  return liste.Run();
}
