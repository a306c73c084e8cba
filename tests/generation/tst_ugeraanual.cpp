// The generation window over the demo databases: settings shown again, the entity
// search, the status list rows and the frame's commands during a run.
#include "common/DemoFixture.h"
#include "common/QuandoModal.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/LocalizaEmpresa.h"
#include "app/UPrincipalSIOPE.h"
#include "frame/Udm.h"
#include "generation/UGeraAnual.h"
#include "ui_UGeraAnual.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// One demo fixture, built in initTestCase, serves every test of the class, so the settings file
// and the output path in its folders are shared between tests.
class TstUGeraAnual : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        // The Brazilian locale and the dd/MM/yyyy short date are set before any window exists; the
        // status list test compares its date column with today's date in that format.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
    }

    void primeiraVezSemSettingsDepoisComOsDaUltimaExecucao()
    {
        // Without the settings file the first window must show an empty entity, name and path and
        // the reference "12 - Dezembro", whatever an earlier test or run saved.
        QFile::remove(m_demo->built.dataFolder + QStringLiteral("DUDEVAZUV.INI"));
        ScriptedDialogs dialogs;
        Tdm tdm;
        const QString caminho = m_demo->dir.path() + QStringLiteral("/SIOPE.csv");
        {
            TfrmGerarAnual w(tdm);
            w.show();
            QCOMPARE(w.form()->edEmpresa->text(), QString());
            QCOMPARE(w.form()->lblNome->text(), QString());
            QCOMPARE(w.form()->edCaminho->text(), QString());
            QCOMPARE(w.referencia(), QStringLiteral("12 - Dezembro"));
            w.form()->edCaminho->setText(caminho);
            w.form()->edEmpresa->setText(QStringLiteral("3"));
            w.form()->lblNome->setText(QStringLiteral("FUNDO MUNICIPAL DE EDUCAÇÃO"));
            w.form()->chReceitas->setChecked(false);
            w.form()->chDespesas->setChecked(false);
            // A run with both boxes unticked; once the click returns, the button must be enabled
            // again.
            w.form()->btnGeraArq->click();
            QVERIFY(w.form()->btnGeraArq->isEnabled());
        }
        // A new window on the same Tdm, made after the first one is destroyed, must show the
        // entity, name and path entered before that run.
        TfrmGerarAnual w(tdm);
        w.show();
        QCOMPARE(w.form()->edEmpresa->text(), QStringLiteral("3"));
        QCOMPARE(w.form()->lblNome->text(), QStringLiteral("FUNDO MUNICIPAL DE EDUCAÇÃO"));
        QCOMPARE(w.form()->edCaminho->text(), caminho);
    }

    void entidadeEscolhidaOuCancelada_data()
    {
        QTest::addColumn<bool>("aceita");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void entidadeEscolhidaOuCancelada()
    {
        QFETCH(bool, aceita);
        ScriptedDialogs dialogs;
        Tdm tdm;
        TfrmGerarAnual w(tdm);
        w.show();
        w.form()->edEmpresa->setText(QStringLiteral("9"));
        w.form()->lblNome->setText(QStringLiteral("ANTES"));
        QString nome;
        // Answers the search window when it is shown modally over w: it records the name the
        // search offers, then accepts or rejects as the data row says.
        quandoModal<TFrmPesquisaEmpresa>(&w, [&](TFrmPesquisaEmpresa *pesquisa) {
            nome = pesquisa->nome();
            aceita ? pesquisa->accept() : pesquisa->reject();
        });
        w.btnEntidadeClick();
        // Accepted, the label takes that name and the entity code changes from 9; cancelled, both
        // keep the values set before the search.
        QCOMPARE(w.form()->lblNome->text(), aceita ? nome : QStringLiteral("ANTES"));
        QCOMPARE(w.form()->edEmpresa->text() != QStringLiteral("9"), aceita);
    }

    void linhasDoStatusComImagemEContagem()
    {
        ScriptedDialogs dialogs;
        // The single scripted answer, No, goes to the first question the run asks.
        dialogs.answers << Dialogs::No;
        Tdm tdm;
        TfrmGerarAnual w(tdm);
        w.show();
        w.form()->edCaminho->setText(m_demo->dir.path() + QStringLiteral("/SIOPE.csv"));
        w.form()->edEmpresa->setText(QString());
        w.form()->chDespesas->setChecked(false);
        w.btnGeraArqClick();
        QTreeWidget *lista = w.form()->lstStatus;
        // With expenses unticked and no entity the list holds three rows; row 2 carries 21 in
        // column 1, today's date in column 2 and 0 in column 3.
        QCOMPARE(lista->topLevelItemCount(), 3);
        QCOMPARE(lista->topLevelItem(0)->text(0), QStringLiteral("Balancete da Receita - Exercicio 2015"));
        QCOMPARE(lista->topLevelItem(2)->text(1), QStringLiteral("21"));
        QCOMPARE(lista->topLevelItem(2)->text(2), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(lista->topLevelItem(2)->text(3), QStringLiteral("0"));
        QCOMPARE(w.form()->GTodos->value(), 0);
        QVERIFY(w.form()->lblStatus->text().isEmpty());
    }

    // "Sair" and "GERAR SIOPE" pressed while a run handles its messages (the first
    // comes while it waits for its first check) must not take its window away, and
    // "Gerar Arquivos" stays off: a press starts no second run. Once the run ends they
    // work again. With "Exportar Despesas" ticked the run also waits for the expense
    // sources, read on connections of their own.
    void comandosDoQuadroEsperamOFimDaExecucao_data()
    {
        QTest::addColumn<bool>("despesas");
        QTest::newRow("receitas") << false;
        QTest::newRow("receitas e despesas") << true;
    }

    void comandosDoQuadroEsperamOFimDaExecucao()
    {
        QFETCH(bool, despesas);
        ScriptedDialogs dialogs;
        dialogs.answers << Dialogs::No;
        Tdm tdm;
        TfrmPrincipalSIOPE2015 principal(tdm, {QStringLiteral("qv")});
        principal.show();
        principal.spGeraClick();
        // A second press of GERAR SIOPE must leave a single generation window in the area.
        principal.spGeraClick();
        auto *area = principal.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
        QCOMPARE(area->subWindowList().size(), 1);
        // A QPointer turns null when its window is destroyed; the checks after the run and after
        // the last Sair rely on that.
        QPointer<TfrmGerarAnual> geracao = qobject_cast<TfrmGerarAnual *>(area->subWindowList().first()->widget());
        QVERIFY(geracao);
        geracao->form()->edCaminho->setText(m_demo->dir.path() + QStringLiteral("/SIOPE.csv"));
        geracao->form()->chDespesas->setChecked(despesas);

        bool tentou = false;
        bool botaoDesligado = false;
        // Queued with zero delay, the lambda runs the first time the run processes events: it
        // records that a run is under way with its button off, then presses Sair, GERAR SIOPE and
        // Gerar Arquivos, guarding each use of the window in case it is gone.
        QTimer::singleShot(0, &principal, [&] {
            tentou = geracao && geracao->geracao().emExecucao();
            botaoDesligado = geracao && !geracao->form()->btnGeraArq->isEnabled();
            principal.SpeedButton1Click();
            principal.spGeraClick();
            if (geracao)
                geracao->form()->btnGeraArq->click();
        });
        geracao->btnGeraArqClick();
        QVERIFY(tentou);
        QVERIFY(botaoDesligado);
        // A single success message: the click made inside the run started no second run.
        QCOMPARE(dialogs.texts().count(QStringLiteral("Arquivos Gerados Com Sucesso!")), 1);
        QVERIFY(geracao->form()->btnGeraArq->isEnabled());
        QVERIFY(!geracao.isNull());
        QCOMPARE(area->subWindowList().size(), 1);
        QVERIFY(!AppControl::endRequested());

        // With the run over, Sair closes the generation window, and still the program is not asked
        // to end.
        principal.SpeedButton1Click();
        QVERIFY(geracao.isNull());
        QVERIFY(!AppControl::endRequested());
    }
};

QTEST_MAIN(TstUGeraAnual)
#include "tst_ugeraanual.moc"
