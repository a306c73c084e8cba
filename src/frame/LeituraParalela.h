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

    // Starts the work at once. modelo is an open connection of this thread.
    LeituraParalela(const QSqlDatabase &modelo, Trabalho trabalho);
    // Waits for the work to end; what it threw is dropped.
    ~LeituraParalela();
    LeituraParalela(const LeituraParalela &) = delete;
    LeituraParalela &operator=(const LeituraParalela &) = delete;

    bool terminou() const;

    // A statement read through a provider on a connection of its own (a copy of the
    // provider's), while this thread goes on handling its events; throws as espera().
    static SqlProvider::Rows le(const SqlProvider &provider, const QString &statement,
                                const QVariantMap &parameters = {});

    // Waits for the work to end while this thread goes on handling its events (the
    // caller keeps whatever must not run meanwhile refused), then throws what the
    // work threw: SiopeError for a connection or a statement the database refused.
    void espera();

private:
    struct Estado;
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<QThread> m_thread;
};
