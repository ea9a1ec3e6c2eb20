// The temporary tables a client makes on its connection before it calls a list procedure, which
// fills them: #OP2REP for GetOpData, #KAUFMASS for GetAufmassData.
#pragma once

#include <string>
#include <string_view>

namespace qb::schema {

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

/// The 23 columns of the quantity list table in their order.
inline constexpr char kKAufmassColumns[] =
    "AUFMID Char(8), NUMMER Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer, RAUMBID Integer, "
    "RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date, ISABZUG Logical, "
    "NOTCALC Logical, POSNR Char(12), SORTID Integer, DOCLINEID Integer, BASISMENGE Double, KPOSNR Char(18), "
    "ID Char(2), ME Char(6), XFLAGS Char(10), FLAECHE Char(40), NSORTID Integer";

/// The quantity list table; tests give other `columns` to see what a table that lacks some does.
inline std::string KAufmassSql(std::string_view columns = kKAufmassColumns) {
  return "CREATE TABLE #KAUFMASS (" + std::string(columns) + ");\n";
}

}  // namespace qb::schema
