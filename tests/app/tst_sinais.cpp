// The end of the desktop session, a kill or a closed terminal: the program, a real
// child process, receives SIGTERM, SIGINT or SIGHUP and ends as "Sair" does, with
// its windows and a modal box closed and its database connection closed by itself,
// not shut by the database engine underneath it. Also at its start, while the box
// that says the database is missing waits for OK, and in the middle of a save that
// waits for a row another transaction holds: the save rolls back and nothing of it
// is written, through the embedded engine and through a Firebird server.
#include "common/ServidorDosTestes.h"
#include "common/DemoFixture.h"
#include "common/PastaNoServidor.h"
#include "frame/DatabaseSettings.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

namespace {

const QString kCodigos = QStringLiteral("SELECT LIST(COALESCE(CONTA_SIOPE, '-'), ',') FROM "
                                        "(SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA IN (1, 2, 3) ORDER BY FICHA)");

struct Saida
{
    bool terminou = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int codigo = -1;
    QList<QByteArray> linhas;
};

// Starts the program on folder in the given mode, waits for its "pronto", sends the
// signal and waits for its end.
Saida sinalDepoisDePronto(const QString &folder, const QString &modo, int sinal)
{
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programa.setProcessEnvironment(ambiente);
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList argumentos{folder + QLatin1Char('/')};
    if (!modo.isEmpty())
        argumentos << modo;
    programa.start(QStringLiteral(PROGRAMA_SINAL), argumentos);
    Saida saida;
    if (!programa.waitForStarted())
        return saida;
    while (!programa.canReadLine()) {
        if (!programa.waitForReadyRead(60000)) {
            programa.kill();
            programa.waitForFinished();
            return saida;
        }
    }
    const QByteArray primeira = programa.readLine().trimmed();
    if (primeira == "pronto")
        ::kill(pid_t(programa.processId()), sinal);
    saida.terminou = programa.waitForFinished(60000);
    if (!saida.terminou) {
        programa.kill();
        programa.waitForFinished();
    }
    saida.status = programa.exitStatus();
    saida.codigo = programa.exitCode();
    saida.linhas << primeira;
    const QByteArray resto = programa.readAllStandardOutput().trimmed();
    if (!resto.isEmpty())
        saida.linhas << resto.split('\n');
    return saida;
}

QString valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : q.lastError().text();
}

} // namespace

class TstSinais : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    void sinais_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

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
        const Saida saida = sinalDepoisDePronto(m_demo->dir.path(), modal ? QStringLiteral("modal") : QString(), sinal);
        QVERIFY2(saida.terminou, "the program did not end");
        QCOMPARE(saida.status, QProcess::NormalExit);
        QCOMPARE(saida.codigo, 0);
        QList<QByteArray> esperado{"pronto"};
        if (modal)
            esperado << "modal fechado";
        esperado << "conexao viva" << "fim 0";
        QCOMPARE(saida.linhas, esperado);
    }

    // The box that says the reported exercise's database is missing waits for OK: the
    // signal closes it and the program ends as after OK.
    void sinalNaCaixaDoInicio_data() { sinais_data(); }
    void sinalNaCaixaDoInicio()
    {
        QFETCH(int, sinal);
        QTemporaryDir semBase;
        const Saida saida = sinalDepoisDePronto(semBase.path(), QStringLiteral("inicio"), sinal);
        QVERIFY2(saida.terminou, "the program did not end");
        QCOMPARE(saida.status, QProcess::NormalExit);
        QCOMPARE(saida.codigo, 3);
        QCOMPARE(saida.linhas, (QList<QByteArray>{"pronto", "inicio falhou"}));
    }

    // A save of three codes waits for a row that another transaction holds: the signal
    // ends the program, and neither the save nor the other transaction left anything.
    void sinalDuranteGravacaoBloqueada_data() { sinais_data(); }
    void sinalDuranteGravacaoBloqueada()
    {
        QFETCH(int, sinal);
        DemoFixture demo;
        const QString antes = valorEmbutido(demo.built.currentDb);
        const Saida saida = sinalDepoisDePronto(demo.dir.path(), QStringLiteral("gravacao"), sinal);
        QVERIFY2(saida.terminou, "the program did not end");
        QCOMPARE(saida.status, QProcess::NormalExit);
        QCOMPARE(saida.codigo, 0);
        QCOMPARE(saida.linhas, (QList<QByteArray>{"pronto", "fim 0"}));
        QCOMPARE(valorEmbutido(demo.built.currentDb), antes);
        QCOMPARE(antes, QStringLiteral("41112020000,41113050100,41721010200"));
    }

    // The same through a Firebird server: the other transaction is the server's too,
    // and the cancelled statement comes back over the network.
    void sinalDuranteGravacaoBloqueadaNoServidor()
    {
        SERVIDOR_DOS_TESTES(servidor)
        DemoFixture demo;
        QVERIFY(entregaAoServidor(demo.dir.path(), servidor));
        const QString local = servidor + QLatin1Char(':') + demo.built.currentDb;
        const Saida saida = sinalDepoisDePronto(demo.dir.path(), QStringLiteral("gravacao"), SIGTERM);
        QVERIFY2(saida.terminou, "the program did not end");
        QCOMPARE(saida.status, QProcess::NormalExit);
        QCOMPARE(saida.codigo, 0);
        QCOMPARE(saida.linhas, (QList<QByteArray>{"pronto", "fim 0"}));
        {
            QSqlDatabase db = novaConexaoFirebird(QStringLiteral("confere"), local);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QCOMPARE(valor(db, kCodigos), QStringLiteral("41112020000,41113050100,41721010200"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("confere"));
    }

private:
    static QString valorEmbutido(const QString &banco)
    {
        QString lido;
        {
            QSqlDatabase db = novaConexaoFirebird(QStringLiteral("confere"), banco);
            lido = db.open() ? valor(db, kCodigos) : db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("confere"));
        return lido;
    }
};

QTEST_GUILESS_MAIN(TstSinais)
#include "tst_sinais.moc"
