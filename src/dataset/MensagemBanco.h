#pragma once

#include <QString>

class QSqlError;
class QSqlQuery;

// What the database said, as the suite's boxes quote it: Firebird's own message,
// without the English that the driver adds after it ("Unable to execute query",
// "Could not prepare statement"). The driver's text only when the database said
// nothing.
QString mensagemDoBanco(const QSqlError &erro);

// The query's next row. A row the database could not give (the connection lost in the
// middle of the rows, a value it could not compute) is its error, thrown as a
// SiopeError with its message: a read that stops there must not pass for the end of
// the rows, or a sum, a list or a choice would silently come out short.
bool proximaLinha(QSqlQuery &query);
