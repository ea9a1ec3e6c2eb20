/*
 * Generates a book of open items in SQL and runs it, the report table and two GetOpData calls as
 * one script, echoing results. Recursive CTEs count i from 1 to 300, and doc subtracts one for a
 * multiple of 4 and one for a multiple of 30: i = 4 gives doc 3 and BELEGNR 24003, and since 3 % 3
 * = 0 it becomes type 1. Amounts scale with 1 + i % 17 and split between OFFEN and BEZAHLT by i %
 * 3: i = 1 books BRUTTO 238 with 119 open and 119 paid, while every third item has OFFEN 0 and
 * ERLEDIGT 'T'. Each item of type 0 or 1 that is no retention gets three OPBUCH rows with ids
 * rowid * 3 + l, the third of type '2'.
 */
#include "server/demo_open_items.h"

#include "schema/client_tables.h"
#include "server/script_runner.h"

namespace qb::server {

namespace {

// 300 open items of a construction firm: invoices (type 0, the customer in SOLL) and incoming
// invoices (type 1, the supplier in HABEN) with three bookings each, every fourth item a
// supplement to the document before it (merged into its rows), every 25th a credit, every 30th a
// security retention on the document before it, a few old credits of type 1 and items of type 3
// without group. Nine documents in ten have an invoice; one in twenty is not printed yet.
constexpr char kBookSql[] = R"sql(
INSERT INTO config VALUES ('DEFAULTWERTE', 'TAGEBISMAHNUNG', '14');
INSERT INTO OP (BUCHID, LFDNR, OPTYP, BUCHTEXT, BELEGNR, PROJEKT, SOLL, HABEN, BRUTTO, NETTO, STEUER, OFFEN,
  BEZAHLT, MINDERUNG, SKONTOI1, SKONTOI2, GEAENDERT, FAELLIG, BELEDDAT, ERFASSD, NMAHNUNG, MAHNST, USER, ERLEDIGT,
  ISNETTO, RABUCHEXP)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300),
d(i, doc, typ) AS (SELECT i, i - (CASE WHEN i % 4 = 0 THEN 1 ELSE 0 END) - (CASE WHEN i % 30 = 0 THEN 1 ELSE 0 END),
  CASE WHEN i % 25 = 0 THEN '6' WHEN i % 30 = 0 THEN '0' WHEN i % 47 = 0 THEN '1' WHEN i % 53 = 0 THEN '3'
       WHEN (i - (CASE WHEN i % 4 = 0 THEN 1 ELSE 0 END)) % 3 = 0 THEN '1' ELSE '0' END FROM k)
SELECT printf('%06d', 100000 + i), '' || (i % 12 + 1), typ,
  CASE WHEN i % 30 = 0 THEN 'Sicherheitseinbehalt 5 %' WHEN i % 47 = 0 THEN 'Altguthaben  Übertrag'
       WHEN typ = '6' THEN 'Gutschrift  Skonto' WHEN i % 4 = 0 THEN 'Nachtrag zu Rechnung ' || doc
       WHEN typ = '1' THEN 'Eingangsrechnung  Lieferant' ELSE 'Rechnung  ' || doc END,
  printf('%d', 24000 + doc), 'Bau ' || (doc % 9 + 1),
  CASE WHEN typ = '0' THEN printf('%05d', 10000 + (doc % 40) * 50) WHEN typ = '3' THEN 'X1' ELSE '4400' END,
  CASE WHEN typ = '0' THEN '8400' WHEN typ = '3' THEN 'Y1' ELSE printf('%05d', 70000 + (doc % 15) * 10) END,
  round(119 * (1 + i % 17), 2), round(100 * (1 + i % 17), 2), round(19 * (1 + i % 17), 2),
  round(119 * (1 + i % 17) * (i % 3) / 2, 2), CASE WHEN typ = '6' THEN 50 + i ELSE round(119 * (1 + i % 17) * (2 - i % 3) / 2, 2) END,
  0, CASE WHEN i % 5 = 0 THEN 2.5 ELSE 0 END, 0, 45300 + i,
  date('2024-01-10', '+' || (i * 2) || ' days'), date('2023-12-20', '+' || (i * 2) || ' days'),
  date('2023-12-21', '+' || (i * 2) || ' days'),
  CASE WHEN i % 7 = 0 THEN date('2024-03-01', '+' || i || ' days') ELSE NULL END, CASE WHEN i % 7 = 0 THEN 1 + i % 3 ELSE 0 END,
  1 + i % 4, CASE WHEN i % 3 = 0 THEN 'T' ELSE 'F' END, 'T', 0
FROM d;
INSERT INTO DOKUMENTE (ID, NAME, PROJNAME, NUMMER, BETREFF, GEDRUCKT, DATUM, STATUS)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300)
SELECT '3', printf('%d', 24000 + i), 'Bauvorhaben ' || (i % 9 + 1), 'RE-2024-' || printf('%04d', i),
  CASE i % 4 WHEN 0 THEN 'Rohbau' WHEN 1 THEN 'Maler''arbeiten' WHEN 2 THEN 'Fliesen Bad' ELSE 'Dachdeckung' END,
  CASE WHEN i % 20 = 11 THEN 0 ELSE 1 END, date('2024-01-05', '+' || (i * 2) || ' days'), i % 3
FROM k WHERE i % 10 <> 9;
INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, UPTYP, SOLL, HABEN, BELEGNR, BUCHTEXT, USTSCHL, BETRAG, DATEVEXP,
  BUCHDATE, WERTDATE)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300), j(l) AS (VALUES (1), (2), (3))
SELECT OP.rowid * 3 + l, OP.BUCHID, l, CASE WHEN l = 3 THEN '2' ELSE OP.OPTYP END, CASE WHEN l = 2 THEN 'X' ELSE '' END,
  CASE WHEN l = 2 AND OP.OPTYP = '0' THEN '1200' ELSE OP.SOLL END, OP.HABEN, OP.BELEGNR,
  CASE l WHEN 1 THEN 'Forderung' WHEN 2 THEN 'Zahlung' ELSE 'Skonto' END, '19',
  CASE l WHEN 1 THEN OP.BRUTTO WHEN 2 THEN OP.BEZAHLT ELSE 2.5 END, 0,
  date(OP.FAELLIG, '-' || (10 * (3 - l)) || ' days'), date(OP.FAELLIG, '-' || (10 * (3 - l)) || ' days')
FROM OP, j WHERE OP.OPTYP IN ('0', '1') AND NOT OP.BUCHTEXT LIKE 'Sicherheit%';
)sql";

// The first call passes nine empty texts, and its report is summed per OPTYP. The second passes
// '01' and ranges. Type 0 items write SOLL as 10000 + (doc % 40) * 50, from 10000 to 11950, so
// half of those forty values lie within 10000 to 10999.
constexpr char kCallsSql[] = R"sql(
EXECUTE PROCEDURE GetOpData('', '', '', '', '', '', '', '', '');
SELECT OPTYP, count(*) AS Zeilen, round(sum(BRUTTO), 2) AS Brutto, round(sum(OFFEN), 2) AS Offen,
  round(sum(SEBBRUTTO), 2) AS Einbehalt, round(sum(GUTHABEN), 2) AS Guthaben
  FROM #OP2REP GROUP BY OPTYP ORDER BY OPTYP;
EXECUTE PROCEDURE GetOpData('01', '10000', '10999', '', '', '01.03.2024', '30.06.2024', '', '');
SELECT OPID, OPTYP, NUMMER, OPBELEGNR, FAELLIG, MAHNSTUFE, BRUTTO, OFFEN, BETRAG, KONTO, SEBBRUTTO, GUTHABEN,
  DOKNUMMER, DOKBETREFF FROM #OP2REP ORDER BY OPBELEGNR, NUMMER, rowid;
)sql";

}  // namespace

int RunOpenItemsDemo(Session& session, OutputFormat format, std::ostream& out, std::ostream& err) {
  out << "\nOpen items: the book, the report table, the report of all items, then items and bookings of\n"
         "types 0 and 1 of customers 10000 to 10999 due from 01.03.2024 to 30.06.2024:\n";
  // The book comes first and the report table follows, so both exist before the first call reads
  // or fills them.
  return RunScript(session, std::string(kBookSql) + schema::kOp2RepSql + kCallsSql, format, out, err, Echo::kResults);
}

}  // namespace qb::server
