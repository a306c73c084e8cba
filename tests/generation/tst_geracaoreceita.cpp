// The revenue half of a run over the demo municipality. The expected file was
// worked out by hand from db/sql/demo_*.sql: R1 sums the updated forecast and the
// realized amount of 2015 per SIOPE code (fichas with nothing realized left out),
// R2 the initial budget of 2016, deductions negative, written without sign. The
// source descriptions are 60 characters wide, so the IPTU's name is cut.
#include "common/DemoFixture.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "dataset/XmlPacket.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "report/DataSetReportSource.h"
#include "report/PdfTexto.h"
#include "report/RelLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList estados(GeracaoAnual &run)
{
    QStringList out;
    for (const StatusList::Row &r : run.lstStatus().rows())
        out << QStringLiteral("%1|%2|%3").arg(r.caption).arg(r.state).arg(r.ocorrencia);
    return out;
}

const QString kSucesso = QStringLiteral("Arquivos Gerados Com Sucesso!");
const QString kPergunta = QStringLiteral(
    "Existem Receitas Que Não Serão Importadas Automáticamente!\rEssas Receitas Terão Que Ser Cadastradas Manualmente!"
    "\r\rDeseja Visualizar o Relatório Com Essas Receitas e Seus Respectivos Valores?");
}

class TstGeracaoReceita : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    QString saida() const { return m_demo->dir.path() + QStringLiteral("/SIOPE.csv"); }

    void receitas(ScriptedGeracaoUi &ui, const QString &empresa = QString())
    {
        ui.edCaminho = saida();
        ui.edEmpresa = empresa;
        ui.chDespesas = false;
    }

    // A revenue run on a copy of the demo changed by statements, the report declined;
    // returns the status rows.
    QStringList receitasNaCopia(const DemoFixture &copia, const QStringList &comandos, ScriptedDialogs &dialogs)
    {
        {
            DatabaseConnection db(copia.built.currentDb);
            for (const QString &comando : comandos)
                db.exec(comando);
        }
        copia.use();
        dialogs.answers << Dialogs::No;
        ScriptedGeracaoUi ui;
        ui.edCaminho = copia.path(QStringLiteral("SIOPE.csv"));
        ui.chDespesas = false;
        QStringList linhas;
        {
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            linhas = estados(run);
        }
        m_demo->use();
        return linhas;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
    }

    void arquivoDoMunicipioDemo()
    {
        ScriptedDialogs dialogs;
        dialogs.answers << Dialogs::Yes;
        ScriptedGeracaoUi ui;
        receitas(ui);
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();

        QFile esperado(QFINDTESTDATA("data/receitas_demo_2015.csv"));
        QVERIFY(esperado.open(QIODevice::ReadOnly));
        QCOMPARE(conteudo(saida()), esperado.readAll());

        QCOMPARE(estados(run), (QStringList{QStringLiteral("Balancete da Receita - Exercicio 2015|1|20"),
                                            QStringLiteral("Balancete da Receita - Exercicio 2016|1|21"),
                                            QStringLiteral("Gerando o Arquivo CVS da Receita|1|21")}));
        QCOMPARE(run.lstContador(), (QStringList{QStringLiteral("V20"), QStringLiteral("V21"), QStringLiteral("V21")}));
        QCOMPARE(run.GTodos().max, 9);
        QCOMPARE(dialogs.texts(), (QStringList{kPergunta, kSucesso}));
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral(" Aviso"));
        QCOMPARE(ui.events, (QStringList{QStringLiteral("aguarde"), QStringLiteral("rellog"), QStringLiteral("libera")}));
        QCOMPARE(ui.relLogLabels, (QStringList{QStringLiteral("Previsão Atualizada 2015"),
                                               QStringLiteral("Receitas Realizadas 2015"),
                                               QStringLiteral("Receitas Orçadas 2016")}));
        QCOMPARE(ui.relLogRows, 4);

        // The list holds the codes the revenue list lacks (a heading row counts as known).
        ClientDataSet lista;
        XmlPacket::load(lista, m_demo->built.dataFolder + QStringLiteral("REC_NAO_CSV_SIOPE.XML"));
        lista.setIndexFieldNames(QStringLiteral("CODIGO"));
        QStringList linhas;
        for (lista.first(); !lista.eof(); lista.next()) {
            linhas << QStringList{lista.text(QStringLiteral("CODIGO")), lista.text(QStringLiteral("GRUPO")),
                                  lista.text(QStringLiteral("NOME_GRUPO")),
                                  formataValor(lista.toDouble(QStringLiteral("VALOR1")), 2, false),
                                  formataValor(lista.toDouble(QStringLiteral("VALOR3")), 2, false)}
                          .join(QLatin1Char('|'));
        }
        QCOMPARE(linhas, (QStringList{
                             QStringLiteral("41990990000|1|RECEITAS CORRENTES|20000,00|15000,00"),
                             QStringLiteral("42114010000|2|RECEITA DE CAPITAL|1000000,00|500000,00"),
                             QStringLiteral("47210290000|7|RECEITAS CORRENTES INTRA-ORÇAMENTÁRIAS|150000,00|160000,00"),
                             QStringLiteral("49722010100|9|DEDUÇÕES DA RECEITA CORRENTE|-500000,00|-520000,00"),
                         }));

        // The work file keeps the rows as the blocks left them: a code first met in
        // the following exercise has no values of the reported one.
        ClientDataSet trabalho;
        XmlPacket::load(trabalho, m_demo->built.dataFolder + QStringLiteral("IMPORTAR_RECEITA_SIOPE.XML"));
        QCOMPARE(trabalho.rowCount(), 21);
        QVERIFY(trabalho.locate({QStringLiteral("CODIGO")}, {QStringLiteral("41112043100")}));
        QVERIFY(trabalho.isNull(QStringLiteral("VALOR1")));
        QVERIFY(trabalho.isNull(QStringLiteral("VALOR2")));
        QCOMPARE(trabalho.toDouble(QStringLiteral("VALOR3")), 65000.0);
        QVERIFY(trabalho.isNull(QStringLiteral("VALOR4")));
        QVERIFY(trabalho.locate({QStringLiteral("CODIGO")}, {QStringLiteral("49721010200")}));
        QCOMPARE(trabalho.toDouble(QStringLiteral("VALOR2")), -848400.0);
    }

    // The report reads what the list file holds: grouped by category, the
    // deduction's values negative, the group sums in the group header.
    void relatorioDoArquivoDaLista()
    {
        ClientDataSet cdsLog;
        XmlPacket::load(cdsLog, m_demo->built.dataFolder + QStringLiteral("REC_NAO_CSV_SIOPE.XML"));
        cdsLog.setIndexFieldNames(QStringLiteral("CODIGO"));
        const DataSetReportSource source(cdsLog);
        RelLog relatorio(source);
        relatorio.setEntityName(QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"));
        relatorio.setValueLabels(QStringLiteral("Previsão Atualizada 2015"), QStringLiteral("Receitas Realizadas 2015"),
                                 QStringLiteral("Receitas Orçadas 2016"));
        const QString pdf = m_demo->dir.path() + QStringLiteral("/RelLog.pdf");
        QVERIFY(relatorio.printToPdf(pdf));
        const QList<QStringList> paginas = pdfPaginas(pdf);
        QCOMPARE(paginas.size(), 1);
        const QString texto = paginas.first().join(QLatin1Char('\n'));
        QVERIFY(texto.contains(QStringLiteral("Lista das Receitas que Não Foram Importadas para o SIOPE")));
        QVERIFY(texto.contains(QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS")));
        QVERIFY(texto.contains(QStringLiteral("Receitas Orçadas 2016")));
        // Group header of the deductions with its sums, then its one row.
        QCOMPARE(linhasQueCasam(paginas.first(), QStringLiteral("9 DEDUÇÕES DA RECEITA CORRENTE -500\\.000,00 -470\\.000,00 -520\\.000,00")).size(), 1);
        QCOMPARE(linhasQueCasam(paginas.first(), QStringLiteral("49722010100 COTA-PARTE DO ICMS -500\\.000,00 -470\\.000,00 -520\\.000,00")).size(), 1);
        QCOMPARE(linhasQueCasam(paginas.first(), QStringLiteral("2 RECEITA DE CAPITAL 1\\.000\\.000,00 800\\.000,00 500\\.000,00")).size(), 1);
        QVERIFY(texto.contains(QStringLiteral("Página 1 de 1")));
    }

    void filtroPorEntidade()
    {
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        receitas(ui, QStringLiteral("3"));
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        const QList<QByteArray> linhas = conteudo(saida()).split('\n');
        QCOMPARE(linhas.size(), 7);  // six lines and the empty rest after the last line end
        for (const char *codigo : {"4.13.25.01.05.05", "4.13.25.01.05.07", "4.17.21.35.01.00", "4.17.21.35.02.00",
                                   "4.17.21.35.04.00", "4.17.24.01.00.00"})
            QVERIFY2(conteudo(saida()).contains(QByteArray(";") + codigo + ";"), codigo);
        // Entity 3 owns no deduction and every one of its codes is known: no question.
        QCOMPARE(dialogs.texts(), QStringList{kSucesso});
        QCOMPARE(estados(run).value(0), QStringLiteral("Balancete da Receita - Exercicio 2015|1|6"));
    }

    void respostaNaoNaoMostraORelatorio()
    {
        ScriptedDialogs dialogs;
        dialogs.answers << Dialogs::No;
        ScriptedGeracaoUi ui;
        receitas(ui);
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QCOMPARE(dialogs.texts(), (QStringList{kPergunta, kSucesso}));
        QVERIFY(!ui.events.contains(QStringLiteral("rellog")));
        QVERIFY(QFile::exists(m_demo->built.dataFolder + QStringLiteral("REC_NAO_CSV_SIOPE.XML")));
    }

    void entidadeSemReceitas()
    {
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        receitas(ui, QStringLiteral("99"));
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QCOMPARE(conteudo(saida()), QByteArray());
        QCOMPARE(estados(run), (QStringList{QStringLiteral("Balancete da Receita - Exercicio 2015|3|"),
                                            QStringLiteral("Balancete da Receita - Exercicio 2016|3|"),
                                            QStringLiteral("Gerando o Arquivo CVS da Receita|3|")}));
        // The filter acts on the fetched rows: with none left nothing was generated.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
    }

    // Amounts with cents as the packets carry them. The driver hands NUMERIC over as the
    // cents times 0.01, which is not always the double nearest the amount (310000.10
    // arrives as 310000.10000000003): the packets still hold the amount itself.
    void centavosNosPacotes_data()
    {
        QTest::addColumn<int>("ficha");
        QTest::addColumn<QString>("valor");      // the ficha's one posting of 2015
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("escrito");    // its realized amount in the packets
        QTest::addColumn<bool>("naoImportada");  // also in the not-imported list
        QTest::newRow("centavos inexatos") << 7 << QStringLiteral("310000.10") << QStringLiteral("41721350100")
                                           << QStringLiteral("310000.1") << false;
        QTest::newRow("milhões com centavos, não importada") << 17 << QStringLiteral("1234567.89")
                                                             << QStringLiteral("41990990000")
                                                             << QStringLiteral("1234567.89") << true;
    }

    void centavosNosPacotes()
    {
        QFETCH(int, ficha);
        QFETCH(QString, valor);
        QFETCH(QString, codigo);
        QFETCH(QString, escrito);
        QFETCH(bool, naoImportada);
        const DemoFixture demo;
        ScriptedDialogs dialogs;
        receitasNaCopia(demo, {QStringLiteral("UPDATE RECEIT SET VAREC = %1 WHERE FICHA = %2").arg(valor).arg(ficha)},
                        dialogs);
        QCOMPARE(dialogs.texts().last(), kSucesso);

        // The realized amount of the code's row, as written.
        const QRegularExpression realizado(QStringLiteral("<ROW [^>]*CODIGO=\"%1\"[^>]* VALOR2=\"([^\"]*)\"").arg(codigo));
        QStringList arquivos{QStringLiteral("IMPORTAR_RECEITA_SIOPE.XML")};
        if (naoImportada)
            arquivos << QStringLiteral("REC_NAO_CSV_SIOPE.XML");
        for (const QString &arquivo : std::as_const(arquivos)) {
            const QRegularExpressionMatch linha =
                realizado.match(QString::fromLatin1(conteudo(demo.built.dataFolder + arquivo)));
            QVERIFY2(linha.hasMatch(), qPrintable(arquivo));
            QCOMPARE(linha.captured(1), escrito);
        }
    }

    void exercicioSemMovimentoAindaGeraOSeguinte()
    {
        const DemoFixture vazio;
        ScriptedDialogs dialogs;
        const QStringList linhas = receitasNaCopia(
            vazio, {QStringLiteral("DELETE FROM RECEIT"), QStringLiteral("DELETE FROM RECORC_DEDUCOES")}, dialogs);
        QCOMPARE(linhas.value(0), QStringLiteral("Balancete da Receita - Exercicio 2015|3|"));
        QCOMPARE(linhas.value(1), QStringLiteral("Balancete da Receita - Exercicio 2016|1|21"));
        const QByteArray arquivo = conteudo(vazio.path(QStringLiteral("SIOPE.csv")));
        QVERIFY(arquivo.contains("V;1;1;4.11.12.02.00.00;IMPOSTO SOBRE A PROPRIEDADE PREDIAL E TERRITORIAL URBANA - I;0,00;0,00;550000,00\r\n"));
        QCOMPARE(dialogs.texts().last(), kSucesso);
    }
};

QTEST_MAIN(TstGeracaoReceita)
#include "tst_geracaoreceita.moc"
