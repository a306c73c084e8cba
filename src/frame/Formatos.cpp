#include "frame/Formatos.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {
QString g_formato;
}

QString formatoDataCurta()
{
    // Until the program sets its own, the system's format is in force.
    return g_formato.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : g_formato;
}

void defineFormatoDataCurta(const QString &qtFormat)
{
    g_formato = qtFormat;
}

QString formataValor(double value, int decimals, bool thousands, const QLocale &locale)
{
    // The shortest decimal form that reads back as the same double: rounding on
    // it treats 0.1 + 0.2 as 0.3 and 0.005 as exactly half a cent.
    QString digits = QString::number(std::abs(value), 'f', QLocale::FloatingPointShortest);
    const bool negative = value < 0;
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString fracPart = digits.section(QLatin1Char('.'), 1, 1);
    bool roundUp = fracPart.size() > decimals && fracPart.at(decimals) >= QLatin1Char('5');
    fracPart = fracPart.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    QString all = intPart + fracPart;
    if (roundUp) {
        int i = all.size() - 1;
        while (i >= 0) {
            if (all.at(i) == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
                --i;
            } else {
                all[i] = QChar(all.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
    }
    intPart = all.left(all.size() - decimals);
    fracPart = all.right(decimals);
    if (thousands && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        for (int pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, sep);
    }
    QString text = intPart;
    if (decimals > 0)
        text += locale.decimalPoint() + fracPart;
    const bool zero = !all.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (negative && !zero)
        text.prepend(locale.negativeSign());
    return text;
}

QString formataValor(double value, int decimals, bool thousands)
{
    return formataValor(value, decimals, thousands, QLocale());
}
