#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

// A banded report described in millimetres: the printing code places each band
// below the previous one and each element inside its band.

enum class ReportElementKind {
    Label,       // fixed text (text)
    Field,       // the current row's value of field; a text too long for rect is cut with an ellipsis
    Sum,         // sum of field over the rows of the enclosing group (or of the report outside groups)
    PageNumber,  // text with %1 = page number and %2 = page count
    Line,        // a line along the top edge of rect (the left edge when rect is taller than wide)
    Box,         // rect filled with color, no border
};

struct ReportElement
{
    ReportElementKind kind = ReportElementKind::Label;
    QString name;   // lets a caller find the element, e.g. to set a caption
    QRectF rect;    // millimetres from the band's top-left corner
    QString text;
    QString field;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    // A numeric value is written with this many decimals; -1 writes the value as text.
    int decimals = -1;
    bool thousands = true;
    qreal lineWidth = 0.25;  // millimetres

    static ReportElement label(const QString &name, const QString &text, const QRectF &rect,
                               const QFont &font, Qt::Alignment alignment = Qt::AlignLeft);
    static ReportElement fieldText(const QString &field, const QRectF &rect, const QFont &font,
                                   Qt::Alignment alignment = Qt::AlignLeft);
    // "#,0.00;-#,0.00": two decimals, thousands separator, minus sign, right-aligned.
    static ReportElement fieldValue(const QString &field, const QRectF &rect, const QFont &font);
    static ReportElement sumValue(const QString &field, const QRectF &rect, const QFont &font);
    static ReportElement pageNumber(const QString &format, const QRectF &rect, const QFont &font,
                                    Qt::Alignment alignment = Qt::AlignRight);
    static ReportElement line(const QRectF &rect, qreal width = 0.25);
    static ReportElement box(const QRectF &rect, const QColor &color);
};

struct ReportBand
{
    qreal height = 0;  // millimetres; a band of height 0 prints nothing
    QList<ReportElement> elements;
};

// A group breaks whenever its field changes from one row to the next (or any outer
// group breaks), so groups follow the order of the rows, not a sort.
struct ReportGroup
{
    QString field;
    // A group that does not fit in what is left of the page starts on the next page;
    // one taller than a page starts there and flows on, its header never left alone.
    bool keepTogether = true;
    ReportBand header;
    ReportBand footer;
};

struct ReportDefinition
{
    QString title;  // document name of the PDF and of the print job
    QPageLayout pageLayout;
    ReportBand pageHeader;
    QList<ReportGroup> groups;  // outermost first
    ReportBand detail;
    ReportBand pageFooter;      // printed at the bottom of the page's printable area

    // A4 landscape with 6.35 mm on every side.
    static QPageLayout a4Landscape();

    ReportElement *element(const QString &name);
    const ReportElement *element(const QString &name) const;
    // Sets the text of the named element; false when there is none.
    bool setText(const QString &name, const QString &text);
};
