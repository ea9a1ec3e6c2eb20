CREATE PROCEDURE [Echo it] ([in put] Memo, n Integer, d Date, b Blob, x Numeric(10,2) OUTPUT) FUNCTION Echo IN LIBRARY [Echo];
EXECUTE PROCEDURE [Echo it]('it''s; a text', -12, '24.12.2024', X'00ff41');
