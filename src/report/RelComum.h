#pragma once

#include "report/ReportDefinition.h"

#include <QColor>
#include <QFont>
#include <QString>

// What the reports of revenues and expenses that SIOPE will not import have in common.

// The reports were drawn for "Roman 20cpi", a narrow dot-matrix printer font that
// Linux does not have; DejaVu Sans Condensed (fonts-dejavu-core) is the narrow face
// that keeps the long descriptions within their columns.
QFont relFont(qreal pointSize, bool bold = false, bool italic = false);

// clMoneyGreen, the light green of the group boxes.
inline const QColor kRelVerde(192, 220, 192);

// Width of the printable area of A4 landscape with 6.35 mm margins.
constexpr qreal kRelLargura = 297.0 - 2 * 6.35;

// The suite's product line at the left of every page footer.
extern const char *const kRelProduto;

// Line, product line and "Página n de m" at the bottom of each page.
ReportBand relPageFooter();
