#include "dataset/MensagemBanco.h"

#include <QSqlError>

QString mensagemDoBanco(const QSqlError &erro)
{
    const QString banco = erro.databaseText().trimmed();
    return banco.isEmpty() ? erro.text().trimmed() : banco;
}
