-- Large municipality, on top of the demo (runs on both exercises): 2,000 revenue fichas
-- (10001-12000) and 5,000 education expense fichas (20001-25000) with appropriations.
-- The builder's size scales both counts ({FICHAS_RECEITA}, {FICHAS_DESPESA}).
-- Every new ficha copies the account, classification, link, SIOPE code and function 365
-- flags of a demo ficha (its template), so relations and classification stay complete.
-- Amounts come from a linear congruential generator seeded with the year: each
-- exercise has its own values, and a rebuild gives the same ones.

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE I INTEGER;
    DECLARE X BIGINT;
    DECLARE T INTEGER;
    DECLARE V NUMERIC(15,2);
BEGIN
    X = {ANO};

    -- Templates: budgetary revenue fichas of the demo whose codes the list accepts.
    I = 0;
    WHILE (I < {FICHAS_RECEITA}) DO
    BEGIN
        X = MOD(X * 1103515245 + 12345, 2147483648);
        T = CASE MOD(I, 10) WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 5 WHEN 4 THEN 6
                            WHEN 5 THEN 7 WHEN 6 THEN 9 WHEN 7 THEN 10 WHEN 8 THEN 12 ELSE 15 END;
        V = MOD(X, 100000000);
        V = V / 100;
        INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, VLPREV)
        SELECT 10001 + :I, CODRE, 1 + MOD(:X / 100000000, 3), 'N', VINGRUPO, VINCODIGO, CONTA_SIOPE, :V
          FROM RECDIS WHERE FICHA = :T;
        I = I + 1;
    END

    -- Templates: education fichas of the demo with one link and a valid code, covering
    -- own resources, FUNDEB, linked resources, salary-education and credit operations.
    I = 0;
    WHILE (I < {FICHAS_DESPESA}) DO
    BEGIN
        X = MOD(X * 1103515245 + 12345, 2147483648);
        T = CASE MOD(I, 20) WHEN 0 THEN 101 WHEN 1 THEN 102 WHEN 2 THEN 103 WHEN 3 THEN 104
                            WHEN 4 THEN 105 WHEN 5 THEN 107 WHEN 6 THEN 109 WHEN 7 THEN 120
                            WHEN 8 THEN 121 WHEN 9 THEN 122 WHEN 10 THEN 123 WHEN 11 THEN 124
                            WHEN 12 THEN 125 WHEN 13 THEN 130 WHEN 14 THEN 140 WHEN 15 THEN 141
                            WHEN 16 THEN 143 WHEN 17 THEN 144 WHEN 18 THEN 150 ELSE 160 END;
        INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, ELEMENTO,
                            TIPO, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA)
        SELECT 20001 + :I, IIF(MOD(:X / 1000, 2) = 0, 1, 3), FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO,
               CATEC, ELEMENTO, TIPO, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA
          FROM DESDIS WHERE FICHA = :T;
        -- 500,000.00 to 2,000,000.00: above the commitments that the movement puts on it
        V = 50000000 + MOD(X, 150000000);
        V = V / 100;
        INSERT INTO DESORC (FICHA, DOTAC) VALUES (20001 + :I, :V);
        I = I + 1;
    END
END^

SET TERM ; ^
