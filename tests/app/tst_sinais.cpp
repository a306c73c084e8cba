// The end of the desktop session, a kill or a closed terminal: the program, a real
// child process, receives SIGTERM, SIGINT or SIGHUP and ends as "Sair" does, with
// its windows and a modal box closed and its database connection closed by itself,
// not shut by the database engine underneath it.
#include "common/DemoFixture.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

class TstSinais : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

private Q_SLOTS:
    void initTestCase() { m_demo = std::make_unique<DemoFixture>(); }

    void sinalEncerraComoSair_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<bool>("modal");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM with a modal box open") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP with a modal box open") << int(SIGHUP) << true;
    }

    void sinalEncerraComoSair()
    {
        QFETCH(int, sinal);
        QFETCH(bool, modal);
        QProcess programa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programa.setProcessEnvironment(ambiente);
        programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList argumentos{m_demo->dir.path() + QLatin1Char('/')};
        if (modal)
            argumentos << QStringLiteral("modal");
        programa.start(QStringLiteral(PROGRAMA_SINAL), argumentos);
        QVERIFY(programa.waitForStarted());
        while (!programa.canReadLine()) {
            QVERIFY2(programa.waitForReadyRead(60000), "the program never got ready");
        }
        QCOMPARE(programa.readLine().trimmed(), QByteArray("pronto"));

        QCOMPARE(::kill(pid_t(programa.processId()), sinal), 0);

        QVERIFY2(programa.waitForFinished(60000), "the program did not end");
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programa.exitCode(), 0);
        QList<QByteArray> esperado;
        if (modal)
            esperado << "modal fechado";
        esperado << "conexao viva" << "fim 0";
        QCOMPARE(programa.readAllStandardOutput().trimmed().split('\n'), esperado);
    }
};

QTEST_GUILESS_MAIN(TstSinais)
#include "tst_sinais.moc"
