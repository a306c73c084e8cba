#include "report/ReportDefinition.h"

#include <QMarginsF>
#include <QPageSize>

ReportElement ReportElement::label(const QString &name, const QString &text, const QRectF &rect,
                                   const QFont &font, Qt::Alignment alignment)
{
    ReportElement e;
    e.kind = ReportElementKind::Label;
    e.name = name;
    e.text = text;
    e.rect = rect;
    e.font = font;
    e.alignment = alignment | Qt::AlignVCenter;
    return e;
}

ReportElement ReportElement::fieldText(const QString &field, const QRectF &rect, const QFont &font,
                                       Qt::Alignment alignment)
{
    ReportElement e;
    e.kind = ReportElementKind::Field;
    e.name = field;
    e.field = field;
    e.rect = rect;
    e.font = font;
    e.alignment = alignment | Qt::AlignVCenter;
    return e;
}

ReportElement ReportElement::fieldValue(const QString &field, const QRectF &rect, const QFont &font)
{
    ReportElement e = fieldText(field, rect, font, Qt::AlignRight);
    e.decimals = 2;
    e.thousands = true;
    return e;
}

ReportElement ReportElement::sumValue(const QString &field, const QRectF &rect, const QFont &font)
{
    ReportElement e = fieldValue(field, rect, font);
    e.kind = ReportElementKind::Sum;
    e.name = "SUM_" + field;
    return e;
}

ReportElement ReportElement::pageNumber(const QString &format, const QRectF &rect, const QFont &font,
                                        Qt::Alignment alignment)
{
    ReportElement e = label({}, format, rect, font, alignment);
    e.kind = ReportElementKind::PageNumber;
    return e;
}

ReportElement ReportElement::line(const QRectF &rect, qreal width)
{
    ReportElement e;
    e.kind = ReportElementKind::Line;
    e.rect = rect;
    e.lineWidth = width;
    return e;
}

ReportElement ReportElement::box(const QRectF &rect, const QColor &color)
{
    ReportElement e;
    e.kind = ReportElementKind::Box;
    e.rect = rect;
    e.color = color;
    return e;
}

QPageLayout ReportDefinition::a4Landscape()
{
    const qreal m = 6.35;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(m, m, m, m),
                       QPageLayout::Millimeter);
}

ReportElement *ReportDefinition::element(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    auto find = [&name](ReportBand &band) -> ReportElement * {
        for (ReportElement &e : band.elements)
            if (e.name == name)
                return &e;
        return nullptr;
    };
    if (ReportElement *e = find(pageHeader))
        return e;
    for (ReportGroup &g : groups) {
        if (ReportElement *e = find(g.header))
            return e;
        if (ReportElement *e = find(g.footer))
            return e;
    }
    if (ReportElement *e = find(detail))
        return e;
    return find(pageFooter);
}

const ReportElement *ReportDefinition::element(const QString &name) const
{
    return const_cast<ReportDefinition *>(this)->element(name);
}

bool ReportDefinition::setText(const QString &name, const QString &text)
{
    ReportElement *e = element(name);
    if (!e)
        return false;
    e->text = text;
    return true;
}
