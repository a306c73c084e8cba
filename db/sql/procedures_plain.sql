-- The selectable procedures and the payments view written plainly, ficha by ficha, the
-- way an accounting suite would have them: each returns only the columns the SIOPE
-- generator reads. The minimal database uses them; CREATE OR ALTER also lets them
-- replace the one-pass procedures of schema.sql, whose tables they read as well.

SET TERM ^ ;

-- Revenue per ficha for a period: the level-7 account (first 13 characters of CODRE)
-- and its name (the ficha's own account name when level 7 has no row), the initial
-- and updated forecast, and the ordinary postings of the period (postings of a
-- deduction carry FICHADEDUZ).
CREATE OR ALTER PROCEDURE RECEITA_NIVEL (DATAINI DATE, DATAFIM DATE)
RETURNS (
    FICHA          INTEGER,
    N7             VARCHAR(13),
    NOME7          VARCHAR(80),
    ORCADA_INICIAL NUMERIC(15,2),
    ORCADA_ATUAL   NUMERIC(15,2),
    MES            NUMERIC(15,2))
AS
DECLARE CODRE VARCHAR(25);
BEGIN
    FOR SELECT R.FICHA, R.CODRE, R.VLPREV
          FROM RECDIS R
         ORDER BY R.FICHA
          INTO :FICHA, :CODRE, :ORCADA_INICIAL
    DO
    BEGIN
        N7 = SUBSTRING(CODRE FROM 1 FOR 13);
        NOME7 = NULL;
        SELECT FIRST 1 T.NOMRE FROM RECTAB T WHERE T.CODRE = :N7 INTO :NOME7;
        IF (NOME7 IS NULL) THEN
            SELECT FIRST 1 T.NOMRE FROM RECTAB T WHERE T.CODRE = :CODRE INTO :NOME7;

        SELECT :ORCADA_INICIAL + COALESCE(SUM(A.VALOR), 0) FROM RECALD A
         WHERE A.FICHA = :FICHA AND A.DTLAN BETWEEN :DATAINI AND :DATAFIM
          INTO :ORCADA_ATUAL;

        SELECT COALESCE(SUM(L.VAREC), 0) FROM RECEIT L
         WHERE L.FICHA = :FICHA AND L.FICHADEDUZ IS NULL
           AND L.DTLAN BETWEEN :DATAINI AND :DATAFIM
          INTO :MES;
        SUSPEND;
    END
END^

-- The expense fichas budgeted: those with at least one appropriation.
CREATE OR ALTER PROCEDURE DESPESA_NIVEL (DATAINI DATE, DATAFIM DATE)
RETURNS (
    FICHA INTEGER,
    CATEC VARCHAR(12))
AS
DECLARE DOTACOES INTEGER;
BEGIN
    FOR SELECT D.FICHA, D.CATEC
          FROM DESDIS D
         ORDER BY D.FICHA
          INTO :FICHA, :CATEC
    DO
    BEGIN
        SELECT COUNT(*) FROM DESORC O WHERE O.FICHA = :FICHA INTO :DOTACOES;
        IF (DOTACOES > 0) THEN
            SUSPEND;
    END
END^

-- Liquidations dated in the period, one row each, with the commitment's ficha and
-- type; DATAE is the liquidation date.
CREATE OR ALTER PROCEDURE LIQUIDADA (DATAINI DATE, DATAFIM DATE)
RETURNS (
    PKEMP INTEGER,
    FICHA INTEGER,
    VADEM NUMERIC(15,2),
    DATAE DATE,
    TPEM  CHAR(2))
AS
BEGIN
    FOR SELECT L.PKEMP, E.FICHA, L.VALOR, L.DATAL, E.TPEM
          FROM DESLIQ L
          INNER JOIN DESPES E ON E.PKEMP = L.PKEMP
         WHERE L.DATAL BETWEEN :DATAINI AND :DATAFIM
          INTO :PKEMP, :FICHA, :VADEM, :DATAE, :TPEM
    DO
        SUSPEND;
END^

SET TERM ; ^

-- Payments with the commitment's ficha.
CREATE OR ALTER VIEW VIEWVAPAG (PKEMP, FICHA, VAPAG, DTPAG) AS
SELECT P.PKEMP, E.FICHA, P.VALOR, P.DTPAG
  FROM DESPAG P
 INNER JOIN DESPES E ON E.PKEMP = P.PKEMP;
