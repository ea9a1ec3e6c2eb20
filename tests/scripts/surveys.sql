-- Three surveys A (AM1), B (AM2), C (AM3) of document A5000001, only B of variant S; a delivery
-- note (L) that refers to the document too; the document's position table in 1995\, ten head
-- records and then the positions from record 11 on. Needs the application's tables.
CREATE TABLE [1995\A5000001.ADT] (POSNR Char(12), LINEID Integer, MENGE Double);
INSERT INTO [1995\A5000001.ADT] VALUES
  ('K1', 10, 99),
  ('K2', 20, 99),
  ('K3', 30, 99),
  ('K4', 40, 99),
  ('K5', 50, 99),
  ('K6', 60, 99),
  ('K7', 70, 99),
  ('K8', 80, 99),
  ('K9', 90, 99),
  ('K10', 100, 99);
INSERT INTO [1995\A5000001.ADT] VALUES ('01.01', 10, 12.5), ('01.02', 20, 4), ('02.01', 30, 7.25);
INSERT INTO config VALUES ('DEFAULTWERTE', 'SHOWLOHNASINDTIME', 't');
INSERT INTO Aufmass VALUES ('AM1', 'R1', 'A5000001', 'N');
INSERT INTO Aufmass VALUES ('AM2', 'R1', 'A5000001', 'S');
INSERT INTO Aufmass VALUES ('AM3', 'R1', 'A5000001', 'N');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM3', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('L', 'AM0', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM1', 'R1', 'A5000001');
INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) VALUES ('I', 'AM2', 'R1', 'A5000001');
INSERT INTO AUFMPOS VALUES ('AM1', 1, 'A.10', 'N', 0, 10, 'Wand', 0, NULL, 'm2', 'a');
INSERT INTO AUFMPOS VALUES ('AM1', 2, 'A.30', 'N', 0, 30, 'Boden', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 1, 'B.20', 'N', 0, 20, 'Decke', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 2, 'B.10', 'N', 0, 10, 'Wand B', 0, NULL, 'm2', '');
INSERT INTO AUFMPOS VALUES ('AM2', 3, 'B.3', 'd', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 4, 'B.4', 'f', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 5, 'B.5', 'l', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 6, 'B.6', 'm', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 7, 'B.7', 'o', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 8, 'B.8', 's', 0, 0, '', 0, NULL, '', '');
INSERT INTO AUFMPOS VALUES ('AM2', 9, 'B.90', 'S', 0, 0, 'Regie', 90, '04.03.2024', 'h', 'r');
INSERT INTO AUFMPOS VALUES ('AM3', 1, 'C.10', 'N', 0, 10, 'Wand C', 0, NULL, '', '');
INSERT INTO AUFMPOSX VALUES ('AM1', 1, 1, 0, 1, 2, 'Nord', '2*3', 6, '01.03.2024', 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM1', 5, 2, 0, 0, 0, 'Rest', '1', 1, NULL, 'T', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 1, 1, 0, 0, 0, 'Decke 1', '5', 5, '02.03.2024', 'F', 'T');
INSERT INTO AUFMPOSX VALUES ('AM2', 2, 2, 0, 0, 0, 'Wand 1', '3', 3, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 3, 3, 0, 0, 0, 'd', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 4, 4, 0, 0, 0, 'f', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 5, 5, 0, 0, 0, 'l', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 6, 6, 0, 0, 0, 'm', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 7, 7, 0, 0, 0, 'o', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM2', 8, 8, 0, 0, 0, 's', '1', 1, NULL, 'F', 'F');
INSERT INTO AUFMPOSX VALUES ('AM3', 1, 1, 0, 0, 0, 'Flur', '2', 2, NULL, 'F', 'F');
