// The driver's connections: how they attach, their transactions, cancelling a running
// statement from another thread, the one gate of the client library calls, results
// that move back and forth.

#include "common/ServidorDosTestes.h"
#include "BaseFirebird.h"
#include "EsperaTrava.h"
#include "common/VigiaApressada.h"
#include "firebird/ClientLibrary.h"
#include "frame/DatabaseSettings.h"

#include <QMutex>
#include <QProcess>
#include <QSqlRecord>

namespace {

const char *const kTabela = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, VALOR INTEGER);\n"
                            "INSERT INTO T VALUES (1, 10);\nINSERT INTO T VALUES (2, 20);\n"
                            "INSERT INTO T VALUES (3, 30);\nINSERT INTO T VALUES (4, 40);\n"
                            "INSERT INTO T VALUES (5, 50);\n"
                            "CREATE ROLE LEITOR;\nGRANT LEITOR TO SYSDBA;\nGRANT ALL ON T TO PUBLIC;\n";

QMutex g_mutex;
QStringList g_chamadas;
void anotaChamada(const char *chamada)
{
    QMutexLocker lock(&g_mutex);
    g_chamadas << QString::fromLatin1(chamada);
}

QStringList chamadas()
{
    QMutexLocker lock(&g_mutex);
    return g_chamadas;
}

QVariant valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant(q.lastError().text());
    return q.value(0);
}

} // namespace

class TstConexaoFirebird : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QString m_driver;

    QSqlDatabase a() const { return QSqlDatabase::database(QStringLiteral("a"), false); }
    QSqlDatabase b() const { return QSqlDatabase::database(QStringLiteral("b"), false); }

    // A file of its own: one the embedded engine of this process has open is closed to
    // the server. The server runs as user firebird and must own it and its folder. Its
    // "host:path"; empty when it could not be made.
    static QString baseNoServidor(const QTemporaryDir &pasta, const QString &servidor)
    {
        const QString path = pasta.filePath(QStringLiteral("SERVIDOR.FDB"));
        const QString criada = criaBase(path, QStringLiteral("WIN1252"), QString::fromUtf8(kTabela));
        if (!criada.isEmpty() || QProcess::execute(QStringLiteral("chown"), {"-R", "firebird:firebird", pasta.path()}) != 0
            || QProcess::execute(QStringLiteral("chmod"), {"755", pasta.path()}) != 0) {
            qWarning("%s", qPrintable(criada));
            return {};
        }
        return servidor + u':' + path;
    }

    int valorDe(int id) { return valor(b(), QStringLiteral("SELECT VALOR FROM T WHERE ID = %1").arg(id)).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_driver = registerFirebirdDriver();
        m_path = m_dir.filePath(QStringLiteral("CONEXAO.FDB"));
        const QString criada = criaBase(m_path, QStringLiteral("WIN1252"), QString::fromUtf8(kTabela));
        QVERIFY2(criada.isEmpty(), qPrintable(criada));
        QVERIFY(abreBase(m_driver, QStringLiteral("a"), m_path).isOpen());
        QVERIFY(abreBase(m_driver, QStringLiteral("b"), m_path).isOpen());
    }

    void cleanupTestCase()
    {
        fechaBase(QStringLiteral("a"));
        fechaBase(QStringLiteral("b"));
    }

    void cleanup()
    {
        a().rollback();
        QSqlQuery volta(b());
        QVERIFY(volta.exec(QStringLiteral("UPDATE T SET VALOR = ID * 10")));
    }

    void idDaConexao()
    {
        const qint64 id = firebirdAttachmentId(a());
        QVERIFY(id > 0);
        QCOMPARE(valor(a(), QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong(), id);
        QVERIFY(firebirdAttachmentId(b()) != id);
        QCOMPARE(firebirdAttachmentId(QSqlDatabase()), 0);
    }

    // As the suite's programs attach: no connection character set; their
    // transactions read committed (newest version), waiting on locks, read-write.
    void parametros_data()
    {
        QTest::addColumn<bool>("transacaoDaConexao");
        QTest::newRow("statement alone") << false;
        QTest::newRow("in QSqlDatabase::transaction()") << true;
    }

    void parametros()
    {
        QFETCH(bool, transacaoDaConexao);
        if (transacaoDaConexao)
            QVERIFY(a().transaction());
        QSqlQuery q(a());
        QVERIFY2(q.exec(QStringLiteral(
                     "SELECT A.MON$CHARACTER_SET_ID, T.MON$ISOLATION_MODE, T.MON$LOCK_TIMEOUT, T.MON$READ_ONLY "
                     "FROM MON$ATTACHMENTS A JOIN MON$TRANSACTIONS T "
                     "ON T.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID WHERE T.MON$TRANSACTION_ID = CURRENT_TRANSACTION")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);   // NONE
        QCOMPARE(q.value(1).toInt(), 2);   // read committed, record version
        QCOMPARE(q.value(2).toInt(), -1);  // waits without limit
        QCOMPARE(q.value(3).toInt(), 0);
    }

    // Read committed: a transaction sees what another committed while it ran.
    void leConfirmadoPorOutra()
    {
        QVERIFY(a().transaction());
        QCOMPARE(valor(a(), QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")).toInt(), 10);
        QSqlQuery muda(b());
        QVERIFY(muda.exec(QStringLiteral("UPDATE T SET VALOR = 11 WHERE ID = 1")));
        QCOMPARE(valor(a(), QStringLiteral("SELECT VALOR FROM T WHERE ID = 1")).toInt(), 11);
        QVERIFY(a().commit());
    }

    // Outside QSqlDatabase::transaction() a statement that changes rows is committed as
    // soon as it ran; inside, the transaction decides, also for a statement prepared
    // before it began, which may run again after it ended.
    void transacoes()
    {
        QSqlQuery sozinha(a());
        QVERIFY(sozinha.exec(QStringLiteral("UPDATE T SET VALOR = 12 WHERE ID = 1")));
        QCOMPARE(valorDe(1), 12);

        QSqlQuery preparada(a());
        QVERIFY(preparada.prepare(QStringLiteral("UPDATE T SET VALOR = VALOR + 1 WHERE ID = ?")));
        preparada.addBindValue(2);
        QVERIFY(a().transaction());
        QVERIFY2(preparada.exec(), qPrintable(preparada.lastError().text()));
        QCOMPARE(preparada.numRowsAffected(), 1);
        QVERIFY(a().rollback());
        QCOMPARE(valorDe(2), 20);

        QVERIFY2(preparada.exec(), qPrintable(preparada.lastError().text()));
        QCOMPARE(valorDe(2), 21);
    }

    // A statement waiting for a row another transaction holds ends at once, with
    // Firebird's own error, when cancelled from another thread; its connection goes on.
    void cancelaDeOutraThread()
    {
        QVERIFY(!firebirdCancel(a()).cancel());  // nothing running: nothing to cancel
        QVERIFY(a().transaction());
        QSqlQuery trava(a());
        QVERIFY(trava.exec(QStringLiteral("UPDATE T SET VALOR = 0 WHERE ID = 3")));
        EsperaTrava espera(m_driver, m_path, QStringLiteral("UPDATE T SET VALOR = -1 WHERE ID = 3"));
        espera.start();
        QTRY_VERIFY_WITH_TIMEOUT(espera.conexao() != 0 || espera.isFinished(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(EsperaTrava::emExecucao(b(), espera.conexao()) || espera.isFinished(), 60000);
        QVERIFY(!espera.isFinished());

        g_chamadas.clear();
        firebird::setCallWatcher(anotaChamada);
        const bool cancelou = espera.cancelamento().cancel();
        QVERIFY(espera.wait(60000));
        firebird::setCallWatcher(nullptr);
        QVERIFY(cancelou);
        QVERIFY(!espera.executou());
        QVERIFY2(espera.erro().databaseText().contains(QLatin1String("operation was cancelled")),
                 qPrintable(espera.erro().text()));
        QVERIFY(espera.respondeDepois());
        QVERIFY(chamadas().contains(QLatin1String("fb_cancel_operation")));
        QVERIFY(a().rollback());
        QCOMPARE(valorDe(3), 30);
        // Its handle outlives the connection and then cancels nothing.
        QVERIFY(espera.cancelamento().isValid());
        QVERIFY(!espera.cancelamento().cancel());
    }

    // Every call of a connection's life passes the driver's one gate.
    void portaDasChamadas()
    {
        g_chamadas.clear();
        firebird::setCallWatcher(anotaChamada);
        {
            QSqlDatabase c = abreBase(m_driver, QStringLiteral("c"), m_path);
            QSqlQuery q(c);
            q.prepare(QStringLiteral("SELECT VALOR FROM T WHERE ID = ?"));
            q.addBindValue(4);
            q.exec();
            q.next();
            QCOMPARE(q.value(0).toInt(), 40);
        }
        fechaBase(QStringLiteral("c"));
        firebird::setCallWatcher(nullptr);
        const QStringList esperadas = {"isc_attach_database",  "isc_start_transaction", "isc_dsql_allocate_statement",
                                       "isc_dsql_prepare",     "isc_dsql_execute",      "isc_dsql_fetch",
                                       "isc_commit_transaction", "isc_dsql_free_statement", "isc_detach_database"};
        qsizetype de = 0;
        for (const QString &chamada : esperadas) {
            de = g_chamadas.indexOf(chamada, de);
            QVERIFY2(de >= 0, qPrintable(chamada + QStringLiteral(" not seen in order: ") + g_chamadas.join(u' ')));
        }
    }

    // More columns and parameters than the driver describes at first.
    void muitasColunasEParametros()
    {
        QStringList colunas;
        for (int i = 1; i <= 40; ++i)
            colunas << QStringLiteral("CAST(? AS INTEGER) * %1 AS C%1").arg(i);
        QSqlQuery q(a());
        QVERIFY2(q.prepare(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(colunas.join(QStringLiteral(", ")))),
                 qPrintable(q.lastError().text()));
        for (int i = 1; i <= 40; ++i)
            q.addBindValue(i);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.record().count(), 40);
        for (int i = 1; i <= 40; ++i)
            QCOMPARE(q.value(i - 1).toInt(), i * i);
    }

    // A statement that did not prepare does not run, and says why again.
    void execucaoSemPreparo()
    {
        QSqlQuery q(a());
        QVERIFY(!q.prepare(QStringLiteral("SELECT NADA FROM T WHERE ID = ?")));
        const QString erro = q.lastError().databaseText();
        QVERIFY(erro.contains(QLatin1String("NADA")));
        q.addBindValue(1);
        QVERIFY(!q.exec());
        QCOMPARE(q.lastError().databaseText(), erro);
        QVERIFY(!q.next());
    }

    void rolagem()
    {
        QSqlQuery q(a());
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM T ORDER BY ID")));
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 5);
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.seek(2));
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(q.previous());
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(!q.seek(9));
        QVERIFY(q.seek(4));
        QCOMPARE(q.value(0).toInt(), 5);
        QVERIFY(!q.next());

        QSqlQuery adiante(a());
        adiante.setForwardOnly(true);
        QVERIFY(adiante.exec(QStringLiteral("SELECT ID FROM T ORDER BY ID")));
        QVERIFY(adiante.seek(1));
        QCOMPARE(adiante.value(0).toInt(), 2);
        QVERIFY(!adiante.seek(0));
        QVERIFY(adiante.last());
        QCOMPARE(adiante.value(0).toInt(), 5);
    }

    // The role goes as the connection option QIBASE reads; a role the database does not
    // have leaves the connection without one, as Firebird treats it.
    void papel_data()
    {
        QTest::addColumn<QString>("opcoes");
        QTest::addColumn<QString>("papel");
        QTest::newRow("none") << QString() << QStringLiteral("NONE");
        QTest::newRow("granted role") << QStringLiteral("ISC_DPB_SQL_ROLE_NAME=LEITOR") << QStringLiteral("LEITOR");
        QTest::newRow("unknown role") << QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName") << QStringLiteral("NONE");
    }

    void papel()
    {
        QFETCH(QString, opcoes);
        QFETCH(QString, papel);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(m_driver, QStringLiteral("papel"));
            c.setDatabaseName(m_path);
            c.setUserName(QStringLiteral("SYSDBA"));
            c.setConnectOptions(opcoes);
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            QCOMPARE(valor(c, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed(), papel);
        }
        fechaBase(QStringLiteral("papel"));
    }

    // The engine's settings go as the connection option ISC_DPB_CONFIG; the embedded
    // engine takes the page cache of the attachment that opens a database first.
    void configuracaoDoMotor()
    {
        const QString caminho = m_dir.filePath(QStringLiteral("CACHE.FDB"));
        const QString criada = criaBase(caminho, QStringLiteral("WIN1252"));
        QVERIFY2(criada.isEmpty(), qPrintable(criada));
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(m_driver, QStringLiteral("motor"));
            c.setDatabaseName(caminho);
            c.setUserName(QStringLiteral("SYSDBA"));
            c.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName;ISC_DPB_CONFIG=DefaultDbCachePages=3000"));
            QVERIFY2(c.open(), qPrintable(c.lastError().text()));
            QCOMPARE(valor(c, QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).toInt(), 3000);
        }
        fechaBase(QStringLiteral("motor"));
    }

    // Closing a connection with a transaction and a query open ends both: the attachment
    // is gone, the query says so, and the connection opens again.
    void fechaComTrabalhoAberto()
    {
        QSqlDatabase c = abreBase(m_driver, QStringLiteral("fecha"), m_path);
        const qint64 id = firebirdAttachmentId(c);
        QVERIFY(c.transaction());
        QSqlQuery mudanca(c);
        QVERIFY(mudanca.exec(QStringLiteral("UPDATE T SET VALOR = 99 WHERE ID = 5")));
        QSqlQuery leitura(c);
        QVERIFY(leitura.exec(QStringLiteral("SELECT ID FROM T")));
        QVERIFY(leitura.next());
        c.close();
        const QString vivas = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id);
        QCOMPARE(valor(b(), vivas).toInt(), 0);
        QCOMPARE(valorDe(5), 50);
        QVERIFY(!leitura.isActive());
        QVERIFY(c.open());
        QCOMPARE(valor(c, QStringLiteral("SELECT VALOR FROM T WHERE ID = 5")).toInt(), 50);
        c = QSqlDatabase();
        mudanca = QSqlQuery();
        leitura = QSqlQuery();
        fechaBase(QStringLiteral("fecha"));
    }

    // A server connection whose statement waits is dropped by abort(): the wait ends.
    void abortaConexaoDoServidor()
    {
        SERVIDOR_DOS_TESTES(servidor)
        QTemporaryDir pasta;
        const QString local = baseNoServidor(pasta, servidor);
        QVERIFY(!local.isEmpty());
        {
            QSqlDatabase dono = novaConexaoFirebird(QStringLiteral("dono"), local);
            QVERIFY2(dono.open(), qPrintable(dono.lastError().text()));
            QVERIFY(dono.transaction());
            QSqlQuery trava(dono);
            QVERIFY2(trava.exec(QStringLiteral("UPDATE T SET VALOR = 0 WHERE ID = 1")), qPrintable(trava.lastError().text()));

            EsperaTrava espera(m_driver, local, QStringLiteral("UPDATE T SET VALOR = -1 WHERE ID = 1"), usuarioBanco(),
                               senhaBanco());
            espera.start();
            QTRY_VERIFY_WITH_TIMEOUT(espera.conexao() != 0 || espera.isFinished(), 60000);
            {
                // Watched from a connection of its own: the lock holder's transaction would see
                // the monitoring tables as they were at its first look, before the wait began.
                QSqlDatabase monitor = novaConexaoFirebird(QStringLiteral("monitor"), local);
                QVERIFY2(monitor.open(), qPrintable(monitor.lastError().text()));
                QTRY_VERIFY_WITH_TIMEOUT(EsperaTrava::emExecucao(monitor, espera.conexao()) || espera.isFinished(),
                                         60000);
            }
            fechaBase(QStringLiteral("monitor"));
            QVERIFY2(!espera.isFinished(), qPrintable(espera.erro().text()));
            QVERIFY(espera.cancelamento().abort());
            QVERIFY(espera.wait(60000));
            QVERIFY(!espera.executou());
            QVERIFY(!espera.respondeDepois());
            QVERIFY(dono.rollback());
        }
        fechaBase(QStringLiteral("dono"));
    }

    // A statement that merely takes long (seconds of work on the server) is asked about
    // again and again by the watchdog, which finds it at work, and it ends with its
    // answer: it is never taken for a dead connection.
    void instrucaoLongaNoServidorNaoEAbortada()
    {
        SERVIDOR_DOS_TESTES(servidor)
        QTemporaryDir pasta;
        const QString local = baseNoServidor(pasta, servidor);
        QVERIFY(!local.isEmpty());
        const VigiaApressada vigia;
        {
            QSqlDatabase longa = novaConexaoFirebird(QStringLiteral("longa"), local);
            QVERIFY2(longa.open(), qPrintable(longa.lastError().text()));
            const qint64 campos = valor(longa, QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS")).toLongLong();
            const qint64 colunas = valor(longa, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS")).toLongLong();
            QVERIFY(campos > 100 && colunas > 100);
            {
                QMutexLocker lock(&g_mutex);
                g_chamadas.clear();
            }
            firebird::setCallWatcher(anotaChamada);
            // Tens of millions of rows counted: seconds on the server, each question of the
            // watchdog (an attachment of its own) finding the statement at work.
            const QVariant contadas = valor(longa, QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B "
                                                                  "CROSS JOIN RDB$RELATION_FIELDS C"));
            firebird::setCallWatcher(nullptr);
            QCOMPARE(contadas.toLongLong(), campos * campos * colunas);
            QVERIFY2(chamadas().count(QStringLiteral("isc_attach_database")) >= 2,
                     "the statement ended before the watchdog asked about it twice");
            QCOMPARE(valor(longa, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).toInt(), 1);
        }
        fechaBase(QStringLiteral("longa"));
    }
};

QTEST_GUILESS_MAIN(TstConexaoFirebird)
#include "tst_conexaofirebird.moc"
