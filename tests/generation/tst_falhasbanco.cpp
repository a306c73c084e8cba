// The database going away or refusing rows under the program: a connection shut
// down from outside (as a server restart does) before or during a save or a run,
// and rows locked by another writer. Every case asserts what the user is told and
// that no data changed but what was meant to.
#include "common/EscritorConcorrente.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Formatos.h"
#include "frame/LocalizaEmpresa.h"
#include "generation/GeracaoAnual.h"
#include "relations/BaseRelacionar.h"
#include "relations/ClassificacaoFuncao365.h"
#include "relations/TextosRelacao.h"
#include "relations/VinculosSiope.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QString kRecusou = QStringLiteral("A base de dados recusou %1 registro(s) e nenhuma alteração foi gravada; "
                                        "todas continuam pendentes.\r\rPrimeiro erro:\r");
const QString kDesfazerFalhou = QStringLiteral("\r\rA transação também não pôde ser desfeita:\r");
const QString kSucesso = QStringLiteral("Arquivos Gerados Com Sucesso!");

qlonglong anexo(ExerciseConnection &conexao)
{
    QSqlQuery q(conexao.database());
    if (!q.exec(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Ends an attachment from another connection, as an administrator or a server
// restart does: the program's connection still looks open and fails every call.
void derruba(const QString &banco, qlonglong id)
{
    DatabaseConnection outro(banco);
    outro.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));
}

QString valorNoBanco(const QString &banco, const QString &sql)
{
    DatabaseConnection conexao(banco);
    const QVariant valor = conexao.scalar(sql);
    return valor.isNull() ? QStringLiteral("<null>") : valor.toString().trimmed();
}

// Watches an attachment from a thread of its own and shuts it down as soon as one of
// its UPDATEs waits on a lock: the connection is lost in the middle of a save, at a
// point the test knows. Should the wait never come, it ends the lock holder instead
// after a while, so that a fault fails the test rather than hanging it.
class DerrubaQuandoEsperar
{
public:
    DerrubaQuandoEsperar(const QString &banco, qlonglong vitima, qlonglong bloqueador)
        : m_thread([this, banco, vitima, bloqueador] { vigia(banco, vitima, bloqueador); })
    {
    }
    ~DerrubaQuandoEsperar()
    {
        m_fim = true;
        m_thread.join();
    }
    bool derrubou() const { return m_derrubou; }

private:
    void vigia(const QString &banco, qlonglong vitima, qlonglong bloqueador)
    {
        DatabaseConnection monitor(banco);
        const QString espera = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = %1 "
                                              "AND MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH 'UPDATE'")
                                   .arg(vitima);
        for (int volta = 0; !m_fim; ++volta) {
            // Each look is a transaction of its own, so the monitoring tables are read afresh.
            monitor.db().transaction();
            const int esperando = monitor.scalar(espera).toInt();
            monitor.db().commit();
            if (esperando > 0 || volta == 3000) {
                // Told before the deletion: the save returns as soon as it takes effect.
                m_derrubou = esperando > 0;
                const qlonglong alvo = esperando > 0 ? vitima : bloqueador;
                monitor.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(alvo));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_derrubou{false};
    std::thread m_thread;
};

} // namespace

class TstFalhasBanco : public QObject
{
    Q_OBJECT

    BaseRelacionar m_base;

    QString saida() const { return m_base.pasta() + QStringLiteral("/SIOPE.csv"); }

    static QByteArray conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(m_base.prepara(), QString());
    }

    void init()
    {
        AppControl::reset();
        XML_DESPESA.clear();
        QVERIFY(m_base.restaura());
    }

    // The connection was shut down since it was last used: the save or run finds it
    // broken, connects again once and goes on as if nothing had happened.
    void conexaoPerdidaAntesReconecta_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::newRow("relation editor, current exercise") << "relacao";
        QTest::newRow("relation editor, next exercise") << "relacao seguinte";
        QTest::newRow("function 365 classification") << "funcao 365";
        QTest::newRow("funding-link groups") << "vinculos";
        QTest::newRow("generation run") << "geracao";
        QTest::newRow("entity search of the generation window") << "pesquisa";
    }

    void conexaoPerdidaAntesReconecta()
    {
        QFETCH(QString, operacao);
        const BuiltExercise &b = m_base.built();
        if (operacao.startsWith(u"relacao")) {
            const bool seguinte = operacao.endsWith(u"seguinte");
            Editor editor;
            QVERIFY(editor.abre(TipoRelacao::Receita, seguinte ? Exercicio::Seguinte : Exercicio::Atual));
            ClientDataSet &grade = editor.rel.gradeAtiva();
            const int ficha = seguinte ? 23 : 1;
            QVERIFY(grade.locate({QStringLiteral("FICHA")}, {ficha}));
            Relacionamento::gravaCodigo(grade, QStringLiteral("41721010200"));
            ExerciseConnection &conexao = seguinte ? editor.tdm.ConexaoSeg : editor.tdm.Conexao;
            derruba(seguinte ? b.followingDb : b.currentDb, anexo(conexao));

            QVERIFY(editor.rel.btnOKClick());
            QCOMPARE(editor.dialogs.texts(),
                     QStringList{seguinte ? TextosRelacao::kSalvoSeguinte : TextosRelacao::kSalvoAtual});
            QCOMPARE(grade.changeCount(), 0);
            QCOMPARE(valorNoBanco(seguinte ? b.followingDb : b.currentDb,
                                  QStringLiteral("SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA = %1").arg(ficha)),
                     QStringLiteral("41721010200"));
        } else if (operacao == u"funcao 365") {
            ScriptedDialogs dialogs;
            Tdm tdm;
            ClassificacaoFuncao365 c(tdm);
            c.abre();
            QVERIFY(c.Q_FICHA.locate({QStringLiteral("FICHA")}, {106}));
            QVERIFY(c.alterna(c.Q_FICHA.position(), ClassificacaoFuncao365::kCreche));
            derruba(b.currentDb, anexo(tdm.Conexao));

            QVERIFY(c.salva());
            QVERIFY(dialogs.shown.isEmpty());
            QCOMPARE(valorNoBanco(b.currentDb, QStringLiteral("SELECT EDCRECHE || EDPREESCOLA FROM DESDIS WHERE FICHA = 106")),
                     QStringLiteral("SN"));
        } else if (operacao == u"vinculos") {
            ScriptedDialogs dialogs;
            Tdm tdm;
            VinculosSiope vinculos(tdm);
            const QStringList itens = vinculos.grupos();
            QVERIFY(!itens.isEmpty());
            derruba(b.currentDb, anexo(tdm.Conexao));

            QList<bool> marcados(itens.size(), false);
            marcados[0] = true;
            QVERIFY(runCommand([&] { vinculos.salva(itens, marcados); }));
            QCOMPARE(dialogs.texts(), QStringList{VinculosSiope::kMsgSalvos});
            QCOMPARE(valorNoBanco(b.currentDb, QStringLiteral("SELECT SIOPE_VINCULO FROM CADCLI")),
                     VinculosSiope::codigo(itens.first()));
        } else if (operacao == u"pesquisa") {
            ScriptedDialogs dialogs;
            Tdm tdm;
            QVERIFY(tdm.DataModuleCreate());
            derruba(b.currentDb, anexo(tdm.Conexao));

            TFrmPesquisaEmpresa pesquisa(tdm);
            pesquisa.FormShow();
            QVERIFY(dialogs.shown.isEmpty());
            QCOMPARE(pesquisa.cdsLocEmpresa.rowCount(),
                     valorNoBanco(b.currentDb, QStringLiteral("SELECT COUNT(*) FROM TABEMPRESA")).toInt());
            QVERIFY(pesquisa.cdsLocEmpresa.rowCount() > 0);
        } else {
            ScriptedDialogs dialogs;
            ScriptedGeracaoUi ui;
            ui.edCaminho = saida();
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            const QByteArray primeira = conteudo(saida());
            derruba(b.currentDb, anexo(tdm.Conexao));
            derruba(b.followingDb, anexo(tdm.ConexaoSeg));
            dialogs.shown.clear();

            run.btnGeraArqClick();
            QStringList avisos;
            for (const ScriptedDialogs::Shown &caixa : std::as_const(dialogs.shown)) {
                if (caixa.kind != QLatin1String("ask"))  // the offers of the not-imported reports
                    avisos << caixa.text;
            }
            QCOMPARE(avisos, QStringList{kSucesso});
            QCOMPARE(conteudo(saida()), primeira);
            QVERIFY(primeira.size() > 1000);
        }
    }

    // The connection is lost in the middle of a save, while it waits on a row another
    // writer holds: one message says how many rows were refused, why, and that the
    // rollback failed too; nothing is stored; every change stays pending, and the next
    // save connects again and stores them.
    void conexaoPerdidaDuranteGravacao_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::newRow("relation editor") << "relacao";
        QTest::newRow("function 365 classification") << "funcao 365";
        QTest::newRow("funding-link groups") << "vinculos";
    }

    void conexaoPerdidaDuranteGravacao()
    {
        QFETCH(QString, operacao);
        const QString banco = m_base.built().currentDb;
        ScriptedDialogs dialogs;
        Tdm tdm;
        UiRoteirizada ui;
        std::unique_ptr<Relacionamento> rel;
        std::unique_ptr<ClassificacaoFuncao365> c;
        std::unique_ptr<VinculosSiope> vinculos;
        QStringList itens;
        QList<bool> marcados;
        QString bloqueio;    // the other writer's update, left uncommitted
        QString consulta;    // what the database holds afterwards
        QString antes;
        QString depois;      // after the second save
        std::function<bool()> salva;
        std::function<int()> pendentes;

        if (operacao == u"relacao") {
            rel = std::make_unique<Relacionamento>(tdm, ui);
            rel->setTipo(TipoRelacao::Receita);
            QVERIFY(rel->FormShow());
            ClientDataSet &grade = rel->gradeAtiva();
            for (int ficha : {1, 2, 3}) {
                QVERIFY(grade.locate({QStringLiteral("FICHA")}, {ficha}));
                Relacionamento::gravaCodigo(grade, QStringLiteral("4172101020%1").arg(ficha));
            }
            bloqueio = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = 'OUTRO' WHERE FICHA = 2");
            consulta = QStringLiteral("SELECT LIST(COALESCE(CONTA_SIOPE, '-'), ',') FROM "
                                      "(SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA IN (1, 2, 3) ORDER BY FICHA)");
            depois = QStringLiteral("41721010201,41721010202,41721010203");
            salva = [&] { return rel->btnOKClick(); };
            pendentes = [&] { return rel->gradeAtiva().changeCount(); };
        } else if (operacao == u"funcao 365") {
            c = std::make_unique<ClassificacaoFuncao365>(tdm);
            c->abre();
            for (int ficha : {104, 105, 106}) {
                QVERIFY(c->Q_FICHA.locate({QStringLiteral("FICHA")}, {ficha}));
                QVERIFY(c->alterna(c->Q_FICHA.position(), ClassificacaoFuncao365::kPreEscola));
            }
            bloqueio = QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N' WHERE FICHA = 105");
            consulta = QStringLiteral("SELECT LIST(F, ',') FROM (SELECT EDCRECHE || EDPREESCOLA AS F FROM DESDIS "
                                      "WHERE FICHA IN (104, 105, 106) ORDER BY FICHA)");
            depois = QStringLiteral("NS,NN,NS");
            salva = [&] { return c->salva(); };
            pendentes = [&] { return c->Q_FICHA.changeCount(); };
        } else {
            vinculos = std::make_unique<VinculosSiope>(tdm);
            itens = vinculos->grupos();
            marcados = QList<bool>(itens.size(), true);
            bloqueio = QStringLiteral("UPDATE CADCLI SET CLNT1 = CLNT1");
            consulta = QStringLiteral("SELECT COALESCE(SIOPE_VINCULO, '-') FROM CADCLI");
            depois = VinculosSiope::codigos(itens, marcados);
            salva = [&] { return runCommand([&] { vinculos->salva(itens, marcados); }); };
            pendentes = [] { return 0; };
        }
        antes = valorNoBanco(banco, consulta);
        const int pendentesAntes = pendentes();

        bool salvou = true;
        {
            DatabaseConnection outro(banco);
            QVERIFY(outro.db().transaction());
            outro.exec(bloqueio);
            const qlonglong idOutro = outro.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
            DerrubaQuandoEsperar vigia(banco, anexo(tdm.Conexao), idOutro);
            salvou = salva();
            QVERIFY(vigia.derrubou());
            outro.db().rollback();
        }

        QCOMPARE(dialogs.shown.size(), 1);
        const QString texto = dialogs.shown[0].text;
        QVERIFY2(texto.contains(QStringLiteral("connection shutdown")), qPrintable(texto));
        if (operacao == u"vinculos") {
            QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Error);  // the platform's error box
            QVERIFY(!salvou);
        } else {
            // Rows sent before the connection went were accepted, then undone with the rest.
            const int recusadas = QRegularExpression(QStringLiteral("recusou (\\d+) registro")).match(texto).captured(1).toInt();
            QVERIFY(recusadas > 0 && recusadas <= pendentesAntes);
            if (operacao == u"relacao")
                QCOMPARE(recusadas, ERROS_GRAVACAO);
            QVERIFY2(texto.startsWith(QStringLiteral("Ocorreram Problemas...\r") + kRecusou.arg(recusadas)), qPrintable(texto));
            QVERIFY2(texto.contains(kDesfazerFalhou), qPrintable(texto));
            QCOMPARE(pendentes(), pendentesAntes);
        }
        QVERIFY(tdm.Transacao == nullptr);
        QVERIFY(!AppControl::endRequested());
        QCOMPARE(valorNoBanco(banco, consulta), antes);

        // The next save finds the connection broken, opens it again and stores everything.
        dialogs.shown.clear();
        QVERIFY(salva());
        QCOMPARE(pendentes(), 0);
        QCOMPARE(valorNoBanco(banco, consulta), depois);
        QVERIFY(dialogs.shown.size() <= 1);
        if (!dialogs.shown.isEmpty())
            QVERIFY(!dialogs.shown[0].text.contains(QStringLiteral("connection")));
    }

    // Another writer changed the same rows and committed while the save waited for
    // them: Firebird refuses the row the save waited for. The user gets one message
    // naming how many and why, never one box per row; the rows stay pending and
    // nothing is stored. The function 365 window gives it the suite's deadlock box and ends the
    // program, as its translation always did; the relation editor, whose pending rows
    // would be lost, gives the general box and goes on.
    void bloqueioUmaMensagemPorGravacao_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QString>("inicio");  // how the one box begins
        QTest::addColumn<bool>("encerra");
        QTest::newRow("relation editor") << "relacao" << QStringLiteral("Ocorreram Problemas...\r") << false;
        QTest::newRow("function 365 classification")
            << "funcao 365" << QStringLiteral("Ocorreram Problemas e o sistema será finalizado!") << true;
    }

    void bloqueioUmaMensagemPorGravacao()
    {
        QFETCH(QString, operacao);
        QFETCH(QString, inicio);
        QFETCH(bool, encerra);
        const QString banco = m_base.built().currentDb;
        ScriptedDialogs dialogs;
        Tdm tdm;
        UiRoteirizada ui;
        std::unique_ptr<Relacionamento> rel;
        std::unique_ptr<ClassificacaoFuncao365> c;
        ClientDataSet *dados = nullptr;
        QString conflito;
        QString consulta;
        int conflitantes = 0;
        std::function<bool()> salva;
        bool salvaRetorna = true;  // what the save returns when rows are refused

        if (operacao == u"relacao") {
            rel = std::make_unique<Relacionamento>(tdm, ui);
            rel->setTipo(TipoRelacao::Receita);
            QVERIFY(rel->FormShow());
            dados = &rel->gradeAtiva();
            for (int linha = 0; linha < dados->rowCount(); ++linha) {
                dados->setPosition(linha);
                Relacionamento::gravaCodigo(*dados, QStringLiteral("41990000000"));
            }
            conflitantes = dados->rowCount();
            conflito = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = 'OUTRO' WHERE EXTRA = 'N' "
                                      "AND SUBSTRING(CODRE FROM 1 FOR 4) <> '9510'");
            consulta = QStringLiteral("SELECT COUNT(*) FROM RECDIS WHERE CONTA_SIOPE = 'OUTRO'");
            salva = [&] { return rel->btnOKClick(); };
        } else {
            c = std::make_unique<ClassificacaoFuncao365>(tdm);
            c->abre();
            dados = &c->Q_FICHA;
            for (int linha = 0; linha < dados->rowCount(); ++linha)
                QVERIFY(c->alterna(linha, ClassificacaoFuncao365::kCreche));
            conflitantes = dados->rowCount();
            conflito = QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N', EDPREESCOLA = 'N' WHERE FICHA IN "
                                      "(SELECT FICHA FROM DESDIS WHERE CFPRO LIKE '12.365%')");
            consulta = QStringLiteral("SELECT COUNT(*) FROM DESDIS WHERE CFPRO LIKE '12.365%' AND EDCRECHE = 'N' "
                                      "AND EDPREESCOLA = 'N'");
            salva = [&] { return c->salva(); };
            salvaRetorna = false;
        }
        QVERIFY(conflitantes > 1);
        const int pendentesAntes = dados->changeCount();

        // The other writer holds the rows when the save reaches them, and commits while
        // the save waits: the row the save waited for is refused; the others, written
        // after that commit, go through in a read-committed transaction. Refused rows roll
        // the whole save back.
        QSqlDatabase db = tdm.Conexao.database();
        QVERIFY(db.transaction());
        tdm.Transacao = &tdm.Conexao;
        EscritorConcorrente outro(banco, conflito, firebirdAttachmentId(db));
        QVERIFY2(outro.segura(), qPrintable(outro.erro()));
        QCOMPARE(salva(), salvaRetorna);
        outro.wait();
        QVERIFY(outro.viuEspera());

        QCOMPARE(dialogs.shown.size(), 1);
        const QString texto = dialogs.shown[0].text;
        QVERIFY2(texto.startsWith(inicio), qPrintable(texto));
        QVERIFY2(texto.contains(kRecusou.arg(1)), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("update conflicts with concurrent update")), qPrintable(texto));
        QCOMPARE(AppControl::endRequested(), encerra);
        QCOMPARE(dados->changeCount(), pendentesAntes);
        QVERIFY(tdm.Transacao == nullptr);
        // Every row as the other writer left it.
        QCOMPARE(valorNoBanco(banco, consulta), QString::number(outro.linhas()));
    }
};

QTEST_MAIN(TstFalhasBanco)
#include "tst_falhasbanco.moc"
