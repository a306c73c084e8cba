// The frame of a generation run over builder databases: its ways out, the module
// settings file, the output file's life and the status list.
#include "common/DemoFixture.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/IniFile.h"
#include "frame/Udm.h"
#include "generation/ArquivoSiope.h"
#include "generation/GeracaoAnual.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstGeracaoAnual : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    QString saida() const { return m_demo->dir.path() + QStringLiteral("/saida/SIOPE.csv"); }
    QString settingsPath() const { return m_demo->built.dataFolder + QStringLiteral("DUDEVAZUV.INI"); }

    static QByteArray conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static QStringList estados(GeracaoAnual &run)
    {
        QStringList out;
        for (const StatusList::Row &r : run.lstStatus().rows())
            out << QStringLiteral("%1|%2|%3").arg(r.caption).arg(r.state).arg(r.ocorrencia);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        defineFormatoDataCurta(QStringLiteral("dd/MM/yyyy"));
        m_demo = std::make_unique<DemoFixture>();
        m_demo->use();
        QVERIFY(QDir().mkpath(m_demo->dir.path() + QStringLiteral("/saida")));
    }

    void init()
    {
        QFile::remove(settingsPath());
        QFile::remove(saida());
    }

    void formataCodigoSiope_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("eleven digits") << "11120200000" << "1.11.20.20.00.00";
        QTest::newRow("nine digits unchanged") << "111202000" << "111202000";
        QTest::newRow("twelve digits unchanged") << "111202000000" << "111202000000";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("characters, not digits") << "ABCDEFGHIJK" << "A.BC.DE.FG.HI.JK";
        QTest::newRow("accented letters count as one") << "ÁÉÍÓÚÀÈÌÒÙÇ" << "Á.ÉÍ.ÓÚ.ÀÈ.ÌÒ.ÙÇ";
    }

    void formataCodigoSiope()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        QCOMPARE(FORMATA_CODIGO_SIOPE(codigo), esperado);
    }

    void valoresSemSinal_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("deduction") << -12.5 << "12,50";
        QTest::newRow("half a cent") << 0.005 << "0,01";
        QTest::newRow("million without separators") << 1000000.0 << "1000000,00";
        QTest::newRow("empty reads zero") << 0.0 << "0,00";
    }

    void valoresSemSinal()
    {
        QFETCH(double, valor);
        QFETCH(QString, esperado);
        QCOMPARE(formataValorSiope(valor), esperado);
    }

    void descricaoSemBrancosNasPontas()
    {
        QCOMPARE(semBrancosNasPontas(QStringLiteral(" \t A; B  C \r\n")), QStringLiteral("A; B  C"));
    }

    void linhaEmWindows1252ComCrLf()
    {
        ArquivoSiope arquivo(saida());
        arquivo.cria();
        QVERIFY(arquivo.escreveLinha({QStringLiteral("V"), QStringLiteral("Educação €"), QStringLiteral("中")}));
        QVERIFY(arquivo.escreveLinha({QStringLiteral("V")}));
        arquivo.fecha();
        QCOMPARE(conteudo(saida()), QByteArray("V;Educa\xe7\xe3o \x80;?\r\nV\r\n"));
    }

    void statusList()
    {
        StatusList lista;
        lista.setToday(QDate(2016, 4, 14));
        lista.ESCREVE_ESTATUS(QStringLiteral("Bloco A"), QStringLiteral("2"), 0, 0);
        QCOMPARE(lista.rows().last().state, int(StatusList::SendoPreenchido));
        lista.ESCREVE_ESTATUS(QStringLiteral("outro título"), QStringLiteral("1"), 43, 0);
        lista.ESCREVE_ESTATUS(QStringLiteral("Bloco B"), QStringLiteral("2"), 0, 0);
        lista.ESCREVE_ESTATUS(QStringLiteral("Bloco B"), QStringLiteral("3"), 7, 0);
        QCOMPARE(lista.rows().size(), 2);
        const StatusList::Row a = lista.rows().at(0);
        QCOMPARE(a.caption, QStringLiteral("Bloco A"));
        QCOMPARE(a.state, int(StatusList::Gerado));
        QCOMPARE(a.ocorrencia, QStringLiteral("43"));
        QCOMPARE(a.data, QStringLiteral("14/04/2016"));
        QCOMPARE(a.erros, QStringLiteral("0"));
        const StatusList::Row b = lista.rows().at(1);
        QCOMPARE(b.state, int(StatusList::NenhumaInformacao));
        QVERIFY(b.ocorrencia.isEmpty() && b.data.isEmpty() && b.erros.isEmpty());
    }

    void pastaInvalidaParaAntesDeGravar_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::newRow("empty") << QString();
        QTest::newRow("bare file name") << "SIOPE.csv";
        QTest::newRow("missing folder") << "/nao/existe/SIOPE.csv";
    }

    void pastaInvalidaParaAntesDeGravar()
    {
        QFETCH(QString, caminho);
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = caminho;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Escolha um Diretório Válido para Salvar o Arquivo !")});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(ui.events, QStringList{QStringLiteral("foco")});
        QVERIFY(!QFile::exists(settingsPath()));
        QVERIFY(!run.emExecucao());
    }

    void empresaQueNaoENumeroParaAntesDeGravar_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::newRow("injection") << "1 OR 1=1";
        QTest::newRow("letters") << "abc";
        QTest::newRow("apostrophe") << "1'";
        QTest::newRow("decimal") << "1.5";
    }

    void empresaQueNaoENumeroParaAntesDeGravar()
    {
        QFETCH(QString, empresa);
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.edEmpresa = empresa;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown[0].text.contains(empresa));
        QVERIFY(!QFile::exists(settingsPath()));
        QVERIFY(!QFile::exists(saida()));
        QVERIFY(run.lstStatus().rows().isEmpty());
    }

    void nenhumaParteMarcadaCriaArquivoVazio()
    {
        QFile old(saida());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("linha antiga\r\n");
        old.close();

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.edEmpresa = QStringLiteral(" 1");
        ui.lblNome = QStringLiteral("PREFEITURA");
        ui.chReceitas = false;
        ui.chDespesas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum Arquivo para Ser Exportado....!")});
        QCOMPARE(conteudo(saida()), QByteArray());
        QVERIFY(run.lstStatus().rows().isEmpty());
        QCOMPARE(run.anoN(), QStringLiteral("2015"));
        QCOMPARE(run.listaDespesa(), QStringLiteral("SIOPE_DESPESA_2015.XML"));

        const IniFile ini(settingsPath());
        QVERIFY(ini.loaded());
        // Written untrimmed; reading an INI value drops its outer blanks, as Windows does.
        QVERIFY(conteudo(settingsPath()).contains("EMPRESA= 1\r\n"));
        QCOMPARE(ini.readString(QStringLiteral("SIOPE"), QStringLiteral("EMPRESA")), QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("SIOPE"), QStringLiteral("NOME")), QStringLiteral("PREFEITURA"));
        QCOMPARE(ini.readString(QStringLiteral("SIOPE"), QStringLiteral("REFERENCIA")), QStringLiteral("12 - Dezembro"));
        QCOMPARE(ini.readString(QStringLiteral("SIOPE"), QStringLiteral("CAMINHO")), saida());
    }

    void listaDeReceitasAusenteParaSemTocarNaSaida()
    {
        QFile old(saida());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("linha antiga\r\n");
        old.close();
        const QString lista = m_demo->built.codeListFolder + QStringLiteral("SIOPE_RECEITA.XML");
        QVERIFY(QFile::rename(lista, lista + QStringLiteral(".bak")));

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QVERIFY(QFile::rename(lista + QStringLiteral(".bak"), lista));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Arquivo de Parametro Não Encontrado!\r\n"
                                                             "Faça uma Atualização do Módulo \"Arquivos Auxiliares (Vudive)\"")});
        QCOMPARE(conteudo(saida()), QByteArray("linha antiga\r\n"));
        QVERIFY(QFile::exists(settingsPath()));
    }

    // Another program taking the file away between two lines stops the run at once.
    void linhaQueNaoPodeSerEscritaParaAExecucao()
    {
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.onAguarde = [this] {
            QFile::remove(saida());
            QDir().mkdir(saida());
        };
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        QDir(saida()).removeRecursively();
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("Não foi possivel inserir registro no arquivo de importação \"SIOPE\".\r\n"
                                            "Se o aplicativo do \"SIOPE\" estiver em execução feche-o e tente novamente!")});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(ui.aguardeAbertos, 0);
        const QStringList rows = estados(run);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.last(), QStringLiteral("Gerando o Arquivo CVS da Receita|2|"));
        QVERIFY(!run.emExecucao());
        QCOMPARE(run.GParte().pos, 0);
        QCOMPARE(run.GTodos().pos, 0);
        QVERIFY(run.lblStatus().isEmpty());
    }

    void exercicioAnteriorA2015UsaALista2014()
    {
        {
            DatabaseConnection db(m_demo->built.currentDb);
            db.exec(QStringLiteral("UPDATE CADCLI SET MEXER = '2014'"));
        }
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.chReceitas = false;
        ui.chDespesas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        {
            DatabaseConnection db(m_demo->built.currentDb);
            db.exec(QStringLiteral("UPDATE CADCLI SET MEXER = '2015'"));
        }
        QCOMPARE(run.anoN(), QStringLiteral("2014"));
        QCOMPARE(run.anoN1(), QStringLiteral("2015"));
        QCOMPARE(run.listaDespesa(), QStringLiteral("SIOPE_DESPESA_2014.XML"));
    }
};

QTEST_MAIN(TstGeracaoAnual)
#include "tst_geracaoanual.moc"
