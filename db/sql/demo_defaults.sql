-- Demo municipality, both exercises, after the rows are in: what the suite's entry
-- screens fill in when an appropriation or a commitment leaves it out. The demo
-- scripts insert appropriations with their ficha and amount only, and commitments
-- without origin or link unless the ficha's own does not apply. The full schema's
-- triggers have done this already (nothing is left to change there); the minimal
-- schema has no triggers.

-- An appropriation takes its ficha's classification, and its ficha's link when it
-- gives neither part of one.
UPDATE DESORC O SET
    CATEC = COALESCE(O.CATEC, (SELECT D.CATEC FROM DESDIS D WHERE D.FICHA = O.FICHA)),
    TIPO = COALESCE(O.TIPO, (SELECT D.TIPO FROM DESDIS D WHERE D.FICHA = O.FICHA)),
    FUNCAO = COALESCE(O.FUNCAO, (SELECT D.FUNCAO FROM DESDIS D WHERE D.FICHA = O.FICHA)),
    SUBFUNCAO = COALESCE(O.SUBFUNCAO, (SELECT D.SUBFUNCAO FROM DESDIS D WHERE D.FICHA = O.FICHA)),
    EMPRESA = COALESCE(O.EMPRESA, (SELECT D.EMPRESA FROM DESDIS D WHERE D.FICHA = O.FICHA))
 WHERE O.CATEC IS NULL OR O.TIPO IS NULL OR O.FUNCAO IS NULL OR O.SUBFUNCAO IS NULL OR O.EMPRESA IS NULL;

UPDATE DESORC O SET
    VINGRUPO = (SELECT D.VINGRUPO FROM DESDIS D WHERE D.FICHA = O.FICHA),
    VINCODIGO = (SELECT D.VINCODIGO FROM DESDIS D WHERE D.FICHA = O.FICHA)
 WHERE O.VINGRUPO IS NULL AND O.VINCODIGO IS NULL;

-- A commitment is its own origin unless it reinforces another, and takes its ficha's
-- link when it gives neither part of one.
UPDATE DESPES SET PKEMPA = PKEMP WHERE PKEMPA IS NULL;

UPDATE DESPES E SET
    VINGRUPO = (SELECT D.VINGRUPO FROM DESDIS D WHERE D.FICHA = E.FICHA),
    VINCODIGO = (SELECT D.VINCODIGO FROM DESDIS D WHERE D.FICHA = E.FICHA)
 WHERE E.VINGRUPO IS NULL AND E.VINCODIGO IS NULL;
