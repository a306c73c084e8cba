// The entity search and the wait window.
#include "common/DemoFixture.h"
#include "common/QuandoModal.h"
#include "common/ScriptedDialogs.h"
#include "dataset/DataSetModel.h"
#include "frame/Configuracao.h"
#include "frame/LocalizaEmpresa.h"
#include "frame/UAguardeVista.h"
#include "frame/Udm.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
    }

    void pesquisaListaPorNomeComCoresAlternadas()
    {
        Tdm tdm;
        TFrmPesquisaEmpresa w(tdm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *grid = w.findChild<QTableView *>(QStringLiteral("gridpesquisa"));
        QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), 4);
        QStringList nomes;
        for (int r = 0; r < model->rowCount(); ++r)
            nomes << model->index(r, 1).data().toString();
        QStringList ordenados = nomes;
        std::sort(ordenados.begin(), ordenados.end());
        QCOMPARE(nomes, ordenados);
        QCOMPARE(w.cdsLocEmpresa.position(), 0);

        const auto fundo = [&](int row) { return model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(); };
        QCOMPARE(fundo(0), TFrmPesquisaEmpresa::kCorSelecao);
        QCOMPARE(fundo(1), TFrmPesquisaEmpresa::kCorPar);
        QCOMPARE(fundo(2), TFrmPesquisaEmpresa::kCorImpar);
        QCOMPARE(fundo(3), TFrmPesquisaEmpresa::kCorPar);
        grid->setCurrentIndex(model->index(2, 0));
        QCOMPARE(fundo(0), TFrmPesquisaEmpresa::kCorImpar);
        QCOMPARE(fundo(2), TFrmPesquisaEmpresa::kCorSelecao);
    }

    // The title row keeps its teal gradient and white titles while a row is current,
    // and the indicator column marks that row alone.
    void pesquisaMantemTitulosEIndicador_data()
    {
        QTest::addColumn<int>("linha");
        QTest::newRow("first row") << 0;
        QTest::newRow("third row") << 2;
    }

    void pesquisaMantemTitulosEIndicador()
    {
        QFETCH(int, linha);
        Tdm tdm;
        TFrmPesquisaEmpresa w(tdm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *grid = w.findChild<QTableView *>(QStringLiteral("gridpesquisa"));
        grid->setCurrentIndex(grid->model()->index(linha, 1));
        QCOMPARE(w.cdsLocEmpresa.position(), linha);

        QHeaderView *titulos = grid->horizontalHeader();
        const QImage imagem = titulos->grab().toImage();
        for (int secao = 0; secao < titulos->count(); ++secao) {
            int claros = 0;
            int escuros = 0;
            for (int x = titulos->sectionViewportPosition(secao) + 1;
                 x < titulos->sectionViewportPosition(secao) + titulos->sectionSize(secao) - 1; ++x) {
                for (int y = 1; y < imagem.height() - 1; ++y) {
                    const int cinza = qGray(imagem.pixel(x, y));
                    cinza > 200 ? ++claros : ++escuros;
                }
            }
            // White letters on the dark gradient: most of the section is dark.
            QVERIFY2(claros > 0 && escuros > 3 * claros, qPrintable(QStringLiteral("section %1: %2 light, %3 dark")
                                                                       .arg(secao).arg(claros).arg(escuros)));
        }

        QHeaderView *indicador = grid->verticalHeader();
        const QImage marcas = indicador->grab().toImage();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            int pretos = 0;
            const int topo = indicador->sectionViewportPosition(r);
            for (int y = topo; y < topo + indicador->sectionSize(r); ++y) {
                for (int x = 0; x < marcas.width(); ++x)
                    pretos += qGray(marcas.pixel(x, y)) < 40 ? 1 : 0;
            }
            QVERIFY2((pretos > 5) == (r == linha), qPrintable(QStringLiteral("row %1: %2 black").arg(r).arg(pretos)));
        }
    }

    void pesquisaEscolheComDuploCliqueOuCancela_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<int>("resultado");
        QTest::newRow("double click") << "double" << int(QDialog::Accepted);
        QTest::newRow("ok") << "ok" << int(QDialog::Accepted);
        QTest::newRow("escape") << "esc" << int(QDialog::Rejected);
        QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected);
    }

    void pesquisaEscolheComDuploCliqueOuCancela()
    {
        QFETCH(QString, acao);
        QFETCH(int, resultado);
        Tdm tdm;
        TFrmPesquisaEmpresa w(tdm);
        QString escolhida;
        quandoModal<TFrmPesquisaEmpresa>(&w, [&](TFrmPesquisaEmpresa *) {
            auto *grid = w.findChild<QTableView *>(QStringLiteral("gridpesquisa"));
            grid->setCurrentIndex(grid->model()->index(1, 0));
            escolhida = grid->model()->index(1, 0).data().toString();
            if (acao == QLatin1String("double"))
                Q_EMIT grid->doubleClicked(grid->model()->index(1, 1));
            else if (acao == QLatin1String("ok"))
                w.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            else if (acao == QLatin1String("cancel"))
                w.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
            else
                QTest::keyClick(&w, Qt::Key_Escape);
        });
        QCOMPARE(w.exec(), resultado);
        QCOMPARE(w.empresa(), escolhida);
        QVERIFY(!w.nome().isEmpty());
    }

    // An older installation's database in character set NONE: the bodies' names are
    // Windows-1252 bytes, read whole and as they are, in the order of the name.
    void pesquisaEmBaseNone()
    {
        DatabaseForm none;
        none.minimal = true;
        none.charsetNone = true;
        const DemoFixture antiga(2015, false, none);
        antiga.use();
        {
            ScriptedDialogs dialogs;
            Tdm tdm;
            TFrmPesquisaEmpresa w(tdm);
            QString escolhida;
            quandoModal<TFrmPesquisaEmpresa>(&w, [&](TFrmPesquisaEmpresa *) {
                auto *grid = w.findChild<QTableView *>(QStringLiteral("gridpesquisa"));
                QStringList nomes;
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    nomes << grid->model()->index(r, 0).data().toString() + QLatin1Char('|')
                                 + grid->model()->index(r, 1).data().toString();
                escolhida = nomes.join(QLatin1Char('\n'));
                grid->setCurrentIndex(grid->model()->index(0, 0));
                w.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            });
            QCOMPARE(w.exec(), int(QDialog::Accepted));
            QCOMPARE(escolhida, QStringLiteral("2|CÂMARA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS\n"
                                               "3|FUNDO MUNICIPAL DE EDUCAÇÃO\n"
                                               "1|PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS\n"
                                               "4|SERVIÇO AUTÔNOMO DE ÁGUA E ESGOTO - SAAE"));
            QCOMPARE(w.empresa(), QStringLiteral("2"));
            QCOMPARE(w.nome(), QStringLiteral("CÂMARA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"));
            QVERIFY(dialogs.shown.isEmpty());
        }
        m_demo->use();
    }

    void pesquisaComErroMostraOErroEListaVazia()
    {
        const DemoFixture alterado;
        {
            DatabaseConnection db(alterado.built.currentDb);
            db.exec(QStringLiteral("ALTER TABLE TABEMPRESA ALTER COLUMN CODAUDESP TO CODAUDESP_ANTIGO"));
        }
        alterado.use();
        {
            ScriptedDialogs dialogs;
            Tdm tdm;
            TFrmPesquisaEmpresa w(tdm);
            w.FormShow();
            QCOMPARE(dialogs.shown.size(), 1);
            QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("CODAUDESP")));
            // Firebird's own words, without what the driver adds in English.
            QVERIFY2(dialogs.shown[0].text.startsWith(QStringLiteral("Dynamic SQL Error")), qPrintable(dialogs.shown[0].text));
            QVERIFY2(!dialogs.shown[0].text.contains(QStringLiteral("Could not prepare statement")),
                     qPrintable(dialogs.shown[0].text));
            QVERIFY(w.cdsLocEmpresa.isEmpty());
            QCOMPARE(w.empresa(), QString());
        }
        m_demo->use();
    }

    void aguardeMostraCursorDeEspera()
    {
        QVERIFY(!QApplication::overrideCursor());
        {
            TfrmAguardeVista aguarde;
            aguarde.PROGRESS()->setMaximum(1);
            aguarde.show();
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            QVERIFY(aguarde.PROGRESS()->isHidden());
            QCOMPARE(aguarde.lblCaption()->text(), QStringLiteral("Aguarde..."));
            // Showing it again changes nothing.
            aguarde.show();
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TstJanelas)
#include "tst_janelas.moc"
