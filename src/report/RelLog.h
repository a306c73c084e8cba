#pragma once

#include "report/ReportDataSource.h"
#include "report/ReportDefinition.h"

#include <QString>
#include <QStringList>

class QWidget;

// Revenues whose SIOPE codes will not be imported, grouped by revenue category,
// over the rows of the list "REC_NAO_CSV_SIOPE.XML" in the caller's order (by CODIGO).
class RelLog
{
public:
    // The source must outlive the report.
    explicit RelLog(const ReportDataSource &source);

    // Fields of the list that the report reads.
    static QStringList fields();

    void setEntityName(const QString &name);  // ppNome
    void setValueLabels(const QString &valor1, const QString &valor2, const QString &valor3);
    // The value labels of exercise year: forecast and realized of the year, budget of the next.
    void setExerciseYear(int year);

    bool printToPdf(const QString &path) const;
    void preview(QWidget *parent) const;

    const ReportDefinition &definition() const { return m_def; }

private:
    const ReportDataSource &m_source;
    ReportDefinition m_def;
};
