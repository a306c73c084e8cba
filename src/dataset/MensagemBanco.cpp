#include "dataset/MensagemBanco.h"

#include "base/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

QString mensagemDoBanco(const QSqlError &erro)
{
    const QString banco = erro.databaseText().trimmed();
    return banco.isEmpty() ? erro.text().trimmed() : banco;
}

bool proximaLinha(QSqlQuery &query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw SiopeError(mensagemDoBanco(query.lastError()));
    return false;
}
