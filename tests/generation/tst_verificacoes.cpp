// The seven counts before a run: each stops it with its own warning, in order,
// and a complete demo database lets the run go on.
#include "common/DemoFixture.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstVerificacoes : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    QString banco(const QString &exercicio) const
    {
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
        QTest::addColumn<QString>("mensagem");  // empty: the run goes on

        const QString semCodigoReceita = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 2");
        const QString comCodigoReceita = QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = '41113050100' WHERE FICHA = 2");
        const QString semCodigoDespesa = QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = NULL WHERE FICHA = 101");
        const QString comCodigoDespesa = QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = '33190110000' WHERE FICHA = 101");
        const QString semCodigoDeducao = QStringLiteral("UPDATE RECORC_DEDUCOES SET CONTA_SIOPE = NULL WHERE FICHA = 5");
        const QString comCodigoDeducao = QStringLiteral("UPDATE RECORC_DEDUCOES SET CONTA_SIOPE = '49722010100' WHERE FICHA = 5");
        const QString semClasse = QStringLiteral("UPDATE DESDIS SET EDCRECHE = NULL, EDPREESCOLA = NULL WHERE FICHA = 104");
        const QString comClasse = QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'S', EDPREESCOLA = 'N' WHERE FICHA = 104");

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
        QTest::newRow("function 365 unclassified in the following exercise only") << "N1" << semClasse << comClasse
            << QString();
        QTest::newRow("half classified counts as classified") << "N"
            << QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N', EDPREESCOLA = NULL WHERE FICHA = 104") << comClasse
            << QString();
        QTest::newRow("revenue of account 9510 needs no code") << "N"
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 21")
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 21") << QString();
        QTest::newRow("extra-budgetary revenue needs no code") << "N"
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 22")
            << QStringLiteral("UPDATE RECDIS SET CONTA_SIOPE = '41990010000' WHERE FICHA = 22") << QString();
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
        auto executa = [&](const QString &statements) {
            DatabaseConnection db(banco(exercicio));
            for (const QString &sql : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                db.exec(sql);
        };
        executa(quebra);

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = m_demo->dir.path() + QStringLiteral("/SIOPE.csv");
        ui.edEmpresa = QStringLiteral("3");  // the counts ignore the entity and the ticks
        ui.chReceitas = false;
        ui.chDespesas = false;
        QFile::remove(ui.edCaminho);
        {
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
        }
        executa(conserta);

        if (mensagem.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
            QVERIFY(QFile::exists(ui.edCaminho));
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList{mensagem});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(dialogs.shown[0].type, Dialogs::DlgType::Warning);
        QCOMPARE(ui.events.contains(QStringLiteral("funcao365")), mensagem.startsWith(QLatin1String("Existe Fichas")));
        QVERIFY(!QFile::exists(ui.edCaminho));
    }
};

QTEST_MAIN(TstVerificacoes)
#include "tst_verificacoes.moc"
