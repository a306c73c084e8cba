#include "dataset/ObservadorInstrucoes.h"

#include <QMutex>
#include <QSqlDatabase>

namespace {
QMutex g_trava;
std::function<void(const InstrucaoEnviada &)> g_observador;
}

void defineObservadorInstrucoes(std::function<void(const InstrucaoEnviada &)> observador)
{
    const QMutexLocker trava(&g_trava);
    g_observador = std::move(observador);
}

void observaInstrucao(const QSqlDatabase &db, const QString &texto, const QVariantMap &parametros)
{
    const QMutexLocker trava(&g_trava);
    if (g_observador)
        g_observador({db.databaseName(), texto, parametros});
}

bool observaSeVai(const QSqlDatabase &db, const QString &texto, const std::function<bool()> &vai)
{
    const QMutexLocker trava(&g_trava);
    if (!vai())
        return false;
    if (g_observador)
        g_observador({db.databaseName(), texto, {}});
    return true;
}
