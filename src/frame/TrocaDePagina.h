#pragma once

#include <QObject>

#include <functional>

class QTabWidget;

// A page control whose "changing" step comes before the change, as the suite's
// page controls do: when the user picks another tab, the page that was shown
// stays while permite(new index) runs (its questions, its reload), and the new
// page is shown only when it answers true.
class TrocaDePagina : public QObject
{
    Q_OBJECT

public:
    TrocaDePagina(QTabWidget *paginas, std::function<bool(int indice)> permite);

    // Shows a page without asking (the window's own choice, not the user's).
    void mostra(int indice);

private:
    void mudou(int indice);

    QTabWidget *m_paginas;
    std::function<bool(int)> m_permite;
    int m_atual;
    bool m_mudando = false;
};
