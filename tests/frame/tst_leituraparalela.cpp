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
};

QTEST_GUILESS_MAIN(TstLeituraParalela)
#include "tst_leituraparalela.moc"
