#include "generation/StatusList.h"

#include "frame/Configuracao.h"
#include "frame/Formatos.h"

#include <QLocale>

void StatusList::clear()
{
    m_rows.clear();
    m_last = -1;
    Q_EMIT cleared();
}

void StatusList::ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros)
{
    if (CONDICAO == QLatin1String("2")) {
        Row row;
        row.caption = ARQ;
        m_rows.append(row);
        m_last = m_rows.size() - 1;
        Q_EMIT rowAdded(m_last);
        return;
    }
    if (m_last < 0)
        return;
    Row &row = m_rows[m_last];
    if (CONDICAO == QLatin1String("3")) {
        row.state = NenhumaInformacao;
    } else {
        const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
        row.ocorrencia = QString::number(QuantasLin);
        row.data = QLocale().toString(today, formatoDataCurta());
        row.erros = QString::number(Erros);
        row.state = converteInteiro(CONDICAO);
    }
    Q_EMIT rowChanged(m_last);
}
