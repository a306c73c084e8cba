// The seven counts before a run: each stops it with its own warning, in order,
// and a complete demo database lets the run go on.
#include "common/DemoFixture.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "dataset/ObservadorInstrucoes.h"
#include "frame/Configuracao.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"

#include <QFile>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

// One demo fixture serves every test; each data row of contagens breaks one record, runs, then
// repairs it, so the next row starts from the complete database again.
class TstVerificacoes : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    QString banco(const QString &exercicio) const
    {
        // "N" picks the reported exercise's database; any other text, such as "N1" in the data
        // rows, picks the following exercise's.
        return exercicio == QLatin1String("N") ? m_demo->built.currentDb : m_demo->built.followingDb;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
    }

    void contagens_data()
    {
        QTest::addColumn<QString>("exercicio");
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("conserta");
        // Each row names the exercise whose database is changed, the statements that break it, the
        // statements run after the run, and the expected warning.
        QTest::addColumn<QString>("mensagem");  // empty: the run goes on

        // Each sem… statement empties one field of one record and its com… partner sets a value
        // again; the pair is used in both exercises.
        const QString semCodigoReceita = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 2");
        const QString comCodigoReceita = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = '41113050100' WHERE FICHA = 2");
        const QString semCodigoDespesa = QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = NULL WHERE FICHA = 101");
        const QString comCodigoDespesa = QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = '33190110000' WHERE FICHA = 101");
        const QString semCodigoDeducao = QStringLiteral("UPDATE RECORC_DEDUCOES SET CONTA_SIOPE = NULL WHERE FICHA = 5");
        const QString comCodigoDeducao = QStringLiteral("UPDATE RECORC_DEDUCOES SET CONTA_SIOPE = '49722010100' WHERE FICHA = 5");
        const QString semClasse = QStringLiteral("UPDATE DESDIS SET EDCRECHE = NULL, EDPREESCOLA = NULL WHERE FICHA = 104");
        const QString comClasse = QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'S', EDPREESCOLA = 'N' WHERE FICHA = 104");

        // Empty break and repair texts: split with SkipEmptyParts, they run no statement at all.
        QTest::newRow("complete database") << "N" << QString() << QString() << QString();
        QTest::newRow("revenue, reported exercise") << "N" << semCodigoReceita << comCodigoReceita
            << "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Anterior.";
        QTest::newRow("revenue, following exercise") << "N1" << semCodigoReceita << comCodigoReceita
            << "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Atual.";
        QTest::newRow("expense, reported exercise") << "N" << semCodigoDespesa << comCodigoDespesa
            << "Exsistem Registros sem Relacionamento na Despesa Adm Direta do Exercicio Anterior.";
        QTest::newRow("expense, following exercise") << "N1" << semCodigoDespesa << comCodigoDespesa
            << "Exsistem Registros sem Relacionamento na Despesa Adm Direta do Exercicio Atual.";
        QTest::newRow("deduction, reported exercise") << "N" << semCodigoDeducao << comCodigoDeducao
            << "Exsistem Registros sem Relacionamento na Receita de Dedução Adm Direta do Exercicio Anterior.";
        QTest::newRow("deduction, following exercise") << "N1" << semCodigoDeducao << comCodigoDeducao
            << "Exsistem Registros sem Relacionamento na Receita de Dedução Adm Direta do Exercicio Atual.";
        QTest::newRow("function 365 unclassified") << "N" << semClasse << comClasse
            << "Existe Fichas de Educação Infantil, Informe se são \"Creche\" ou \"Pré-Escola\"";
        // The same unclassified record, but in the following exercise's database: the row expects
        // the run to go on.
        QTest::newRow("function 365 unclassified in the following exercise only") << "N1" << semClasse << comClasse
            << QString();
        // One classification field 'N' and the other NULL: the row expects no warning.
        QTest::newRow("half classified counts as classified") << "N"
            << QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N', EDPREESCOLA = NULL WHERE FICHA = 104") << comClasse
            << QString();
        // The repair statement equals the break, so FICHA 21 is left without a code; the row
        // expects the run to go on anyway.
        QTest::newRow("revenue of account 9510 needs no code") << "N"
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 21")
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 21") << QString();
        QTest::newRow("extra-budgetary revenue needs no code") << "N"
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 22")
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = '41990010000' WHERE FICHA = 22") << QString();
        // As with FICHA 21, FICHA 113 is left without a code and the run still goes on.
        QTest::newRow("expense outside education needs no code") << "N"
            << QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = NULL WHERE FICHA = 113")
            << QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = NULL WHERE FICHA = 113") << QString();
        // Revenue and expense both unrelated: the revenue count comes first.
        QTest::newRow("first count wins") << "N" << semCodigoDespesa + QLatin1Char(';') + semCodigoReceita
            << comCodigoDespesa + QLatin1Char(';') + comCodigoReceita
            << "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Anterior.";
    }

    void contagens()
    {
        QFETCH(QString, exercicio);
        QFETCH(QString, quebra);
        QFETCH(QString, conserta);
        QFETCH(QString, mensagem);
        // Opens a connection of its own on the row's database for each call and runs every
        // statement of the text split on ';'.
        auto executa = [&](const QString &statements) {
            DatabaseConnection db(banco(exercicio));
            for (const QString &sql : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                db.exec(sql);
        };
        // The database is broken before the Tdm and the run are created.
        executa(quebra);

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = m_demo->dir.path() + QStringLiteral("/SIOPE.csv");
        // Both boxes unticked, so a run that passes every count ends with "Nenhum Arquivo para Ser
        // Exportado....!" yet still creates the output file.
        ui.edEmpresa = QStringLiteral("3");  // the counts ignore the entity and the ticks
        ui.chReceitas = false;
        ui.chDespesas = false;
        // Removing the output first makes its existence afterwards show whether this run wrote it.
        QFile::remove(ui.edCaminho);
        {
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            // The run and its Tdm end with this block, before the repair statements run.
            run.btnGeraArqClick();
        }
        // Repairing before any check means a failing comparison, which returns at once, still
        // leaves the database complete for the next row.
        executa(conserta);

        if (mensagem.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
            QVERIFY(QFile::exists(ui.edCaminho));
            return;
        }
        // Exactly one box: the row's warning, captioned "Aviso" and of the warning type.
        QCOMPARE(dialogs.texts(), QStringList{mensagem});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(dialogs.shown[0].type, Dialogs::DlgType::Warning);
        // The ui records the funcao365 event only in the rows whose warning is the infant
        // education one.
        QCOMPARE(ui.events.contains(QStringLiteral("funcao365")), mensagem.startsWith(QLatin1String("Existe Fichas")));
        // A stopped run writes no output file.
        QVERIFY(!QFile::exists(ui.edCaminho));
    }

    // The expense count (DESPESA_NIVEL over the whole exercise) runs on a connection of
    // its own: while it runs, what the window reads on the exercise's connection (the
    // entity search) answers at once instead of waiting for it. Here the procedure
    // counts until the test lets it go (or half a minute has passed).
    void contagemLongaDeixaAConexaoLivre()
    {
        // A fixture of its own, so the replaced DESPESA_NIVEL never touches the shared demo
        // databases; the shared fixture is put back in use at the end.
        DemoFixture propria;
        propria.use();
        {
            DatabaseConnection n(propria.built.currentDb);
            n.exec(QStringLiteral("CREATE TABLE SOLTA (X INTEGER)"));
            // The procedure loops until SOLTA holds a row or 30 seconds have passed, then returns
            // the DESDIS records that have a DESORC record.
            n.exec(QStringLiteral(
                "CREATE OR ALTER PROCEDURE DESPESA_NIVEL (DATAINI DATE, DATAFIM DATE) "
                "RETURNS (FICHA INTEGER, CATEC VARCHAR(12)) AS DECLARE FIM TIMESTAMP; BEGIN "
                "FIM = DATEADD(30 SECOND TO CAST('NOW' AS TIMESTAMP)); "
                "WHILE (NOT EXISTS (SELECT 1 FROM SOLTA) AND CAST('NOW' AS TIMESTAMP) < FIM) DO FIM = FIM; "
                "FOR SELECT D.FICHA, D.CATEC FROM DESDIS D WHERE EXISTS (SELECT 1 FROM DESORC O "
                "WHERE O.FICHA = D.FICHA) INTO :FICHA, :CATEC DO SUSPEND; END"));
            n.exec(QStringLiteral("GRANT SELECT ON DESORC TO PROCEDURE DESPESA_NIVEL"));
            n.exec(QStringLiteral("GRANT SELECT ON SOLTA TO PUBLIC"));
            n.exec(QStringLiteral("GRANT SELECT ON SOLTA TO PROCEDURE DESPESA_NIVEL"));
        }
        // Set by the statement observer and read by the timer; atomic since the two may run on
        // different threads.
        std::atomic<bool> contando = false;
        defineObservadorInstrucoes([&](const InstrucaoEnviada &i) {
            if (i.texto.contains(QLatin1String("DESPESA_NIVEL")))
                contando = true;
        });
        bool solta = false;
        const auto soltaContagem = [&] {
            // std::exchange lets only the first call insert the row, whether the timer below or
            // the 15 second fallback makes it.
            if (std::exchange(solta, true))
                return;
            DatabaseConnection n(propria.built.currentDb);
            n.exec(QStringLiteral("INSERT INTO SOLTA VALUES (1)"));
        };

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = propria.dir.path() + QStringLiteral("/SIOPE.csv");
        ui.chReceitas = false;
        ui.chDespesas = false;
        Tdm tdm;
        int fichas = -1;
        bool lidaComAContagemPresa = false;
        // Every 20 ms during the run it checks whether DESPESA_NIVEL has been sent; then it stops,
        // waits, and counts DESDIS on the window's own connection.
        QTimer espia;
        espia.setInterval(20);
        connect(&espia, &QTimer::timeout, this, [&] {
            if (!contando)
                return;
            espia.stop();
            // Let the count start its work before reading beside it.
            QTest::qWait(200);
            QSqlQuery q(tdm.Conexao.database());
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM DESDIS")) && q.next())
                fichas = q.value(0).toInt();
            // True only when that read returned before the count was let go, that is while the
            // procedure was still looping.
            lidaComAContagemPresa = !solta;
            soltaContagem();
        });
        QTimer::singleShot(15000, this, soltaContagem);  // never waits for the half minute
        espia.start();
        {
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
        }
        // The observer is removed before the checks, so a failing check cannot leave it set for
        // later tests.
        defineObservadorInstrucoes(nullptr);
        QVERIFY(contando);
        // A positive count shows the read on the window's connection got its answer.
        QVERIFY(fichas > 0);
        QVERIFY(lidaComAContagemPresa);
        // The count, once let go, found nothing to stop the run, which ends as with both boxes
        // unticked.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
        m_demo->use();
    }

    // Where the engine's cache holds the database, the expense sources are read beside
    // the checks. A check that stops the run drops them: the read under way is cancelled
    // (here a LIQUIDADA that would count for minutes before its rows never reaches its
    // end), no error is shown and nothing is written; the next run reads them anew and
    // ends well.
    void verificacaoQueParaDescartaAsLeiturasDaDespesa()
    {
        // The demo's own LIQUIDADA, put back at the end of the test.
        const QString original = QStringLiteral(
            "CREATE OR ALTER PROCEDURE LIQUIDADA (DATAINI DATE, DATAFIM DATE) "
            "RETURNS (PKEMP INTEGER, FICHA INTEGER, VADEM NUMERIC(15,2), DATAE DATE, TPEM CHAR(2)) AS "
            "BEGIN FOR SELECT L.PKEMP, E.FICHA, L.VALOR, L.DATAL, E.TPEM FROM DESLIQ L "
            "INNER JOIN DESPES E ON E.PKEMP = L.PKEMP WHERE L.DATAL BETWEEN :DATAINI AND :DATAFIM "
            "INTO :PKEMP, :FICHA, :VADEM, :DATAE, :TPEM DO SUSPEND; END");
        // The same rows, after counting to DEMORA.VOLTAS; the sequence says it got there.
        const QString lenta = QStringLiteral(
            "CREATE OR ALTER PROCEDURE LIQUIDADA (DATAINI DATE, DATAFIM DATE) "
            "RETURNS (PKEMP INTEGER, FICHA INTEGER, VADEM NUMERIC(15,2), DATAE DATE, TPEM CHAR(2)) AS "
            "DECLARE I BIGINT = 0; DECLARE N BIGINT = 0; "
            "BEGIN SELECT COALESCE(MAX(VOLTAS), 0) FROM DEMORA INTO :N; WHILE (I < N) DO I = I + 1; "
            "I = GEN_ID(LIQUIDADA_NO_FIM, 1); "
            "FOR SELECT L.PKEMP, E.FICHA, L.VALOR, L.DATAL, E.TPEM FROM DESLIQ L "
            "INNER JOIN DESPES E ON E.PKEMP = L.PKEMP WHERE L.DATAL BETWEEN :DATAINI AND :DATAFIM "
            "INTO :PKEMP, :FICHA, :VADEM, :DATAE, :TPEM DO SUSPEND; END");
        DatabaseConnection n(banco(QStringLiteral("N")));
        n.exec(QStringLiteral("CREATE TABLE DEMORA (VOLTAS BIGINT)"));
        n.exec(QStringLiteral("CREATE SEQUENCE LIQUIDADA_NO_FIM"));
        n.exec(QStringLiteral("GRANT SELECT ON DEMORA TO PUBLIC"));
        n.exec(QStringLiteral("GRANT USAGE ON SEQUENCE LIQUIDADA_NO_FIM TO PUBLIC"));
        // With two billion turns the slow procedure would not reach its rows during the test, so
        // the sequence stays at 0 unless the read runs to its end.
        n.exec(QStringLiteral("INSERT INTO DEMORA VALUES (2000000000)"));
        n.exec(lenta);
        // Emptying the revenue code of FICHA 2 makes the revenue count stop the run with its
        // warning.
        n.exec(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 2"));
        // GEN_ID with step 0 reads the sequence without changing it.
        const auto noFim = [&] { return n.scalar(QStringLiteral("SELECT GEN_ID(LIQUIDADA_NO_FIM, 0) FROM RDB$DATABASE")).toInt(); };

        // The expense work file in the data folder; it is removed first so its absence afterwards
        // shows nothing was written.
        const QString trabalho = m_demo->built.dataFolder + QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML");
        ScriptedGeracaoUi ui;
        ui.edCaminho = m_demo->dir.path() + QStringLiteral("/SIOPE.csv");
        QFile::remove(ui.edCaminho);
        QFile::remove(trabalho);
        std::atomic<bool> liquidando = false;
        defineObservadorInstrucoes([&](const InstrucaoEnviada &i) {
            if (i.texto.contains(QLatin1String("LIQUIDADA(")))
                liquidando = true;
        });
        {
            ScriptedDialogs dialogs;
            // The warning stays up, as for a user who reads it, until the read is counting.
            dialogs.onShown = [&](const ScriptedDialogs::Shown &) {
                // Holds the warning up to two minutes, until the observer has seen LIQUIDADA(
                // sent.
                QTest::qWaitFor([&] { return liquidando.load(); }, 120000);
            };
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            QVERIFY(liquidando);
            QCOMPARE(dialogs.texts(),
                     QStringList{QStringLiteral(
                         "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Anterior.")});
            // The stopped run left no row in the status list.
            QVERIFY(run.lstStatus().rows().isEmpty());
        }
        defineObservadorInstrucoes(nullptr);
        // Still 0: the slow LIQUIDADA was dropped before its loop ended.
        QCOMPARE(noFim(), 0);
        QVERIFY(!QFile::exists(ui.edCaminho));
        QVERIFY(!QFile::exists(trabalho));

        n.exec(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = '41113050100' WHERE FICHA = 2"));
        // With VOLTAS at 0 the loop is skipped and LIQUIDADA returns its rows at once.
        n.exec(QStringLiteral("UPDATE DEMORA SET VOLTAS = 0"));
        {
            ScriptedDialogs dialogs;
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            // Only the last box is checked; it must be the success message.
            QCOMPARE(dialogs.texts().value(dialogs.texts().size() - 1), QStringLiteral("Arquivos Gerados Com Sucesso!"));
        }
        // 1: this run read LIQUIDADA to its end exactly once.
        QCOMPARE(noFim(), 1);
        QVERIFY(QFile::exists(ui.edCaminho));

        // Restoring the procedure and dropping DEMORA and the sequence leaves the shared database
        // as the demo built it.
        n.exec(original);
        n.exec(QStringLiteral("DROP TABLE DEMORA"));
        n.exec(QStringLiteral("DROP SEQUENCE LIQUIDADA_NO_FIM"));
    }
};

QTEST_MAIN(TstVerificacoes)
#include "tst_verificacoes.moc"
