#include "report/RelComum.h"

const char *const kRelProduto = "SIOPE Anual - Sistema de Contabilidade Pública 8.0";

QFont relFont(qreal pointSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

ReportBand relPageFooter()
{
    ReportBand band;
    band.height = 7;
    band.elements = {
        ReportElement::line({0, 1.5, kRelLargura, 0}),
        ReportElement::label("ppProduto", QString::fromUtf8(kRelProduto), {0, 2.5, 160, 4}, relFont(8)),
        ReportElement::pageNumber(QStringLiteral("Página %1 de %2"), {kRelLargura - 60, 2.5, 60, 4},
                                  relFont(8)),
    };
    return band;
}
