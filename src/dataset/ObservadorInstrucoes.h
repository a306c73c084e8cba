#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QSqlDatabase;

// A statement as a run sends it: its database (the name it was opened with, a file
// path or "host:path"), its text and its bound values.
struct InstrucaoEnviada
{
    QString banco;
    QString texto;
    QVariantMap parametros;
};

// Benchmarks time the statements of a run on their own. When an observer is set, it
// hears of every statement before it runs; statements run on more than one thread,
// so the observer is called under a lock. Without an observer nothing is kept.
void defineObservadorInstrucoes(std::function<void(const InstrucaoEnviada &)> observador);
void observaInstrucao(const QSqlDatabase &db, const QString &texto, const QVariantMap &parametros = {});
// The same for a statement that goes only when vai() says so, asked under the observer's
// lock: an observer that stops the run at a statement hears of none sent after it.
// False, and nothing heard, when the statement is not to go.
bool observaSeVai(const QSqlDatabase &db, const QString &texto, const std::function<bool()> &vai);
