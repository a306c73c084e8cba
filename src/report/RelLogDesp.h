#pragma once

#include "report/ReportDataSource.h"
#include "report/ReportDefinition.h"

#include <QString>
#include <QStringList>

class QWidget;

// Expenses whose SIOPE codes will not be imported, grouped by sub-function within
// each sheet, over the rows of the list "DEP_NAO_CSV_SIOPE.XML" in the caller's order
// (by PLANILHA, SUBFUNCAO, CODIGO).
class RelLogDesp
{
public:
    // The source must outlive the report.
    explicit RelLogDesp(const ReportDataSource &source);

    static QStringList fields();

    void setEntityName(const QString &name);  // ppNome1
    // The years under the five value labels (pplblAno1 to pplblAno5).
    void setYearLabels(const QString &ano1, const QString &ano2, const QString &ano3,
                       const QString &ano4, const QString &ano5);
    // Four values of the exercise year, the budget of the next.
    void setExerciseYear(int year);

    bool printToPdf(const QString &path) const;
    void preview(QWidget *parent) const;

    const ReportDefinition &definition() const { return m_def; }

private:
    const ReportDataSource &m_source;
    ReportDefinition m_def;
};
