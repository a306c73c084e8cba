#include "frame/LeituraParalela.h"

#include "base/Errors.h"
#include "dataset/MensagemBanco.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QSqlError>
#include <QThread>

struct LeituraParalela::Estado
{
    std::exception_ptr erro;
};

namespace {
QString nomeDaCopia(const QString &modelo)
{
    static QAtomicInt contador;
    return QStringLiteral("%1_paralela_%2").arg(modelo).arg(contador.fetchAndAddRelaxed(1));
}
}

LeituraParalela::LeituraParalela(const QSqlDatabase &modelo, Trabalho trabalho)
    : m_estado(std::make_shared<Estado>())
{
    const QString origem = modelo.connectionName();
    m_thread.reset(QThread::create([origem, trabalho = std::move(trabalho), estado = m_estado] {
        const QString nome = nomeDaCopia(origem);
        try {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, nome);
            if (!db.open())
                throw SiopeError(mensagemDoBanco(db.lastError()));
            trabalho(db);
            db.close();
        } catch (...) {
            estado->erro = std::current_exception();
        }
        QSqlDatabase::removeDatabase(nome);
    }));
    m_thread->start();
}

LeituraParalela::~LeituraParalela()
{
    m_thread->wait();
}

bool LeituraParalela::terminou() const
{
    return m_thread->isFinished();
}

void LeituraParalela::espera()
{
    if (!m_thread->isFinished()) {
        QEventLoop espera;
        QObject::connect(m_thread.get(), &QThread::finished, &espera, &QEventLoop::quit);
        if (!m_thread->isFinished())
            espera.exec();
    }
    m_thread->wait();
    if (m_estado->erro)
        std::rethrow_exception(std::exchange(m_estado->erro, nullptr));
}

SqlProvider::Rows LeituraParalela::le(const SqlProvider &provider, const QString &statement,
                                      const QVariantMap &parameters)
{
    SqlProvider::Rows linhas;
    LeituraParalela leitura(provider.database(), [&](QSqlDatabase &conexao) {
        SqlProvider propria = provider;
        propria.setDatabase(conexao);
        linhas = propria.read(statement, parameters);
    });
    leitura.espera();
    return linhas;
}
