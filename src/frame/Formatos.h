#pragma once

#include <QLocale>
#include <QString>

// The program-wide short date format; the main window sets it to "dd/mm/yyyy"
// when it is first shown and every later date formatting uses it.
QString formatoDataCurta();
void defineFormatoDataCurta(const QString &qtFormat);

// A value with a fixed number of decimals, rounded half away from zero on the
// value's shortest decimal form (0.005 gives 0,01; 0.1 + 0.2 gives 0,30), with
// the locale's decimal separator and, when asked, its thousands separator.
// A negative value that rounds to zero is written without sign.
QString formataValor(double value, int decimals, bool thousands, const QLocale &locale);
QString formataValor(double value, int decimals = 2, bool thousands = false);  // default locale
