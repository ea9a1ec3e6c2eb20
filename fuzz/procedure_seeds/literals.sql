/* c; */ EXECUTE PROCEDURE p(NULL, 1.5e3, -.5, 'x', X'');
-- ; 
execute procedure "q" ( );
CREATE PROCEDURE r () FUNCTION f IN LIBRARY l
