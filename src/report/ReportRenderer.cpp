#include "report/ReportRenderer.h"

#include "base/Dialogs.h"
#include "frame/Formatos.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrinter>
#include <QSet>

namespace {

// Band heights are sums of decimals; a band that ends exactly at the bottom still fits.
constexpr qreal kSlack = 1e-6;

QString groupKey(const QVariant &value)
{
    // A null value and an empty text belong to the same group.
    return value.toString();
}

} // namespace

ReportRenderer::ReportRenderer(const ReportDefinition &definition, const ReportDataSource &source)
    : m_def(definition), m_source(source)
{
}

void ReportRenderer::buildFlow()
{
    const int levels = int(m_def.groups.size());
    const int rows = m_source.rowCount();
    m_flow.clear();
    m_footerOf.clear();
    m_instance.assign(levels, std::vector<int>(rows, 0));

    std::vector<int> openHeader(levels, -1);
    auto closeFrom = [&](int level, int lastRow) {
        for (int l = levels - 1; l >= level; --l) {
            m_footerOf[openHeader[l]] = int(m_flow.size());
            m_flow.push_back({Flow::Footer, l, lastRow, &m_def.groups[l].footer});
            m_footerOf.push_back(-1);
        }
    };

    for (int r = 0; r < rows; ++r) {
        // The outermost level whose field changes; every level inside it breaks too.
        int breakLevel = levels;
        for (int l = 0; l < levels; ++l) {
            const QString &field = m_def.groups[l].field;
            if (r == 0 || groupKey(m_source.value(r, field)) != groupKey(m_source.value(r - 1, field))) {
                breakLevel = l;
                break;
            }
        }
        if (r > 0 && breakLevel < levels)
            closeFrom(breakLevel, r - 1);
        for (int l = 0; l < levels; ++l) {
            const int previous = r > 0 ? m_instance[l][r - 1] : -1;
            m_instance[l][r] = l >= breakLevel ? previous + 1 : previous;
        }
        for (int l = breakLevel; l < levels; ++l) {
            openHeader[l] = int(m_flow.size());
            m_flow.push_back({Flow::Header, l, r, &m_def.groups[l].header});
            m_footerOf.push_back(-1);
        }
        m_flow.push_back({Flow::Detail, -1, r, &m_def.detail});
        m_footerOf.push_back(-1);
    }
    if (rows > 0)
        closeFrom(0, rows - 1);
}

void ReportRenderer::computeSums()
{
    QSet<QString> fields;
    auto collect = [&fields](const ReportBand &band) {
        for (const ReportElement &e : band.elements)
            if (e.kind == ReportElementKind::Sum)
                fields.insert(e.field);
    };
    collect(m_def.pageHeader);
    collect(m_def.detail);
    collect(m_def.pageFooter);
    for (const ReportGroup &g : m_def.groups) {
        collect(g.header);
        collect(g.footer);
    }

    const int levels = int(m_def.groups.size());
    const int rows = m_source.rowCount();
    m_sums.assign(levels, {});
    for (int l = 0; l < levels; ++l)
        m_sums[l].resize(rows > 0 ? m_instance[l][rows - 1] + 1 : 0);
    m_totals.clear();
    for (int r = 0; r < rows; ++r) {
        for (const QString &field : std::as_const(fields)) {
            const double v = m_source.value(r, field).toDouble();
            m_totals[field] += v;
            for (int l = 0; l < levels; ++l)
                m_sums[l][m_instance[l][r]][field] += v;
        }
    }
}

qreal ReportRenderer::height(int from, int to) const
{
    qreal h = 0;
    for (int i = from; i <= to; ++i)
        h += m_flow[i].band->height;
    return h;
}

int ReportRenderer::paginate(const QSizeF &printableMm)
{
    buildFlow();
    computeSums();
    m_pageHeight = printableMm.height();

    const qreal top = m_def.pageHeader.height;
    const qreal bottom = m_pageHeight - m_def.pageFooter.height;
    const qreal body = bottom - top;

    m_pages.assign(1, {});
    qreal y = top;
    auto newPage = [&] {
        m_pages.emplace_back();
        y = top;
    };

    for (int i = 0; i < int(m_flow.size()); ++i) {
        const Flow &f = m_flow[i];
        const bool pageStarted = y > top + kSlack;
        if (f.kind == Flow::Header && m_def.groups[f.level].keepTogether && pageStarted) {
            const qreal left = bottom - y;
            if (height(i, m_footerOf[i]) > left + kSlack) {
                int firstDetail = i;
                while (m_flow[firstDetail].kind != Flow::Detail)
                    ++firstDetail;
                // A group taller than a page flows on, but never leaves its header behind.
                if (height(i, m_footerOf[i]) <= body + kSlack || height(i, firstDetail) > left + kSlack)
                    newPage();
            }
        }
        const qreal h = f.band->height;
        if (h > 0 && y + h > bottom + kSlack && y > top + kSlack)
            newPage();
        m_pages.back().push_back({i, y});
        y += h;
    }
    return pageCount();
}

int ReportRenderer::pageOfRow(int row) const
{
    for (int p = 0; p < int(m_pages.size()); ++p)
        for (const Placed &placed : m_pages[p]) {
            const Flow &f = m_flow[placed.flow];
            if (f.kind == Flow::Detail && f.row == row)
                return p + 1;
        }
    return 0;
}

QString ReportRenderer::format(const QVariant &value, const ReportElement &element) const
{
    if (element.decimals >= 0)
        return formataValor(value.toDouble(), element.decimals, element.thousands, QLocale());
    return value.toString();
}

QString ReportRenderer::text(const ReportElement &element, const Context &context) const
{
    switch (element.kind) {
    case ReportElementKind::Label:
        return element.text;
    case ReportElementKind::PageNumber:
        return element.text.arg(QString::number(context.page), QString::number(pageCount()));
    case ReportElementKind::Field:
        return format(m_source.value(context.row, element.field), element);
    case ReportElementKind::Sum:
        if (context.level < 0)
            return format(m_totals.value(element.field), element);
        if (context.row < 0)
            return format(0.0, element);
        return format(m_sums[context.level][m_instance[context.level][context.row]].value(element.field),
                      element);
    case ReportElementKind::Line:
    case ReportElementKind::Box:
        break;
    }
    return {};
}

void ReportRenderer::paintBand(QPainter &painter, const ReportBand &band, qreal top,
                               const Context &context) const
{
    if (band.height <= 0)
        return;
    for (const ReportElement &e : band.elements) {
        const QRectF mm = e.rect.translated(0, top);
        const QRectF px(mm.x() * m_mmX, mm.y() * m_mmY, mm.width() * m_mmX, mm.height() * m_mmY);
        switch (e.kind) {
        case ReportElementKind::Box:
            painter.fillRect(px, e.color);
            break;
        case ReportElementKind::Line: {
            QPen pen(e.color);
            pen.setWidthF(e.lineWidth * m_mmY);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            if (px.width() >= px.height())
                painter.drawLine(px.topLeft(), px.topRight());
            else
                painter.drawLine(px.topLeft(), px.bottomLeft());
            break;
        }
        default: {
            painter.setFont(e.font);
            painter.setPen(e.color);
            QString s = text(e, context);
            int flags = int(e.alignment) | Qt::TextSingleLine | Qt::TextDontClip;
            // A long text of the data ends in an ellipsis at its column's edge; numbers
            // and captions always print whole.
            if (e.kind == ReportElementKind::Field && e.decimals < 0)
                s = QFontMetricsF(e.font, painter.device()).elidedText(s, Qt::ElideRight, px.width());
            painter.drawText(px, flags, s);
            break;
        }
        }
    }
}

int ReportRenderer::render(QPagedPaintDevice *device)
{
    QPainter painter;
    if (!device || !painter.begin(device))
        return 0;
    paginate(device->pageLayout().paintRect(QPageLayout::Millimeter).size());
    m_mmX = device->logicalDpiX() / 25.4;
    m_mmY = device->logicalDpiY() / 25.4;
    painter.setRenderHint(QPainter::Antialiasing);

    for (int p = 0; p < int(m_pages.size()); ++p) {
        if (p > 0 && !device->newPage())
            return 0;
        Context pageContext;
        pageContext.page = p + 1;
        if (!m_pages[p].empty())
            pageContext.row = m_flow[m_pages[p].front().flow].row;
        paintBand(painter, m_def.pageHeader, 0, pageContext);
        for (const Placed &placed : m_pages[p]) {
            const Flow &f = m_flow[placed.flow];
            Context c = pageContext;
            c.row = f.row;
            // The detail's sums are those of its innermost group.
            c.level = f.kind == Flow::Detail ? int(m_def.groups.size()) - 1 : f.level;
            paintBand(painter, *f.band, placed.y, c);
        }
        paintBand(painter, m_def.pageFooter, m_pageHeight - m_def.pageFooter.height, pageContext);
    }
    return painter.end() ? pageCount() : 0;
}

bool printReportToPdf(const ReportDefinition &definition, const ReportDataSource &source,
                      const QString &path)
{
    QPdfWriter writer(path);
    writer.setTitle(definition.title);
    writer.setResolution(600);
    if (!writer.setPageLayout(definition.pageLayout))
        return false;
    ReportRenderer renderer(definition, source);
    return renderer.render(&writer) > 0;
}

void previewReport(const ReportDefinition &definition, const ReportDataSource &source, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(definition.title);
    printer.setPageLayout(definition.pageLayout);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(definition.title);
    ReportRenderer renderer(definition, source);
    // The preview paints again whenever the user changes the page setup or prints.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&renderer](QPrinter *target) { renderer.render(target); });
    // Without a window manager "maximised" means nothing: take the screen outright.
    if (const QScreen *screen = dialog.screen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    const CursorDeEscolha cursor;
    dialog.exec();
}
