#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What a report reads: rows in the order they print, each answering a value
// per field name. Any dataset can feed a report through a small adapter.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // An unknown field or row gives a null value.
    virtual QVariant value(int row, const QString &field) const = 0;
};

// Rows held in memory, for callers that build their rows on the spot.
class MemoryReportSource : public ReportDataSource
{
public:
    explicit MemoryReportSource(const QStringList &fields);

    // Values in the order of the fields given to the constructor; missing ones are null.
    void addRow(const QVariantList &values);
    void clear() { m_rows.clear(); }

    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString &field) const override;

private:
    QHash<QString, int> m_index;
    QList<QVariantList> m_rows;
};
