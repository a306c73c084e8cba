// Work on a connection and a thread of its own while the window thread handles its
// events, over a real embedded database from the builder.
#include "DatabaseBuilder.h"
#include "base/Errors.h"
#include "frame/LeituraParalela.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>

class TstLeituraParalela : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    BuiltExercise m_built;

private Q_SLOTS:
    void initTestCase()
    {
        BuildOptions o;
        o.folder = m_dir.path();
        o.withFollowing = false;
        m_built = buildExercise(o);
    }

    // The work reads the same database on a connection and a thread that are not the caller's.
    void readsOnItsOwnConnectionAndThread()
    {
        DatabaseConnection modelo(m_built.currentDb);
        QThread *trabalhador = nullptr;
        QString conexao;
        QString mexer;
        LeituraParalela leitura(modelo.db(), [&](QSqlDatabase &db) {
            trabalhador = QThread::currentThread();
            conexao = db.connectionName();
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT MEXER FROM CADCLI")) || !q.next())
                throw SiopeError(q.lastError().text());
            mexer = q.value(0).toString();
        });
        leitura.espera();
        QVERIFY(leitura.terminou());
        QVERIFY(trabalhador && trabalhador != QThread::currentThread());
        QVERIFY(conexao != modelo.db().connectionName());
        QCOMPARE(mexer, QStringLiteral("2015"));
        QVERIFY(!QSqlDatabase::contains(conexao));  // closed and removed when the work ended
    }

    // The caller's events go on while it waits: here the work cannot end before a timer
    // of the waiting thread has fired.
    void handlesEventsWhileWaiting()
    {
        DatabaseConnection modelo(m_built.currentDb);
        std::promise<void> disparou;
        QTimer::singleShot(0, [&] { disparou.set_value(); });
        bool viuODisparo = false;
        LeituraParalela leitura(modelo.db(), [&](QSqlDatabase &) {
            viuODisparo = disparou.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        });
        leitura.espera();
        QVERIFY(viuODisparo);
    }

    // A statement the database refuses is told by espera(), with the database's message.
    void refusedStatementIsThrownByTheWait()
    {
        DatabaseConnection modelo(m_built.currentDb);
        LeituraParalela leitura(modelo.db(), [](QSqlDatabase &db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT NADA FROM LUGAR_NENHUM")))
                throw SiopeError(q.lastError().text());
        });
        try {
            leitura.espera();
            QFAIL("the refusal was not told");
        } catch (const SiopeError &e) {
            QVERIFY2(e.message().contains(QLatin1String("LUGAR_NENHUM")), qPrintable(e.message()));
        }
    }

    // Dropped, the work's running statement is cancelled and its end is never reached;
    // what the cancel made the work throw is not told, and the connection is released.
    void cancelaInterrompeAInstrucao()
    {
        DatabaseConnection modelo(m_built.currentDb);
        std::atomic<bool> enviada = false;
        QString erro;
        bool chegouAoFim = false;
        QString conexao;
        LeituraParalela leitura(modelo.db(), [&](QSqlDatabase &db) {
            conexao = db.connectionName();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            enviada = true;
            // Minutes of counting before its one row.
            if (!q.exec(QStringLiteral("EXECUTE BLOCK RETURNS (N BIGINT) AS BEGIN N = 0; "
                                       "WHILE (N < 2000000000) DO N = N + 1; SUSPEND; END"))
                || !q.next()) {
                erro = q.lastError().databaseText();
                throw SiopeError(erro);
            }
            chegouAoFim = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return enviada.load(); }, 60000));
        leitura.cancela();
        QVERIFY(leitura.terminou());
        QVERIFY(!chegouAoFim);
        QVERIFY2(erro.contains(QLatin1String("operation was cancelled")), qPrintable(erro));
        QVERIFY(!QSqlDatabase::contains(conexao));
    }

    // A work dropped between two statements sends no other: it is told so before each.
    void canceladaNaoEnviaOutraInstrucao()
    {
        DatabaseConnection modelo(m_built.currentDb);
        std::promise<void> cancelada;
        std::shared_future<void> depois = cancelada.get_future().share();
        std::atomic<bool> comecou = false;
        bool continuaAntes = false;
        bool continuaDepois = true;
        LeituraParalela leitura(modelo.db(), [&](QSqlDatabase &) {
            continuaAntes = LeituraParalela::continua();
            comecou = true;
            depois.wait_for(std::chrono::seconds(60));
            continuaDepois = LeituraParalela::continua();
        });
        QVERIFY(QTest::qWaitFor([&] { return comecou.load(); }, 60000));
        QTimer::singleShot(0, [&] { cancelada.set_value(); });
        leitura.cancela();
        QVERIFY(continuaAntes);
        QVERIFY(!continuaDepois);
    }
};

QTEST_GUILESS_MAIN(TstLeituraParalela)
#include "tst_leituraparalela.moc"
