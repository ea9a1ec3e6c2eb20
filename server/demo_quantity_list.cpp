/*
 * Returns the SQL of the quantity-list demo: rows for an invoice, its two surveys and a positions
 * table whose name carries a year directory, then the list table's definition, then GetAufmassData
 * on the invoice and a select of #KAUFMASS. Survey lines store a formula with decimal commas next
 * to its result: 8,50*2,75 gives 23.375, and the deduction 1,26*1,38 gives 1.7388.
 */
#include "server/demo_quantity_list.h"

#include "schema/client_tables.h"

namespace qb::server {

namespace {

// Invoice A4000815 (its positions in 1994\A4000815.ADT) with two quantity surveys: AM4711 of
// variant S, the reference survey, and AM4712 with a deduction position of type d. Time
// positions (type S) are shown in hours.
const char kDataSql[] = R"sql(
INSERT INTO config VALUES ('DEFAULTWERTE', 'SHOWLOHNASINDTIME', 't');
INSERT INTO DOKUMENTE (ID, NAME, BETREFF, BEZUGID, BEZUGNAME) VALUES ('R', 'A4000815', 'Rohbau Haus Lindner', '', '');
INSERT INTO DOKUMENTE (ID, NAME, BETREFF, BEZUGID, BEZUGNAME) VALUES ('I', 'AM4711', 'Aufmass Erdgeschoss', 'R', 'A4000815');
INSERT INTO DOKUMENTE (ID, NAME, BETREFF, BEZUGID, BEZUGNAME) VALUES ('I', 'AM4712', 'Aufmass Obergeschoss', 'R', 'A4000815');
INSERT INTO Aufmass VALUES ('AM4711', 'R', 'A4000815', 'S');
INSERT INTO Aufmass VALUES ('AM4712', 'R', 'A4000815', 'N');
CREATE TABLE [1994\A4000815.ADT] (POSNR Char(12), LINEID Integer, MENGE Double);
INSERT INTO [1994\A4000815.ADT] VALUES ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0),
  ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0), ('Kopf', 0, 0),
  ('01.0010', 1, 120), ('01.0020', 2, 240), ('01.0030', 3, 8), ('09.0010', 4, 16);
INSERT INTO AUFMPOS VALUES ('AM4711', 1, '01.0010', 'N', 0, 1, 'Mauerwerk KS 24 cm', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM4711', 2, '01.0020', 'N', 0, 2, 'Innenputz', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM4711', 3, '09.0010', 'S', 0, 4, 'Facharbeiterstunden', 90, '04.03.2024', 'h', '');
INSERT INTO AUFMPOS VALUES ('AM4712', 1, '01.0010', 'N', 0, 1, 'Mauerwerk KS 24 cm', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM4712', 2, '01.0030', 'd', 0, 3, 'Abzug Fenster', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM4712', 3, '09.0010', 'S', 0, 4, 'Facharbeiterstunden', 150, '05.03.2024', 'h', '');
INSERT INTO AUFMPOSX VALUES ('AM4711', 1, 1, 0, 1, 1, 'Wand Nord', '8,50*2,75', 23.375, '01.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM4711', 1, 2, 0, 1, 2, 'Wand Ost', '6,00*2,75', 16.5, '01.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM4711', 2, 3, 0, 1, 3, 'Wand Nord innen', '8,26*2,50', 20.65, '02.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM4712', 1, 1, 0, 2, 1, 'Wand Süd', '8,50*2,60', 22.1, '05.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM4712', 2, 2, 1, 2, 2, 'Fenster', '1,26*1,38', 1.7388, '05.03.2024', 'T', 'F');
)sql";

// The select names the #KAUFMASS columns explicitly, so the output's column order is fixed here.
const char kCallsSql[] = R"sql(
EXECUTE PROCEDURE GetAufmassData('A4000815');
SELECT AUFMID, NUMMER, KPOSNR, POSNR, BEZEICH, FLAECHE, AUFMASS, ZRESULT, ME, BASISMENGE, SORTID, NSORTID
  FROM #KAUFMASS;
)sql";

}  // namespace

// kDataSql decays to a pointer and is joined with the string KAufmassSql returns; the order puts
// data and list table ahead of the call.
std::string QuantityListDemoSql() { return kDataSql + schema::KAufmassSql() + kCallsSql; }

}  // namespace qb::server
