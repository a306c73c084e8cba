#pragma once

#include <QString>

class QSqlError;

// What the database said, as the suite's boxes quote it: Firebird's own message,
// without the English that the driver adds after it ("Unable to execute query",
// "Could not prepare statement"). The driver's text only when the database said
// nothing.
QString mensagemDoBanco(const QSqlError &erro);
