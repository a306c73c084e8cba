// A file written from the window thread: its wait for the disk runs aside, the windows
// go on with their timers meanwhile, and a failure still reaches the writer.
#include "base/DurableFile.h"
#include "base/WorkerThread.h"

#include <QApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>

class TstGravacaoJanela : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString caminho() const { return m_dir.filePath(QStringLiteral("SIOPE.csv")); }

    static QByteArray conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void cleanup()
    {
        DurableFile::setSyncObserver(nullptr);
        DurableFile::clearInjectedFailures();
    }

    // A disk that keeps the sync waiting: the sync below holds on until a timer of the
    // window thread has fired, which it can only do if the window thread is not the one
    // syncing. Held back in vain, it gives up after a while and the test fails.
    void aSincronizacaoNaoCongelaAJanela()
    {
        QVERIFY(onWindowThread());
        QSemaphore tique;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (tique.available() == 0)
                tique.release();
        });
        timer.start();
        std::atomic<bool> naJanela = true;
        std::atomic<bool> janelaAndou = false;
        QThread *const janela = QThread::currentThread();
        DurableFile::setSyncObserver([&] {
            naJanela = QThread::currentThread() == janela;
            while (tique.tryAcquire())
                ;
            janelaAndou = tique.tryAcquire(1, 10000);
        });
        DurableFile::writeFile(caminho(), "V;1;1\r\n");
        timer.stop();
        QVERIFY(!naJanela);
        QVERIFY(janelaAndou);
        QCOMPARE(conteudo(caminho()), QByteArray("V;1;1\r\n"));
    }

    // A disk that fails the sync or the rename: the error is thrown to the writer on the
    // window thread and the previous file stays.
    void falhaChegaAQuemGrava_data()
    {
        QTest::addColumn<int>("passo");
        QTest::newRow("sync") << int(DurableFile::Step::Sync);
        QTest::newRow("rename") << int(DurableFile::Step::Rename);
    }
    void falhaChegaAQuemGrava()
    {
        QFETCH(int, passo);
        DurableFile::writeFile(caminho(), "antigo");
        DurableFile::injectFailure(QStringLiteral("SIOPE.csv"), DurableFile::Step(passo), EIO);
        bool lancou = false;
        try {
            DurableFile::writeFile(caminho(), "novo");
        } catch (const FileWriteError &e) {
            lancou = true;
            QVERIFY2(e.message().contains(QStringLiteral("SIOPE.csv")), qPrintable(e.message()));
        }
        QVERIFY(lancou);
        QCOMPARE(conteudo(caminho()), QByteArray("antigo"));
    }
};

QTEST_MAIN(TstGravacaoJanela)
#include "tst_gravacaojanela.moc"
