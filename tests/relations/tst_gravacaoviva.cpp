// A relation editor's save whose connection dies under it, or that waits on another
// user's lock, leaves the program alive: the windows go on painting while it waits,
// a lock is waited for without limit, and a connection that no longer answers (its
// attachment deleted by an administrator while the server keeps the socket open and
// unread, or a server that stops answering) ends in the lost-connection message with
// every row still pending, within 30 seconds; the next save connects again. The
// network's faults come from a relay between the program and the Firebird server.
#include "common/PastaNoServidor.h"
#include "common/RetransmissorTcp.h"
#include "common/VigiaApressada.h"
#include "firebird/ClientLibrary.h"
#include "firebird/Firebird.h"
#include "frame/DatabaseSettings.h"
#include "frame/UAguardeVista.h"
#include "relations/BaseRelacionar.h"
#include "relations/TextosRelacao.h"
#include "relations/URelacionar.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

const QString kRecusou = QStringLiteral("Ocorreram Problemas...\rA base de dados recusou ");
const QString kCodigoNovo = QStringLiteral("41112020000");
// Revenue fichas without a code, below an account of the demo: a save of some thousand rows.
constexpr int kFichas = 5000;
constexpr int kFichaTravada = 102500;  // one in the middle, in key order

const char *const kMaisFichas = R"SQL(EXECUTE BLOCK AS
    DECLARE I INTEGER = 0;
BEGIN
    WHILE (I < {FICHAS}) DO
    BEGIN
        INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, VLPREV)
        VALUES (100001 + :I, '1112.02.00.00', 1, 'N', '101', '0001', NULL, 10.00);
        I = I + 1;
    END
END)SQL";

QStringList g_chamadas;
QMutex g_chamadasTrava;
void anotaChamada(const char *chamada)
{
    QMutexLocker trava(&g_chamadasTrava);
    g_chamadas << QString::fromLatin1(chamada);
}
int vezes(const char *chamada)
{
    QMutexLocker trava(&g_chamadasTrava);
    return int(g_chamadas.count(QString::fromLatin1(chamada)));
}

// The first value of a statement on a connection of its own; as the server's
// administrator (SYSDBA, whose password the test script sets) with administrador.
QString valor(const QString &local, const QString &sql, bool administrador = false)
{
    const QString nome = QStringLiteral("confere_%1").arg(quintptr(QThread::currentThreadId()));
    QString lido;
    {
        QSqlDatabase db = novaConexaoFirebird(nome, local);
        if (administrador) {
            const QString senha = qEnvironmentVariable("SIOPE_FB_SYSDBA_PASSWORD");
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(senha.isEmpty() ? QStringLiteral("masterkey") : senha);
        }
        QSqlQuery q(db);
        lido = db.open() && q.exec(sql) && q.next() ? q.value(0).toString() : db.lastError().text() + q.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return lido;
}

// Another user, on a thread and a connection of its own: it changes a row and keeps
// its transaction open until told to roll it back, or until a limit, so that a fault
// of the program fails the test rather than hanging it.
class OutroUsuario : public QThread
{
public:
    OutroUsuario(QString local, QString instrucao) : m_local(std::move(local)), m_instrucao(std::move(instrucao))
    {
        start();
        m_pronto.acquire();
    }
    ~OutroUsuario() override
    {
        solta();
        wait();
    }
    bool segura() const { return m_segura; }
    QString erro() const { return m_erro; }
    void solta() { m_solta.release(); }

protected:
    void run() override
    {
        const QString nome = QStringLiteral("outro_%1").arg(quintptr(this));
        {
            QSqlDatabase db = novaConexaoFirebird(nome, m_local);
            QSqlQuery q(db);
            m_segura = db.open() && db.transaction() && q.exec(m_instrucao);
            if (!m_segura)
                m_erro = db.lastError().text() + q.lastError().text();
            m_pronto.release();
            if (m_segura) {
                m_solta.tryAcquire(1, 60000);
                db.rollback();
            }
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }

private:
    QString m_local, m_instrucao;
    QSemaphore m_pronto, m_solta;
    bool m_segura = false;
    QString m_erro;
};

// Whether the attachment's UPDATE runs and waits: the same statement active at three
// looks in a row, each a transaction of its own so that it sees afresh.
bool atualizacaoEsperando(const QString &local, qint64 anexo)
{
    const QString nome = QStringLiteral("monitor_%1").arg(quintptr(QThread::currentThreadId()));
    int vezesSeguidas = 0;
    qint64 anterior = -1;
    {
        QSqlDatabase monitor = novaConexaoFirebird(nome, local);
        if (monitor.open()) {
            for (int volta = 0; volta < 3000 && vezesSeguidas < 3; ++volta) {
                QSqlQuery q(monitor);
                const qint64 instrucao =
                    q.exec(QStringLiteral("SELECT MIN(MON$STATEMENT_ID) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = %1 "
                                          "AND MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH 'UPDATE'")
                               .arg(anexo))
                            && q.next() && !q.isNull(0)
                        ? q.value(0).toLongLong()
                        : -1;
                vezesSeguidas = instrucao >= 0 && instrucao == anterior ? vezesSeguidas + 1 : (instrucao >= 0 ? 1 : 0);
                anterior = instrucao;
                QThread::msleep(20);
            }
            monitor.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return vezesSeguidas >= 3;
}

} // namespace

class TstGravacaoViva : public QObject
{
    Q_OBJECT

    QString m_servidor;

    // The demo in a folder of its own with kFichas more revenue fichas; with a server,
    // owned by the server's user and reached at servidor (host or host/port).
    static BuiltExercise prepara(const QTemporaryDir &pasta, const QString &servidor)
    {
        BuildOptions opcoes;
        opcoes.folder = pasta.path();
        opcoes.year = 2015;
        const BuiltExercise built = buildExercise(opcoes);
        {
            DatabaseConnection banco(built.currentDb);
            banco.exec(QString::fromUtf8(kMaisFichas).replace(QStringLiteral("{FICHAS}"), QString::number(kFichas)));
        }
        if (servidor.isEmpty() || !entregaAoServidor(pasta.path(), servidor))
            definePastaPrograma(pasta.path() + QLatin1Char('/'));
        return built;
    }

    bool semServidor()
    {
        if (!m_servidor.isEmpty())
            return false;
        if (qEnvironmentVariableIsSet("CI"))
            qFatal("SIOPE_FB_SERVER is not set: the test script did not start the Firebird server");
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_servidor = qEnvironmentVariable("SIOPE_FB_SERVER");
    }

    void cleanup()
    {
        firebird::setCallWatcher(nullptr);
        definePastaPrograma(QString());
        XML_DESPESA.clear();
        AppControl::reset();
    }

    // The save of some thousand rows waits for a row another user holds when its
    // connection dies: its attachment is deleted and the server's answer never comes
    // back (the relay holds it, as Firebird was seen to keep such a socket unread), or
    // the server stops answering altogether. The save ends with the lost-connection
    // message, every row pending, nothing stored, within 30 seconds; the next save,
    // with the network back, connects again and stores every row.
    void conexaoMortaDuranteGravacao_data()
    {
        QTest::addColumn<bool>("anexoApagado");
        QTest::newRow("attachment deleted, socket left unread") << true;
        QTest::newRow("server no longer answers") << false;
    }

    void conexaoMortaDuranteGravacao()
    {
        QFETCH(bool, anexoApagado);
        if (semServidor())
            QSKIP("no Firebird server (run the tests through scripts/test.sh)");
        RetransmissorTcp rede;
        QVERIFY(rede.porta() != 0);
        QTemporaryDir pasta;
        const BuiltExercise built = prepara(pasta, QStringLiteral("127.0.0.1/%1").arg(rede.porta()));
        const QString direto = m_servidor + QLatin1Char(':') + built.currentDb;
        const QString semCodigo = QStringLiteral("SELECT COUNT(*) FROM RECDIS WHERE FICHA > 100000 AND CONTA_SIOPE IS NULL");
        QCOMPARE(valor(direto, semCodigo), QString::number(kFichas));

        ScriptedDialogs dialogs;
        Tdm tdm;
        UiRoteirizada ui;
        Relacionamento rel(tdm, ui);
        rel.setTipo(TipoRelacao::Receita);
        QVERIFY(rel.FormShow());
        ClientDataSet &grade = rel.gradeAtiva();
        for (int linha = 0; linha < grade.rowCount(); ++linha) {
            grade.setPosition(linha);
            if (grade.text(QStringLiteral("CONTA_SIOPE")).isEmpty())
                Relacionamento::gravaCodigo(grade, kCodigoNovo);
        }
        const int pendentes = grade.changeCount();
        QVERIFY(pendentes >= kFichas);
        const qint64 anexo = firebirdAttachmentId(tdm.Conexao.database());
        QVERIFY(anexo > 0);

        OutroUsuario outro(direto, QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = 'OUTRO' WHERE FICHA = %1").arg(kFichaTravada));
        QVERIFY2(outro.segura(), qPrintable(outro.erro()));
        std::atomic<bool> terminou{false};
        std::atomic<bool> falhou{false};
        std::thread falha([&] {
            if (atualizacaoEsperando(direto, anexo)) {
                falhou = true;
                if (anexoApagado) {
                    rede.congelaAtuais();
                    // Only the administrator may end another's attachment.
                    valor(direto, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(anexo),
                          true);
                } else {
                    rede.congelaTudo();
                }
            }
            // Without the watchdog the save would wait for ever: the network comes back
            // after a while, so that the test fails instead of hanging.
            for (int i = 0; i < 450 && !terminou; ++i)
                QThread::msleep(100);
            rede.descongela();
            outro.solta();
        });
        QElapsedTimer relogio;
        relogio.start();
        rel.btnOKClick();
        const qint64 decorrido = relogio.elapsed();
        terminou = true;
        falha.join();
        rede.descongela();
        outro.solta();

        QVERIFY2(falhou, "the save never waited for the other user's row");
        qInfo("the save ended %.1f s after it began", decorrido / 1000.0);
        QVERIFY2(decorrido < 30000, qPrintable(QStringLiteral("the lost connection took %1 ms").arg(decorrido)));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.shown[0].text.startsWith(kRecusou), qPrintable(dialogs.shown[0].text));
        QCOMPARE(grade.changeCount(), pendentes);
        QVERIFY(tdm.Transacao == nullptr);
        QVERIFY(!AppControl::endRequested());
        QCOMPARE(valor(direto, semCodigo), QString::number(kFichas));

        // With the network back, the next save connects again and stores every row.
        dialogs.shown.clear();
        QVERIFY(rel.btnOKClick());
        QCOMPARE(dialogs.texts(), QStringList{TextosRelacao::kSalvoAtual});
        QCOMPARE(grade.changeCount(), 0);
        QCOMPARE(valor(direto, semCodigo), QStringLiteral("0"));
    }

    // The save waits for a row another user holds, through the embedded engine and
    // through a server whose watchdog asks about the connection all along: the windows
    // go on painting (a timer of the window thread ticks, the wait window is shown and
    // painted), and the save waits as long as the other user holds the row, then
    // stores everything.
    void gravacaoEsperandoTravaSeguePintando_data()
    {
        QTest::addColumn<bool>("servidor");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

    void gravacaoEsperandoTravaSeguePintando()
    {
        QFETCH(bool, servidor);
        if (servidor && semServidor())
            QSKIP("no Firebird server (run the tests through scripts/test.sh)");
        QTemporaryDir pasta;
        const BuiltExercise built = prepara(pasta, servidor ? m_servidor : QString());
        const QString local = servidor ? m_servidor + QLatin1Char(':') + built.currentDb : built.currentDb;
        const VigiaApressada vigia;

        ScriptedDialogs dialogs;
        Tdm tdm;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(TipoRelacao::Receita);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        ClientDataSet &grade = janela.relacionamento().gradeAtiva();
        QTRY_VERIFY(grade.rowCount() > 0);
        for (int ficha : {1, 2, 3}) {
            QVERIFY(grade.locate({QStringLiteral("FICHA")}, {ficha}));
            Relacionamento::gravaCodigo(grade, QStringLiteral("4172101020%1").arg(ficha));
        }
        dialogs.shown.clear();

        OutroUsuario outro(local, QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = 'OUTRO' WHERE FICHA = 2"));
        QVERIFY2(outro.segura(), qPrintable(outro.erro()));

        // What the window thread does while the save waits.
        bool gravando = false;
        int batidas = 0;
        bool aguardeVisivel = false;
        int pinturas = 0;
        struct ContaPinturas : QObject
        {
            int *pinturas;
            bool *gravando;
            bool eventFilter(QObject *objeto, QEvent *evento) override
            {
                if (*gravando && evento->type() == QEvent::Paint && objeto->inherits("TfrmAguardeVista"))
                    ++*pinturas;
                return false;
            }
        } conta;
        conta.pinturas = &pinturas;
        conta.gravando = &gravando;
        qApp->installEventFilter(&conta);
        g_chamadas.clear();
        firebird::setCallWatcher(anotaChamada);
        QTimer relogio;
        relogio.setInterval(50);
        connect(&relogio, &QTimer::timeout, this, [&] {
            if (!gravando)
                return;
            ++batidas;
            if (auto *aguarde = janela.findChild<TfrmAguardeVista *>())
                aguardeVisivel = aguardeVisivel || aguarde->isVisible();
            // The other user lets go once the wait was long enough to be seen, and, on the
            // server, the watchdog asked about the connection a few times meanwhile.
            if (batidas >= 20 && (!servidor || vezes("isc_attach_database") >= 3))
                outro.solta();
        });
        relogio.start();
        gravando = true;
        janela.btnOKClick();
        gravando = false;
        relogio.stop();
        firebird::setCallWatcher(nullptr);
        qApp->removeEventFilter(&conta);

        QVERIFY2(batidas >= 20, qPrintable(QStringLiteral("the window thread ticked %1 times while the save waited").arg(batidas)));
        QVERIFY(aguardeVisivel);
        QVERIFY(pinturas > 0);
        if (servidor)
            QVERIFY(vezes("isc_attach_database") >= 3);
        QCOMPARE(dialogs.texts(), QStringList{TextosRelacao::kSalvoAtual});
        QCOMPARE(grade.changeCount(), 0);
        QCOMPARE(valor(local, QStringLiteral("SELECT LIST(CONTA_SIOPE, ',') FROM (SELECT CONTA_SIOPE FROM RECDIS "
                                             "WHERE FICHA IN (1, 2, 3) ORDER BY FICHA)")),
                 QStringLiteral("41721010201,41721010202,41721010203"));
    }
};

QTEST_MAIN(TstGravacaoViva)
#include "tst_gravacaoviva.moc"
