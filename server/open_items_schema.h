// The application's tables the open-items report reads, and the report table #OP2REP a client
// makes before it calls GetOpData, as SQL scripts of the dialect. The demo, the tests and the
// benchmark build on these.
#pragma once

namespace qb::server {

/// OP, OPBUCH, DOKUMENTE and config with their index tags.
inline constexpr char kOpenItemsSchemaSql[] = R"sql(
CREATE TABLE OP (BUCHID Char(12), LFDNR Char(12), OPTYP Char(2), BUCHTEXT Char(40), BELEGNR Char(20),
  PROJEKT Char(20), SOLL Char(10), HABEN Char(10), BRUTTO Double, NETTO Double, STEUER Double, OFFEN Double,
  BEZAHLT Double, MINDERUNG Double, SKONTOI1 Double, SKONTOI2 Double, GEAENDERT Double, FAELLIG Date,
  BELEDDAT Date, ERFASSD Date, NMAHNUNG Date, SKONTOBIS Date, MAHN1 Date, MAHN2 Date, MAHN3 Date, MAHN4 Date,
  MAHNST Integer, USER Integer, ERLEDIGT Logical, ISNETTO Logical, RABUCHEXP Double);
CREATE INDEX SID ON OP (BUCHID);
CREATE TABLE OPBUCH (BUCHID Integer, OPID Char(10), LFD Integer, OPTYP Char(2), UPTYP Char(1), SOLL Char(10),
  HABEN Char(10), BELEGNR Char(20), BUCHTEXT Char(40), USTSCHL Char(4), BETRAG Double, DATEVEXP Double,
  BUCHDATE Date, WERTDATE Date);
CREATE INDEX SOPIDJ ON OPBUCH (OPID+STR(LFD,3));
CREATE INDEX SOPID ON OPBUCH ('4'+OPID+STR(LFD,3));
CREATE TABLE DOKUMENTE (ID Char(1), NAME Char(8), PROJNAME Char(20), NUMMER Char(20), BETREFF Char(40),
  GEDRUCKT Integer, DATUM Date, STATUS Integer, BEZUGID Char(8), BEZUGNAME Char(8));
CREATE INDEX SIDNAME ON DOKUMENTE (ID+NAME);
CREATE INDEX SBEZUG ON DOKUMENTE (BEZUGID+BEZUGNAME+NAME);
CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40));
)sql";

/// The report table with its 42 columns in their order, and the merge key's index.
inline constexpr char kOp2RepSql[] = R"sql(
CREATE TABLE #OP2REP (OPID Char(12), LFDNR Char(12), LFDNR_SORT Char(12), OPBELEGNR Char(20), FAELLIG Date,
  MAHNSTUFE Integer, BRUTTO Double, NETTO Double, STEUER Double, OFFEN Double, SKONTO Double,
  MINDERUNG Double, BEZAHLT Double, ERLEDIGT Logical, BELEGDAT Date, ERFASSD Date, ISNETTO Logical,
  USER Integer, KONTO Char(10), NUMMER Char(5), OPTEXT Char(40), PROJEKT Char(20), DOKNUMMER Char(20),
  DOKBETREFF Char(40), DOKSTATUS Integer, RABUCHEXP Double, HABEN Char(10), SOLL Char(10), BELEGNR Char(20),
  BUCHTEXT Char(40), USTSCHL Char(4), BUCHDAT Date, WERTDATE Date, BETRAG Double, DATEVEXP Double,
  OPBUCHID Integer, UPTYP Char(1), OPTYP Char(2), SEBBRUTTO Double, SEBNETTO Double, SEBSTEUER Double,
  GUTHABEN Double);
CREATE INDEX SBELEGNR ON #OP2REP (OPBELEGNR+NUMMER);
)sql";

/// The procedure's declaration: VarChar inputs keep the blanks the client writes.
inline constexpr char kGetOpDataDeclaration[] =
    "CREATE PROCEDURE GetOpData (OPTYP VarChar(20), NummerVon VarChar(20), NummerBis VarChar(20), "
    "KontoVon VarChar(20), KontoBis VarChar(20), FaelligVon VarChar(10), FaelligBis VarChar(10), "
    "BelegVon VarChar(10), BelegBis VarChar(10), Anzahl Integer OUTPUT) FUNCTION GetOpData IN LIBRARY Quillbex;";

}  // namespace qb::server
