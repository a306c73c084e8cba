// A connection's calls made on the window thread: they run on a thread of the
// connection's own while the window thread goes on with its timers and painting, the
// window system's requests to close a window wait refused, code that the waiting runs
// and that uses the same connection waits for the call in flight, and what a piece of
// work throws comes back to its caller. Calls of any other thread run where they are
// made.

#include "BaseFirebird.h"
#include "firebird/ClientLibrary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <qtestspontaneevent.h>

#include <stdexcept>

namespace {

const char *const kTabela = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER);\n"
                            "INSERT INTO T VALUES (1, 10);\nINSERT INTO T VALUES (2, 20);\n"
                            "INSERT INTO T VALUES (3, 30);\nGRANT ALL ON T TO PUBLIC;\n";

QMutex g_mutex;
QList<Qt::HANDLE> g_threads;
void anotaThread(const char *)
{
    QMutexLocker lock(&g_mutex);
    g_threads << QThread::currentThreadId();
}

QList<Qt::HANDLE> threads()
{
    QMutexLocker lock(&g_mutex);
    return g_threads;
}

// Another transaction holding row 3, on a thread of its own, until told to let go.
class Segura : public QThread
{
public:
    Segura(QString driver, QString path) : m_driver(std::move(driver)), m_path(std::move(path))
    {
        start();
        m_pronta.acquire();
    }
    ~Segura() override
    {
        solta();
        wait();
    }
    bool segura() const { return m_segura; }
    void solta() { m_solta.release(); }

protected:
    void run() override
    {
        const QString nome = QStringLiteral("segura_%1").arg(quintptr(this));
        {
            QSqlDatabase db = abreBase(m_driver, nome, m_path);
            QSqlQuery q(db);
            m_segura = db.transaction() && q.exec(QStringLiteral("UPDATE T SET VALOR = 0 WHERE ID = 3"));
            m_pronta.release();
            m_solta.tryAcquire(1, 60000);
            q.finish();
            db.rollback();
        }
        fechaBase(nome);
    }

private:
    QString m_driver, m_path;
    QSemaphore m_pronta, m_solta;
    bool m_segura = false;
};

// A close of the window asked as the window system asks it (spontaneous: sendEvent
// would clear that); whether the window took it.
bool fechamentoAceito(QWidget &janela)
{
    QCloseEvent fechar;
    QSpontaneKeyEvent::setSpontaneous(&fechar);
    qApp->notify(&janela, &fechar);
    return fechar.isAccepted();
}

} // namespace

class TstEsperaJanela : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QString m_driver;

    QSqlDatabase a() const { return QSqlDatabase::database(QStringLiteral("a"), false); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_driver = registerFirebirdDriver();
        m_path = m_dir.filePath(QStringLiteral("JANELA.FDB"));
        const QString criada = criaBase(m_path, QStringLiteral("WIN1252"), QString::fromUtf8(kTabela));
        QVERIFY2(criada.isEmpty(), qPrintable(criada));
        QVERIFY(abreBase(m_driver, QStringLiteral("a"), m_path).isOpen());
    }

    void cleanupTestCase() { fechaBase(QStringLiteral("a")); }

    void cleanup()
    {
        firebird::setCallWatcher(nullptr);
        a().rollback();
    }

    // The window thread's calls are made on another thread; a worker's on itself.
    void chamadasDaJanelaNoutraThread()
    {
        {
            QMutexLocker lock(&g_mutex);
            g_threads.clear();
        }
        firebird::setCallWatcher(anotaThread);
        QSqlQuery q(a());
        QVERIFY(q.exec(QStringLiteral("SELECT VALOR FROM T WHERE ID = 2")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 20);
        q.finish();
        const QList<Qt::HANDLE> daJanela = threads();
        QVERIFY(!daJanela.isEmpty());
        QVERIFY(!daJanela.contains(QThread::currentThreadId()));

        {
            QMutexLocker lock(&g_mutex);
            g_threads.clear();
        }
        Qt::HANDLE trabalhador = nullptr;
        int lido = 0;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            trabalhador = QThread::currentThreadId();
            const QString nome = QStringLiteral("trabalhador");
            {
                QSqlDatabase db = abreBase(m_driver, nome, m_path);
                QSqlQuery r(db);
                if (r.exec(QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")) && r.next())
                    lido = r.value(0).toInt();
            }
            fechaBase(nome);
        }));
        thread->start();
        QVERIFY(thread->wait(60000));
        firebird::setCallWatcher(nullptr);
        QCOMPARE(lido, 10);
        const QList<Qt::HANDLE> doTrabalhador = threads();
        QVERIFY(!doTrabalhador.isEmpty());
        for (Qt::HANDLE h : doTrabalhador)
            QCOMPARE(h, trabalhador);
    }

    // A statement of the window thread waits for a row another transaction holds: the
    // thread's timers go on, a close the window system asks for is refused meanwhile
    // (and taken afterwards), and the statement ends once the row is let go.
    void esperaPorTravaSegueComTimers()
    {
        Segura outra(m_driver, m_path);
        QVERIFY(outra.segura());
        QWidget janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        int batidas = 0;
        bool fechamentoAceitoNaEspera = true;
        QTimer relogio;
        relogio.setInterval(20);
        connect(&relogio, &QTimer::timeout, this, [&] {
            ++batidas;
            if (batidas == 5)
                fechamentoAceitoNaEspera = fechamentoAceito(janela);
            if (batidas == 10)
                outra.solta();
        });
        relogio.start();
        QSqlQuery q(a());
        const bool executou = q.exec(QStringLiteral("UPDATE T SET VALOR = 31 WHERE ID = 3"));
        const int batidasNaEspera = batidas;
        relogio.stop();

        QVERIFY2(executou, qPrintable(q.lastError().text()));
        QVERIFY2(batidasNaEspera >= 10, qPrintable(QString::number(batidasNaEspera)));
        QVERIFY(!fechamentoAceitoNaEspera);
        QVERIFY(fechamentoAceito(janela));
        QSqlQuery volta(a());
        QVERIFY(volta.exec(QStringLiteral("UPDATE T SET VALOR = 30 WHERE ID = 3")));
    }

    // Code that the wait runs (a timer) and that uses the same connection waits until
    // the statement in flight has ended: it sees what that statement did, never the
    // state before it.
    void usoDaMesmaConexaoEsperaAVez()
    {
        Segura outra(m_driver, m_path);
        QVERIFY(outra.segura());
        QVERIFY(a().transaction());
        int visto = -1;
        bool mudancaTerminou = false;
        bool leituraAntesDoFim = false;
        QTimer::singleShot(50, this, [&] {
            QSqlQuery leitura(a());
            if (leitura.exec(QStringLiteral("SELECT VALOR FROM T WHERE ID = 3")) && leitura.next())
                visto = leitura.value(0).toInt();
            leituraAntesDoFim = !mudancaTerminou;
        });
        QTimer::singleShot(300, this, [&] { outra.solta(); });
        QSqlQuery mudanca(a());
        QVERIFY2(mudanca.exec(QStringLiteral("UPDATE T SET VALOR = 99 WHERE ID = 3")), qPrintable(mudanca.lastError().text()));
        mudancaTerminou = true;
        QTRY_VERIFY(visto != -1);
        QCOMPARE(visto, 99);
        QVERIFY(leituraAntesDoFim);  // it ran inside the wait, once the statement had ended
        QVERIFY(a().rollback());
    }

    // A long piece of work run with the user's input handled: the window thread is in
    // no wait that holds input back, and a close the window system asks for reaches the
    // window (which decides), while the statement waits for the held row. Code run
    // meanwhile that uses the same connection waits for the piece, holding input back.
    void pecaComEntradaDeixaAJanelaDecidir()
    {
        Segura outra(m_driver, m_path);
        QVERIFY(outra.segura());
        QWidget janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        int batidas = 0;
        int esperasNaPeca = -1;
        bool fechouNaPeca = false;
        int esperasDaLeitura = -1;
        int visto = -1;
        QTimer relogio;
        relogio.setInterval(20);
        connect(&relogio, &QTimer::timeout, this, [&] {
            ++batidas;
            if (batidas == 3)
                esperasNaPeca = windowThreadWaits();
            if (batidas == 5)
                fechouNaPeca = fechamentoAceito(janela);
            if (batidas == 7) {
                QTimer::singleShot(100, this, [&] { outra.solta(); });
                QTimer espia;
                connect(&espia, &QTimer::timeout, this, [&] { esperasDaLeitura = windowThreadWaits(); });
                espia.start(10);
                QSqlQuery leitura(a());
                if (leitura.exec(QStringLiteral("SELECT VALOR FROM T WHERE ID = 3")) && leitura.next())
                    visto = leitura.value(0).toInt();
            }
        });
        relogio.start();
        const QSqlDatabase db = a();
        QString erro;
        firebirdRunWithInput(db, [&] {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("UPDATE T SET VALOR = 77 WHERE ID = 3")))
                erro = q.lastError().text();
        });
        relogio.stop();

        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY2(batidas >= 7, qPrintable(QString::number(batidas)));
        QCOMPARE(esperasNaPeca, 0);
        QVERIFY(fechouNaPeca);
        QCOMPARE(visto, 77);  // after the piece: what it changed
        QVERIFY(esperasDaLeitura > 0);
        QSqlQuery volta(a());
        QVERIFY(volta.exec(QStringLiteral("UPDATE T SET VALOR = 30 WHERE ID = 3")));
    }

    // A piece of work runs as one on the connection's thread; what it throws comes back.
    void pecaDeTrabalhoDevolveOErro()
    {
        Qt::HANDLE onde = nullptr;
        int lido = 0;
        const QSqlDatabase db = a();
        firebirdRunAside(db, [&] {
            onde = QThread::currentThreadId();
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")) && q.next())
                lido = q.value(0).toInt();
        });
        QCOMPARE(lido, 10);
        QVERIFY(onde != QThread::currentThreadId());
        QString erro;
        try {
            firebirdRunAside(db, [] { throw std::runtime_error("peça falhou"); });
        } catch (const std::runtime_error &e) {
            erro = QString::fromUtf8(e.what());
        }
        QCOMPARE(erro, QStringLiteral("peça falhou"));
    }
};

QTEST_MAIN(TstEsperaJanela)
#include "tst_esperajanela.moc"
