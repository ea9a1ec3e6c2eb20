// The survey tables the cumulated quantity list reads beside DOKUMENTE and config (see
// open_items_schema.h), the list table #KAUFMASS a client makes before it calls GetAufmassData,
// and the procedure's declaration, as SQL scripts of the dialect.
#pragma once

namespace qb::server {

/// Aufmass, AUFMPOS and AUFMPOSX with their index tag.
inline constexpr char kQuantityListSchemaSql[] = R"sql(
CREATE TABLE Aufmass (AUFMID Char(8), SRCID Char(8), SRCNAME Char(8), VARIANT Char(1));
CREATE TABLE AUFMPOS (AUFMID Char(8), POSLINEID Integer, DOCPOSNR Char(12), POSTYPE Char(2), NDOCLINEID Integer,
  DOCLINEID Integer, BESCHR Char(40), ZEIT Double, DATUM Date, ME Char(6), XFLAGS Char(10));
CREATE INDEX OLD_AUFMID ON AUFMPOS (AUFMID+STR(POSLINEID,10));
CREATE TABLE AUFMPOSX (AUFMID Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer, RAUMBID Integer,
  RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date, ISABZUG Logical,
  NOTCALC Logical);
)sql";

/// The list table with its 23 columns in their order.
inline constexpr char kKAufmassSql[] = R"sql(
CREATE TABLE #KAUFMASS (AUFMID Char(8), NUMMER Char(8), POSLINEID Integer, LINEID Integer, ABZUGID Integer,
  RAUMBID Integer, RAUMLINEID Integer, BEZEICH Char(40), AUFMASS Char(60), ZRESULT Double, DATUM Date,
  ISABZUG Logical, NOTCALC Logical, POSNR Char(12), SORTID Integer, DOCLINEID Integer, BASISMENGE Double,
  KPOSNR Char(18), ID Char(2), ME Char(6), XFLAGS Char(10), FLAECHE Char(40), NSORTID Integer);
)sql";

/// The procedure's declaration: a VarChar input keeps the document name exactly as passed.
inline constexpr char kGetAufmassDataDeclaration[] =
    "CREATE PROCEDURE GetAufmassData (DOKNAME VarChar(60), Anzahl Integer OUTPUT) FUNCTION GetAufmassData IN "
    "LIBRARY Quillbex;";

}  // namespace qb::server
