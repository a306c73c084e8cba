-- Index selectivity is computed when an index is created, that is on empty tables.
-- Recomputing it after the rows are in lets the optimizer reach a ficha's commitments,
-- liquidations and payments through their foreign keys, as on a restored database.

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE N VARCHAR(63);
BEGIN
    FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
         WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
          INTO :N
    DO
        EXECUTE STATEMENT 'SET STATISTICS INDEX ' || N;
END^

SET TERM ; ^
