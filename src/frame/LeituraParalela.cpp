#include "frame/LeituraParalela.h"

#include "base/Dialogs.h"
#include "base/Errors.h"
#include "dataset/MensagemBanco.h"
#include "firebird/Firebird.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QMutex>
#include <QSqlError>
#include <QThread>
#include <QTimer>

#include <atomic>

struct LeituraParalela::Estado
{
    std::exception_ptr erro;
    std::atomic<bool> cancelada = false;
    QMutex trava;  // over cancelamento
    FirebirdCancel cancelamento;
};

namespace {
QString nomeDaCopia(const QString &modelo)
{
    static QAtomicInt contador;
    return QStringLiteral("%1_paralela_%2").arg(modelo).arg(contador.fetchAndAddRelaxed(1));
}
}

LeituraParalela::LeituraParalela(const QSqlDatabase &modelo, Trabalho trabalho, const QString &opcoes)
    : m_estado(std::make_shared<Estado>())
{
    const QString origem = modelo.connectionName();
    m_thread.reset(QThread::create([origem, opcoes, trabalho = std::move(trabalho), estado = m_estado] {
        const QString nome = nomeDaCopia(origem);
        estadoDaThread() = estado.get();
        try {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, nome);
            if (!opcoes.isEmpty())
                db.setConnectOptions(opcoes);
            if (!db.open())
                throw SiopeError(mensagemDoBanco(db.lastError()));
            {
                const QMutexLocker lock(&estado->trava);
                estado->cancelamento = firebirdCancel(db);
            }
            if (continua())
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

LeituraParalela::Estado *&LeituraParalela::estadoDaThread()
{
    thread_local Estado *estado = nullptr;
    return estado;
}

bool LeituraParalela::continua()
{
    const Estado *estado = estadoDaThread();
    return !(estado && estado->cancelada) && !AppControl::endRequested();
}

bool LeituraParalela::terminou() const
{
    return m_thread->isFinished();
}

void LeituraParalela::aguardaFim()
{
    if (!m_thread->isFinished()) {
        QEventLoop espera;
        QObject::connect(m_thread.get(), &QThread::finished, &espera, &QEventLoop::quit);
        if (!m_thread->isFinished())
            espera.exec();
    }
    m_thread->wait();
}

void LeituraParalela::espera()
{
    aguardaFim();
    if (m_estado->erro)
        std::rethrow_exception(std::exchange(m_estado->erro, nullptr));
}

void LeituraParalela::cancela()
{
    m_estado->cancelada = true;
    // Between two statements of the work there is nothing to cancel: asked again until
    // the work has ended.
    QTimer outraVez;
    outraVez.setInterval(10);
    const auto cancelaAgora = [this] {
        const QMutexLocker lock(&m_estado->trava);
        m_estado->cancelamento.cancel();
    };
    QObject::connect(&outraVez, &QTimer::timeout, cancelaAgora);
    cancelaAgora();
    outraVez.start();
    aguardaFim();
    m_estado->erro = nullptr;
}

void LeituraParalela::naPropriaConexao(const QSqlDatabase &db, const std::function<void()> &trabalho)
{
    firebirdRunWithInput(db, trabalho);
}

SqlProvider::Rows LeituraParalela::le(const SqlProvider &provider, const QString &statement,
                                      const QVariantMap &parameters)
{
    SqlProvider::Rows linhas;
    naPropriaConexao(provider.database(), [&] { linhas = provider.read(statement, parameters); });
    return linhas;
}
