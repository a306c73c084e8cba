#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVector>

// The rows of the generation window's status list: one per block of a run.
// ESCREVE_ESTATUS is the only writer; the window shows the rows.
class StatusList : public QObject
{
    Q_OBJECT

public:
    enum State { DadosIncorretos = 0, Gerado = 1, SendoPreenchido = 2, NenhumaInformacao = 3 };

    struct Row
    {
        QString caption;
        int state = SendoPreenchido;
        QString ocorrencia;
        QString data;
        QString erros;
    };

    void clear();
    // "2" adds a row; "3" marks the last row as empty; any other text completes
    // the last row with the count, today's date and the error count, its state
    // being the text read as a whole number.
    void ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros);

    const QVector<Row> &rows() const { return m_rows; }

    // Today, for the date cell; tests fix it.
    void setToday(const QDate &date) { m_today = date; }

Q_SIGNALS:
    void rowAdded(int row);
    void rowChanged(int row);
    void cleared();

private:
    QVector<Row> m_rows;
    int m_last = -1;
    QDate m_today;
};
