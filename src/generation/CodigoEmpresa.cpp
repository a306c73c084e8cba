#include "generation/CodigoEmpresa.h"

#include "base/Errors.h"

#include <QRegularExpression>

namespace {
const char *const kEmpresaInvalida =
    "O código da Entidade Contábil deve ser um número inteiro (ou fique em branco para todas as entidades): \"%1\"";
}

std::optional<qint64> codigoEmpresa(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(t).hasMatch())
        throw SiopeError(QString::fromUtf8(kEmpresaInvalida).arg(texto));
    return t.toLongLong();
}
