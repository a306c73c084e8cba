#pragma once

#include "report/ReportDataSource.h"
#include "report/ReportDefinition.h"

#include <QHash>
#include <QSizeF>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QWidget;

// Prints a report definition over a data source in two passes: the first lays the
// bands out on pages and sums the groups, so that sums print in group headers and
// every page knows the page count; the second paints.
class ReportRenderer
{
public:
    ReportRenderer(const ReportDefinition &definition, const ReportDataSource &source);

    // First pass for a printable area of this size (millimetres); returns the page count.
    int paginate(const QSizeF &printableMm);
    int pageCount() const { return int(m_pages.size()); }
    // Page (from 1) on which the detail band of the row prints; 0 when it does not.
    int pageOfRow(int row) const;

    // Both passes onto a device already set up (page size, margins); returns the page
    // count, 0 when the device cannot be painted on.
    int render(QPagedPaintDevice *device);

private:
    struct Flow
    {
        enum Kind { Header, Footer, Detail } kind;
        int level;  // group level, -1 for the detail
        int row;
        const ReportBand *band;
    };
    struct Placed
    {
        int flow;
        qreal y;  // millimetres from the top of the printable area
    };
    struct Context
    {
        int row = -1;
        int level = -1;  // group whose sums apply, -1 for the whole report
        int page = 0;
    };

    void buildFlow();
    void computeSums();
    qreal height(int from, int to) const;
    QString text(const ReportElement &element, const Context &context) const;
    QString format(const QVariant &value, const ReportElement &element) const;
    void paintBand(QPainter &painter, const ReportBand &band, qreal top, const Context &context) const;

    const ReportDefinition &m_def;
    const ReportDataSource &m_source;
    std::vector<Flow> m_flow;
    std::vector<int> m_footerOf;                 // flow index of a header -> its footer
    std::vector<std::vector<int>> m_instance;    // [level][row] -> group instance
    std::vector<std::vector<QHash<QString, double>>> m_sums;  // [level][instance][field]
    QHash<QString, double> m_totals;
    std::vector<std::vector<Placed>> m_pages;
    qreal m_pageHeight = 0;
    qreal m_mmX = 1, m_mmY = 1;  // device pixels per millimetre while painting
};

// Prints the report to a PDF file; false when the file cannot be written.
bool printReportToPdf(const ReportDefinition &definition, const ReportDataSource &source,
                      const QString &path);
// Shows the report in a maximised modal print preview, from which the user may
// print or save it; returns when the preview is closed.
void previewReport(const ReportDefinition &definition, const ReportDataSource &source,
                   QWidget *parent);
