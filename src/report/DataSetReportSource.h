#pragma once

#include "dataset/ClientDataSet.h"
#include "report/ReportDataSource.h"

// A report over the view of a client dataset (its filter and index), as the
// dataset stands when the report is printed.
class DataSetReportSource : public ReportDataSource
{
public:
    explicit DataSetReportSource(const ClientDataSet &dataSet) : m_dataSet(dataSet) {}

    int rowCount() const override { return m_dataSet.rowCount(); }
    QVariant value(int row, const QString &field) const override
    {
        const int f = m_dataSet.fieldIndex(field);
        return f < 0 ? QVariant() : m_dataSet.valueAt(row, f);
    }

private:
    const ClientDataSet &m_dataSet;
};
