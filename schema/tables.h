// The application's tables the procedures read, as SQL scripts of the dialect, each with its
// index tags. The demo, the tests and the benchmarks make their databases from these.
#pragma once

#include <string>

namespace qb::schema {

/// Open items, one row per item, and the tag the report walks them by.
inline constexpr char kOpSql[] = R"sql(
CREATE TABLE OP (BUCHID Char(12), LFDNR Char(12), OPTYP Char(2), BUCHTEXT Char(40), BELEGNR Char(20),
  PROJEKT Char(20), SOLL Char(10), HABEN Char(10), BRUTTO Double, NETTO Double, STEUER Double, OFFEN Double,
  BEZAHLT Double, MINDERUNG Double, SKONTOI1 Double, SKONTOI2 Double, GEAENDERT Double, FAELLIG Date,
  BELEDDAT Date, ERFASSD Date, NMAHNUNG Date, SKONTOBIS Date, MAHN1 Date, MAHN2 Date, MAHN3 Date, MAHN4 Date,
  MAHNST Integer, USER Integer, ERLEDIGT Logical, ISNETTO Logical, RABUCHEXP Double);
CREATE INDEX SID ON OP (BUCHID);
)sql";

/// The bookings of the open items.
inline constexpr char kOpBuchSql[] = R"sql(
CREATE TABLE OPBUCH (BUCHID Integer, OPID Char(10), LFD Integer, OPTYP Char(2), UPTYP Char(1), SOLL Char(10),
  HABEN Char(10), BELEGNR Char(20), BUCHTEXT Char(40), USTSCHL Char(4), BETRAG Double, DATEVEXP Double,
  BUCHDATE Date, WERTDATE Date);
CREATE INDEX SOPIDJ ON OPBUCH (OPID+STR(LFD,3));
CREATE INDEX SOPID ON OPBUCH ('4'+OPID+STR(LFD,3));
)sql";

/// Documents: invoices for the open items, source documents and their surveys for the
/// quantity list.
inline constexpr char kDokumenteSql[] = R"sql(
CREATE TABLE DOKUMENTE (ID Char(1), NAME Char(8), PROJNAME Char(20), NUMMER Char(20), BETREFF Char(40),
  GEDRUCKT Integer, DATUM Date, STATUS Integer, BEZUGID Char(8), BEZUGNAME Char(8));
CREATE INDEX SIDNAME ON DOKUMENTE (ID+NAME);
CREATE INDEX SBEZUG ON DOKUMENTE (BEZUGID+BEZUGNAME+NAME);
)sql";

/// The application's configuration values.
inline constexpr char kConfigSql[] = R"sql(
CREATE TABLE config (SECTION_ID Char(20), PARAM_ID Char(20), VALUE Char(40));
)sql";

/// Quantity surveys, with the source document each belongs to and its variant.
inline constexpr char kAufmassSql[] = R"sql(
CREATE TABLE Aufmass (AUFMID Char(8), SRCID Char(8), SRCNAME Char(8), VARIANT Char(1));
)sql";

/// A survey's positions, and the tag the quantity list walks them by.
inline constexpr char kAufmPosSql[] = R"sql(
CREATE TABLE AUFMPOS (AUFMID Char(8), POSLINEID Integer, DOCPOSNR Char(12), POSTYPE Char(2), NDOCLINEID Integer,
  DOCLINEID Integer, BESCHR Char(40), ZEIT Double, DATUM Date, ME Char(6), XFLAGS Char(10));
CREATE INDEX OLD_AUFMID ON AUFMPOS (AUFMID+STR(POSLINEID,10));
)sql";

/// The measurement lines of a survey's positions.
inline constexpr char kAufmPosXSql[] = R"sql(
CREATE TABLE AUFMPOSX (AUFMID Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer, RAUMBID Integer,
  RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date, ISABZUG Logical,
  NOTCALC Logical);
)sql";

/// What the open-items report reads: OP, OPBUCH, DOKUMENTE and config.
inline std::string OpenItemsTablesSql() { return std::string(kOpSql) + kOpBuchSql + kDokumenteSql + kConfigSql; }

/// What the quantity list reads beside a source document's position table: DOKUMENTE, config,
/// Aufmass, AUFMPOS and AUFMPOSX.
inline std::string QuantityListTablesSql() {
  return std::string(kDokumenteSql) + kConfigSql + kAufmassSql + kAufmPosSql + kAufmPosXSql;
}

/// Every table of the application, each once.
inline std::string ApplicationTablesSql() {
  return std::string(kOpSql) + kOpBuchSql + kDokumenteSql + kConfigSql + kAufmassSql + kAufmPosSql + kAufmPosXSql;
}

}  // namespace qb::schema
