/*
 * Text helpers for Firebird: dropping trailing blanks and comparing on that basis, pasting a value
 * as a literal in the character set it needs, and reading a list of such literals back into its
 * values. valoresDaListaSql() reverses literalSql(), including its hex form.
 */
#include "dataset/TextoSql.h"

#include "base/Windows1252.h"

#include <algorithm>

namespace {
bool soAscii(const QString &texto)
{
    return std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool cabeEmWindows1252(const QString &texto)
{
    return std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return Windows1252::toByte(c.unicode()) >= 0; });
}
} // namespace

QString semBrancosFinais(QString texto)
{
    qsizetype n = texto.size();
    // Only spaces count as blanks, so a tab or line break at the end stays: "ab  " becomes "ab",
    // and "   " becomes empty.
    while (n > 0 && texto.at(n - 1) == QLatin1Char(' '))
        --n;
    texto.truncate(n);
    return texto;
}

bool igualNoBanco(const QString &a, const QString &b)
{
    return semBrancosFinais(a) == semBrancosFinais(b);
}

QString literalSql(const QString &texto)
{
    // Quotes are doubled before the form is chosen. For d'água this gives 'd''água'; á has a
    // Windows-1252 byte, so the result is _WIN1252 'd''água'.
    const QString entreAspas = QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"))
                               + QLatin1Char('\'');
    if (soAscii(texto))
        return entreAspas;
    if (cabeEmWindows1252(texto))
        return QStringLiteral("_WIN1252 ") + entreAspas;
    return QStringLiteral("_UTF8 x'") + QString::fromLatin1(texto.toUtf8().toHex().toUpper()) + QLatin1Char('\'');
}

QStringList valoresDaListaSql(const QString &lista)
{
    QStringList valores;
    qsizetype i = 0;
    while (i < lista.size()) {
        const qsizetype aspas = lista.indexOf(QLatin1Char('\''), i);
        if (aspas < 0)
            break;
        // A literal of hexadecimal digits is preceded by x.
        const bool hexa = aspas > 0 && (lista[aspas - 1] == QLatin1Char('x') || lista[aspas - 1] == QLatin1Char('X'));
        QString valor;
        i = aspas + 1;
        while (i < lista.size()) {
            if (lista[i] != QLatin1Char('\'')) {
                valor += lista[i++];
            } else if (i + 1 < lista.size() && lista[i + 1] == QLatin1Char('\'')) {
                valor += QLatin1Char('\'');
                i += 2;
            } else {
                ++i;
                break;
            }
        }
        // The digits of a hex literal become bytes again and are read as UTF-8, so _UTF8 x'C3A1'
        // gives á.
        valores << (hexa ? QString::fromUtf8(QByteArray::fromHex(valor.toLatin1())) : valor);
    }
    return valores;
}
