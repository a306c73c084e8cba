#pragma once

#include "dataset/SqlProvider.h"

#include <QSqlDatabase>

#include <exception>
#include <functional>
#include <memory>

class QThread;

// Work on a database connection of its own, run by a thread of its own, so that a
// long statement does not keep the window thread from handling input. The
// connection copies one of the window thread's (same database and login: a
// QSqlDatabase may only be used by the thread that made it) and lives on the
// worker thread from its opening to its closing, when the work ends.
class LeituraParalela
{
public:
    using Trabalho = std::function<void(QSqlDatabase &db)>;

    // Starts the work at once. modelo is an open connection of this thread; opcoes, when
    // given, replace its connection options for the copy.
    LeituraParalela(const QSqlDatabase &modelo, Trabalho trabalho, const QString &opcoes = {});
    // Waits for the work to end; what it threw is dropped.
    ~LeituraParalela();
    LeituraParalela(const LeituraParalela &) = delete;
    LeituraParalela &operator=(const LeituraParalela &) = delete;

    bool terminou() const;

    // Work on the connection db itself (open, of this thread), run by that connection's
    // own thread while this thread goes on handling its events, the user's input
    // included (the caller keeps refused whatever must not run meanwhile); throws what
    // the work threw. For a statement with nothing to run beside it on the connection
    // and short enough for the window's own reads to wait for it: no other attachment
    // is made for it.
    static void naPropriaConexao(const QSqlDatabase &db, const std::function<void()> &trabalho);

    // A statement read through a provider on the provider's connection, while this
    // thread goes on handling its events (naPropriaConexao).
    static SqlProvider::Rows le(const SqlProvider &provider, const QString &statement,
                                const QVariantMap &parameters = {});

    // Waits for the work to end while this thread goes on handling its events (the
    // caller keeps whatever must not run meanwhile refused), then throws what the
    // work threw: SiopeError for a connection or a statement the database refused.
    void espera();

    // For a work, before each statement it sends: false once the work has been dropped
    // (cancela()) or the program has been asked to end; the statement is then not sent.
    static bool continua();

    // Drops the work: the statement it runs is cancelled, and so is every one it starts
    // after, until it ends. Waits for that as espera() does, but throws nothing: what the
    // work leaves is not to be used.
    void cancela();

private:
    // Waits, handling this thread's events, for the work to end.
    void aguardaFim();

    struct Estado;
    // The state of the work the running thread does; none outside a work.
    static Estado *&estadoDaThread();

    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<QThread> m_thread;
};
