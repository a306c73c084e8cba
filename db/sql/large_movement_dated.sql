-- The large municipality's movement as a suite's database stores it: the rows of
-- large_movement.sql (same amounts, dates and fichas), but every table in date order,
-- as they are entered day after day across all fichas. Commitments are numbered in
-- that order; liquidations and payments of one commitment lie far from it and from
-- each other. The builder runs the statements one by one, each committed, with the
-- statements of large_movement.sql, writing into the staging tables, in the middle.

CREATE TABLE ESTAGIO_DESPES (PKEMP INTEGER, FICHA INTEGER, TPEM CHAR(2), VADEM NUMERIC(15,2), DATAE DATE);
CREATE TABLE ESTAGIO_DESLIQ (PKEMP INTEGER, VALOR NUMERIC(15,2), DATAL DATE);
CREATE TABLE ESTAGIO_DESPAG (PKEMP INTEGER, VALOR NUMERIC(15,2), DTPAG DATE);

{MOVIMENTO_EM_ESTAGIO}

-- Commitments numbered by date; the trigger gives each its ficha's link and itself as origin.
INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE)
SELECT 1000000 + ROW_NUMBER() OVER (ORDER BY E.DATAE, E.PKEMP), E.FICHA, E.TPEM, E.VADEM, E.DATAE
  FROM ESTAGIO_DESPES E
 ORDER BY E.DATAE, E.PKEMP;

-- The two liquidations and the two payments of a commitment are 30 days apart, so date
-- and commitment order them completely.
INSERT INTO DESLIQ (PKEMP, VALOR, DATAL)
SELECT N.PKEMP, L.VALOR, L.DATAL
  FROM ESTAGIO_DESLIQ L
 INNER JOIN (SELECT E.PKEMP AS ESTAGIO, 1000000 + ROW_NUMBER() OVER (ORDER BY E.DATAE, E.PKEMP) AS PKEMP
               FROM ESTAGIO_DESPES E) N ON N.ESTAGIO = L.PKEMP
 ORDER BY L.DATAL, N.PKEMP;

INSERT INTO DESPAG (PKEMP, VALOR, DTPAG)
SELECT N.PKEMP, P.VALOR, P.DTPAG
  FROM ESTAGIO_DESPAG P
 INNER JOIN (SELECT E.PKEMP AS ESTAGIO, 1000000 + ROW_NUMBER() OVER (ORDER BY E.DATAE, E.PKEMP) AS PKEMP
               FROM ESTAGIO_DESPES E) N ON N.ESTAGIO = P.PKEMP
 ORDER BY P.DTPAG, N.PKEMP;

DROP TABLE ESTAGIO_DESPES;
DROP TABLE ESTAGIO_DESLIQ;
DROP TABLE ESTAGIO_DESPAG;
