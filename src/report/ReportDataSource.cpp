#include "report/ReportDataSource.h"

MemoryReportSource::MemoryReportSource(const QStringList &fields)
{
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i), i);
}

void MemoryReportSource::addRow(const QVariantList &values)
{
    m_rows.append(values);
}

QVariant MemoryReportSource::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int column = m_index.value(field, -1);
    const QVariantList &values = m_rows.at(row);
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}
