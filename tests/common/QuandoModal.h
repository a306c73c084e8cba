#pragma once

// A scripted user for a modal window: acts once the window is up and the window
// thread waits for no database call. While it waits, the window thread goes on with
// its timers but holds the user's input back, so a script that acted at the first
// timer would act in the middle of the window's loading, as no user can.

#include "base/WorkerThread.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename Janela = QWidget>
void quandoModal(QObject *contexto, std::function<void(Janela *)> acao)
{
    auto *vigia = new QTimer(contexto);
    vigia->setInterval(10);
    QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, acao = std::move(acao)] {
        auto *janela = qobject_cast<Janela *>(QApplication::activeModalWidget());
        if (!janela || windowThreadWaits() > 0)
            return;
        vigia->stop();
        vigia->deleteLater();
        acao(janela);
    });
    vigia->start();
}
