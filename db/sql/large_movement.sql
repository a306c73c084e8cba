-- Large municipality, reported exercise only: postings of the 2,000 bulk revenue fichas
-- (six each), and 200,000 commitments on the 5,000 bulk expense fichas, each with two
-- liquidations and two payments (400,000 of each). About 2% of the commitments are of
-- type RD; every tenth second payment is partial. All dates fall inside the exercise.
-- The builder's size scales the counts ({FICHAS_RECEITA}, {FICHAS_DESPESA}, {EMPENHOS}).

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE I INTEGER;
    DECLARE K INTEGER;
    DECLARE X BIGINT;
    DECLARE V NUMERIC(15,2);
BEGIN
    X = {ANO} + 7;
    I = 0;
    WHILE (I < {FICHAS_RECEITA}) DO
    BEGIN
        K = 1;
        WHILE (K <= 6) DO
        BEGIN
            X = MOD(X * 1103515245 + 12345, 2147483648);
            V = MOD(X, 20000000);
            V = V / 100;
            INSERT INTO RECEIT (FICHA, VAREC, DTLAN)
            VALUES (10001 + :I, :V, CAST('{ANO}-' || (2 * :K) || '-28' AS DATE));
            K = K + 1;
        END
        I = I + 1;
    END
END^

EXECUTE BLOCK AS
    DECLARE I INTEGER;
    DECLARE X BIGINT;
    DECLARE P INTEGER;
    DECLARE F INTEGER;
    DECLARE R INTEGER;
    DECLARE TP CHAR(2);
    DECLARE D DATE;
    DECLARE D1 DATE;
    DECLARE D2 DATE;
    DECLARE V NUMERIC(15,2);
    DECLARE L1 NUMERIC(15,2);
    DECLARE L2 NUMERIC(15,2);
BEGIN
    X = {ANO} + 11;
    I = 0;
    WHILE (I < {EMPENHOS}) DO
    BEGIN
        P = 1000001 + I;
        X = MOD(X * 1103515245 + 12345, 2147483648);
        F = 20001 + MOD(X, {FICHAS_DESPESA});
        X = MOD(X * 1103515245 + 12345, 2147483648);
        R = MOD(X, 100);
        TP = CASE WHEN R < 2 THEN 'RD' WHEN R < 60 THEN 'OR' WHEN R < 85 THEN 'GL' ELSE 'ES' END;
        X = MOD(X * 1103515245 + 12345, 2147483648);
        D = CAST('{ANO}-01-01' AS DATE) + MOD(X, 300);
        X = MOD(X * 1103515245 + 12345, 2147483648);
        V = 1000 + MOD(X, 2000000);
        V = V / 100;
        INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE) VALUES (:P, :F, :TP, :V, :D);

        L1 = V / 2;
        L2 = V - L1;
        X = MOD(X * 1103515245 + 12345, 2147483648);
        D1 = D + MOD(X, 30);
        D2 = D1 + 30;
        INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (:P, :L1, :D1);
        INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (:P, :L2, :D2);
        INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (:P, :L1, :D1 + 3);
        INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (:P, IIF(MOD(:X, 10) = 0, :L2 / 2, :L2), :D2 + 3);
        I = I + 1;
    END
END^

SET TERM ; ^
