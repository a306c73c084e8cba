#include "frame/TrocaDePagina.h"

#include <QSignalBlocker>
#include <QTabWidget>

TrocaDePagina::TrocaDePagina(QTabWidget *paginas, std::function<bool(int)> permite)
    : QObject(paginas), m_paginas(paginas), m_permite(std::move(permite)), m_atual(paginas->currentIndex())
{
    connect(m_paginas, &QTabWidget::currentChanged, this, &TrocaDePagina::mudou);
}

void TrocaDePagina::mostra(int indice)
{
    m_mudando = true;
    m_paginas->setCurrentIndex(indice);
    m_atual = m_paginas->currentIndex();
    m_mudando = false;
}

void TrocaDePagina::mudou(int indice)
{
    if (m_mudando || indice == m_atual)
        return;
    // The tab widget has already switched: put the old page back before anything is
    // painted, then ask.
    {
        const QSignalBlocker bloqueio(m_paginas);
        m_paginas->setCurrentIndex(m_atual);
    }
    if (m_permite(indice))
        mostra(indice);
}
