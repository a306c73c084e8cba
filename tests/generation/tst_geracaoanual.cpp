// The frame of a generation run over builder databases: its ways out, the module
// settings file, the output file's life and the status list.
#include "common/DemoFixture.h"
#include "common/DiscoPequeno.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedGeracaoUi.h"
#include "frame/Configuracao.h"
#include "frame/Formatos.h"
#include "frame/IniFile.h"
#include "frame/Udm.h"
#include "generation/ArquivoSiope.h"
#include "generation/GeracaoAnual.h"
#include "base/DurableFile.h"
#include "dataset/ObservadorInstrucoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TstGeracaoAnual : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoFixture> m_demo;

    QString saida() const { return m_demo->dir.path() + QStringLiteral("/saida/SIOPE.csv"); }
    QString settingsPath() const { return m_demo->built.dataFolder + QStringLiteral("DUDEVAZUV.INI"); }

    // An output file of an earlier run, which a run that does not finish must leave.
    bool escreveSaidaAntiga() const
    {
        QFile f(saida());
        return f.open(QIODevice::WriteOnly) && f.write("linha antiga\r\n") == 14 && f.flush();
    }

    static QByteArray conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs with the code list file lista moved away; the statements the run sent.
    static QStringList executaSemLista(const QString &lista, GeracaoAnual &run)
    {
        QStringList enviadas;
        if (!QFile::rename(lista, lista + QStringLiteral(".bak")))
            return {QStringLiteral("<the list could not be moved away>")};
        defineObservadorInstrucoes([&](const InstrucaoEnviada &i) { enviadas << i.texto; });
        run.btnGeraArqClick();
        defineObservadorInstrucoes(nullptr);
        if (!QFile::rename(lista + QStringLiteral(".bak"), lista))
            enviadas << QStringLiteral("<the list could not be put back>");
        return enviadas;
    }

    // None of the expense sources, which a run reads beside its revenue part.
    static bool semFontesDeDespesa(const QStringList &enviadas)
    {
        for (const char *fonte : {"LEFT JOIN TABCATEC", "FROM DESPES C", "LIQUIDADA(", "VIEWVAPAG", "<the list"}) {
            if (!enviadas.filter(QLatin1String(fonte)).isEmpty())
                return false;
        }
        return true;
    }

    static QString parametroNaoEncontrado()
    {
        return QStringLiteral("Arquivo de Parametro Não Encontrado!\r\n"
                              "Faça uma Atualização do Módulo \"Arquivos Auxiliares (Vudive)\"");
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
        arquivo.escreveLinha({QStringLiteral("V"), QStringLiteral("Educação €"), QStringLiteral("中")});
        arquivo.escreveLinha({QStringLiteral("V")});
        QVERIFY(!QFile::exists(saida()));
        arquivo.conclui();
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
        QVERIFY(escreveSaidaAntiga());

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

    // The run stops before its parts: the output file is untouched, and the expense
    // sources, which a run would read beside its revenue part, are not read at all.
    void listaDeReceitasAusenteParaSemTocarNaSaida()
    {
        QVERIFY(escreveSaidaAntiga());
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.chReceitas = false;
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        const QStringList enviadas =
            executaSemLista(m_demo->built.codeListFolder + QStringLiteral("SIOPE_RECEITA.XML"), run);
        QVERIFY2(semFontesDeDespesa(enviadas), qPrintable(enviadas.join(u'\n')));
        QCOMPARE(dialogs.texts(), QStringList{parametroNaoEncontrado()});
        QCOMPARE(conteudo(saida()), QByteArray("linha antiga\r\n"));
        QVERIFY(QFile::exists(settingsPath()));
    }

    // The expense code list missing: the run ends where the expense part would begin.
    // The output file is then the revenue lines, exactly what a run of the revenues
    // alone writes, in place of the old file; after the box that says why, no other
    // box follows; nothing of the expense part is read, written or listed.
    void listaDeDespesasAusenteDeixaAsLinhasDaReceita()
    {
        ScriptedDialogs soReceitas;
        ScriptedGeracaoUi uiReceitas;
        uiReceitas.edCaminho = saida();
        uiReceitas.chDespesas = false;
        QByteArray linhasDaReceita;
        QStringList estadosDaReceita;
        {
            Tdm tdm;
            GeracaoAnual run(tdm, uiReceitas);
            run.btnGeraArqClick();
            linhasDaReceita = conteudo(saida());
            estadosDaReceita = estados(run);
        }
        QVERIFY(linhasDaReceita.count("\r\n") > 1);
        QCOMPARE(soReceitas.texts().last(), QStringLiteral("Arquivos Gerados Com Sucesso!"));

        QVERIFY(escreveSaidaAntiga());
        const QStringList trabalhoDespesa{m_demo->built.dataFolder + QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML"),
                                          m_demo->built.dataFolder + QStringLiteral("DEP_NAO_CSV_SIOPE.XML")};
        for (const QString &arquivo : trabalhoDespesa) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("da execucao anterior");
        }
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        const QStringList enviadas =
            executaSemLista(m_demo->built.codeListFolder + QStringLiteral("SIOPE_DESPESA_2015.XML"), run);

        QCOMPARE(conteudo(saida()), linhasDaReceita);
        QStringList esperadas = soReceitas.texts();
        esperadas.last() = parametroNaoEncontrado();
        QCOMPARE(dialogs.texts(), esperadas);
        QCOMPARE(dialogs.shown.last().caption, QStringLiteral("Atenção"));
        QCOMPARE(estados(run), estadosDaReceita);
        for (const QString &arquivo : trabalhoDespesa)
            QCOMPARE(conteudo(arquivo), QByteArray("da execucao anterior"));
        QVERIFY2(semFontesDeDespesa(enviadas), qPrintable(enviadas.join(u'\n')));
        QCOMPARE(QDir(QFileInfo(saida()).path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(ui.aguardeAbertos, 0);
        QVERIFY(!run.emExecucao());
        QCOMPARE(run.GTodos().pos, 0);
        for (const QString &arquivo : trabalhoDespesa)
            QFile::remove(arquivo);
    }

    // A full or failing disk at each file a run writes: the user is told which file and
    // why, the run stops at once, and every file keeps what it held before.
    void falhaDeGravacaoMantemOsArquivos_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("passo");
        QTest::addColumn<int>("erro");
        QTest::addColumn<QStringList>("mensagens");  // %A the failing file, %S the output file
        QTest::addColumn<QString>("ultimoBloco");    // caption|state of the last status row

        const QString motivoCheio = QStringLiteral("não há espaço livre no disco");
        const QString falha = QStringLiteral("Não foi possível gravar o arquivo \"%A\": %1.\r\nO arquivo anterior foi mantido como estava.");
        const QString mantida = QStringLiteral("A geração não foi concluída e o arquivo \"%S\" ficou como estava.");
        QTest::newRow("output file, a line on a full disk")
            << "SIOPE.csv" << int(DurableFile::Step::Write) << ENOSPC
            << QStringList{QStringLiteral("Não foi possivel inserir registro no arquivo de importação \"SIOPE\".\r\n")
                           + falha.arg(motivoCheio)}
            << "Gerando o Arquivo CVS da Receita|2";
        QTest::newRow("output file, the disk fails at the end")
            << "SIOPE.csv" << int(DurableFile::Step::Sync) << EIO
            << QStringList{falha.arg(QStringLiteral("erro de leitura ou gravação no disco"))}
            << "Gerando o Arquivo CVS da Despesa|1";
        QTest::newRow("output file cannot be begun")
            << "SIOPE.csv" << int(DurableFile::Step::Open) << EACCES
            << QStringList{falha.arg(QStringLiteral("sem permissão para gravar na pasta"))} << "";
        QTest::newRow("revenue work file") << "IMPORTAR_RECEITA_SIOPE.XML" << int(DurableFile::Step::Write) << ENOSPC
                                           << QStringList{falha.arg(motivoCheio), mantida} << "";
        QTest::newRow("expense not-imported list") << "DEP_NAO_CSV_SIOPE.XML" << int(DurableFile::Step::Rename) << EIO
                                                   << QStringList{falha.arg(QStringLiteral("erro de leitura ou gravação no disco")), mantida}
                                                   << "Gerando o Arquivo CVS da Receita|1";
        QTest::newRow("settings file") << "DUDEVAZUV.INI" << int(DurableFile::Step::Write) << ENOSPC
                                       << QStringList{falha.arg(motivoCheio)} << "";
    }

    void falhaDeGravacaoMantemOsArquivos()
    {
        QFETCH(QString, arquivo);
        QFETCH(int, passo);
        QFETCH(int, erro);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, ultimoBloco);

        const QString alvo = arquivo == QLatin1String("SIOPE.csv") ? saida() : m_demo->built.dataFolder + arquivo;
        for (const QString &antigo : {saida(), alvo}) {
            QFile f(antigo);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("conteudo anterior\r\n");
        }
        DurableFile::injectFailure(arquivo, DurableFile::Step(passo), erro);
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        DurableFile::clearInjectedFailures();

        QStringList vistas;
        for (const ScriptedDialogs::Shown &caixa : std::as_const(dialogs.shown)) {
            if (caixa.kind != QLatin1String("ask"))  // the offer of the not-imported report
                vistas << caixa.text;
        }
        for (QString &m : mensagens)
            m.replace(QStringLiteral("%A"), alvo).replace(QStringLiteral("%S"), saida());
        QCOMPARE(vistas, mensagens);
        QCOMPARE(conteudo(saida()), QByteArray("conteudo anterior\r\n"));
        QCOMPARE(conteudo(alvo), QByteArray("conteudo anterior\r\n"));
        for (const QString &pasta : {QFileInfo(saida()).path(), m_demo->built.dataFolder})
            QCOMPARE(QDir(pasta).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
        const QStringList rows = estados(run);
        QCOMPARE(rows.isEmpty() ? QString() : rows.last().section(QLatin1Char('|'), 0, 1), ultimoBloco);
        QVERIFY(!run.emExecucao());
        QCOMPARE(ui.aguardeAbertos, 0);
        QCOMPARE(run.GTodos().pos, 0);
        QFile::remove(alvo);
    }

    // On a file system that really fills up: the new output does not fit beside the old one.
    void discoCheioDeVerdadeMantemASaida()
    {
        const QString pasta = m_demo->dir.path() + QStringLiteral("/pequeno");
        QVERIFY(QDir().mkpath(pasta));
        const QString caminho = pasta + QStringLiteral("/SIOPE.csv");
        const QByteArray antigo(4096, 'x');
        ScriptedDialogs dialogs;
        QByteArray depois;
        QStringList sobras;
        {
            const DiscoPequeno disco(pasta);
            if (!disco.montado())
                QSKIP(qPrintable(disco.motivo()));
            // The old file takes one of the two pages; the new output needs more than the other.
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(antigo), antigo.size());
            f.close();
            ScriptedGeracaoUi ui;
            ui.edCaminho = caminho;
            Tdm tdm;
            GeracaoAnual run(tdm, ui);
            run.btnGeraArqClick();
            depois = conteudo(caminho);
            sobras = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
        }
        QVERIFY(!dialogs.shown.isEmpty());
        QVERIFY2(dialogs.shown.last().text.contains(QStringLiteral("não há espaço livre no disco")),
                 qPrintable(dialogs.shown.last().text));
        QVERIFY(dialogs.shown.last().text.contains(caminho));
        QVERIFY(depois == antigo);
        QCOMPARE(sobras, QStringList{QStringLiteral("SIOPE.csv")});
    }

    // The program is ending (a signal, the end of the session) while a run works: the
    // run stops at its next step and leaves the old output file.
    void fimDoProgramaParaAExecucao()
    {
        QVERIFY(escreveSaidaAntiga());
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        ui.onAguarde = [] { AppControl::requestEnd(); };
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        const bool terminando = AppControl::endRequested();
        AppControl::reset();
        QVERIFY(terminando);
        QCOMPARE(estados(run), QStringList{QStringLiteral("Balancete da Receita - Exercicio 2015|2|")});
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("A geração não foi concluída e o arquivo \"%1\" ficou como estava.").arg(saida())});
        QCOMPARE(conteudo(saida()), QByteArray("linha antiga\r\n"));
        QCOMPARE(ui.aguardeAbertos, 0);
        QVERIFY(!run.emExecucao());
    }

    // The end of the program asked for while a check is being counted: the run sends
    // nothing after that count (no further count, no expense source), writes no status
    // row and touches no output file.
    void fimDoProgramaDuranteAsVerificacoes_data()
    {
        QTest::addColumn<QString>("contagem");
        QTest::newRow("first count") << "TOT_REC";
        QTest::newRow("last count") << "AS TOT FROM";
    }

    void fimDoProgramaDuranteAsVerificacoes()
    {
        QFETCH(QString, contagem);
        QVERIFY(escreveSaidaAntiga());
        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = saida();
        QStringList enviadas;
        defineObservadorInstrucoes([&](const InstrucaoEnviada &i) {
            enviadas << i.texto;
            if (i.texto.contains(contagem) && !AppControl::endRequested())
                AppControl::requestEnd();
        });
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();
        defineObservadorInstrucoes(nullptr);
        const bool terminando = AppControl::endRequested();
        AppControl::reset();
        QVERIFY(terminando);
        QVERIFY2(!enviadas.isEmpty() && enviadas.last().contains(contagem), qPrintable(enviadas.join(u'\n')));
        QCOMPARE(enviadas.filter(contagem).size(), 1);
        QVERIFY(run.lstStatus().rows().isEmpty());
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(conteudo(saida()), QByteArray("linha antiga\r\n"));
        QVERIFY(ui.events.isEmpty());
        QVERIFY(!run.emExecucao());
    }

    // Paths the output must never take: the run refuses them before anything is
    // written, names the file, and leaves it as it was.
    void caminhoDeSaidaRecusado_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("the exercise database") << "base";
        QTest::newRow("another name (hard link) of the database") << "link fisico";
        QTest::newRow("the configuration file") << "zedo";
        QTest::newRow("the module settings file") << "settings";
        QTest::newRow("a SIOPE code list") << "lista";
        QTest::newRow("a work file") << "trabalho";
        QTest::newRow("a not-imported list not written yet") << "lista nao escrita";
        QTest::newRow("the program file") << "programa";
        QTest::newRow("a dangling symbolic link") << "link pendente";
        QTest::newRow("a symbolic link to a file") << "link";
        QTest::newRow("a device node") << "dispositivo";
        QTest::newRow("a named pipe") << "fila";
        QTest::newRow("a folder") << "pasta";
        QTest::newRow("characters Windows-1252 lacks") << "unicode";
    }

    void caminhoDeSaidaRecusado()
    {
        QFETCH(QString, caso);
        const BuiltExercise &b = m_demo->built;
        const QString pastaSaida = QFileInfo(saida()).path();
        const QString recusa = QStringLiteral("O arquivo \"%1\" é %2 do sistema e não pode ser substituído pelo arquivo do SIOPE.\r\n"
                                              "Escolha outro nome para o arquivo.");
        const QString naoArquivo = QStringLiteral("O caminho \"%1\" é %2 e não pode receber o arquivo do SIOPE.\r\n"
                                                  "Escolha outro nome para o arquivo.");
        QString caminho;
        QString mensagem;
        if (caso == u"base") {
            caminho = b.currentDb;
            mensagem = recusa.arg(caminho, QStringLiteral("a base de dados do exercício"));
        } else if (caso == u"link fisico") {
            caminho = pastaSaida + QStringLiteral("/ZEDO.csv");
            QFile::remove(caminho);
            QVERIFY(::link(QFile::encodeName(b.currentDb).constData(), QFile::encodeName(caminho).constData()) == 0);
            mensagem = recusa.arg(caminho, QStringLiteral("a base de dados do exercício (\"%1\")").arg(b.currentDb));
        } else if (caso == u"zedo") {
            caminho = b.iniPath;
            mensagem = recusa.arg(caminho, QStringLiteral("o arquivo de configuração"));
        } else if (caso == u"settings") {
            caminho = settingsPath();
            IniFile ini(caminho);
            ini.writeString(QStringLiteral("SIOPE"), QStringLiteral("CAMINHO"), saida());
            ini.save();
            mensagem = recusa.arg(caminho, QStringLiteral("o arquivo de configuração"));
        } else if (caso == u"lista") {
            caminho = b.codeListFolder + QStringLiteral("SIOPE_RECEITA.XML");
            mensagem = recusa.arg(caminho, QStringLiteral("uma lista de códigos do SIOPE"));
        } else if (caso == u"trabalho" || caso == u"lista nao escrita") {
            caminho = b.dataFolder + (caso == u"trabalho" ? QStringLiteral("IMPORTAR_RECEITA_SIOPE.XML")
                                                          : QStringLiteral("DEP_NAO_CSV_SIOPE.XML"));
            if (caso == u"trabalho") {
                QFile f(caminho);
                QVERIFY(f.exists() || (f.open(QIODevice::WriteOnly) && f.write("<x/>") == 4));
            } else {
                QFile::remove(caminho);
            }
            mensagem = recusa.arg(caminho, QStringLiteral("um arquivo de trabalho"));
        } else if (caso == u"programa") {
            caminho = QCoreApplication::applicationFilePath();
            mensagem = recusa.arg(caminho, QStringLiteral("o programa"));
        } else if (caso == u"link pendente" || caso == u"link") {
            caminho = pastaSaida + QStringLiteral("/atalho.csv");
            QFile::remove(caminho);
            QVERIFY(QFile::link(caso == u"link" ? b.iniPath : pastaSaida + QStringLiteral("/nada.csv"), caminho));
            mensagem = naoArquivo.arg(caminho, QStringLiteral("um link simbólico"));
        } else if (caso == u"dispositivo" || caso == u"fila") {
            // Made here, never /dev/null itself: a regression must not replace a system file.
            caminho = pastaSaida + QStringLiteral("/no.csv");
            QFile::remove(caminho);
            if (caso == u"fila") {
                QVERIFY(::mkfifo(QFile::encodeName(caminho).constData(), 0600) == 0);
                mensagem = naoArquivo.arg(caminho, QStringLiteral("um arquivo especial"));
            } else {
                if (::geteuid() != 0)
                    QSKIP("making a device node needs root");
                QVERIFY(::mknod(QFile::encodeName(caminho).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
                mensagem = naoArquivo.arg(caminho, QStringLiteral("um dispositivo"));
            }
        } else if (caso == u"pasta") {
            caminho = pastaSaida + QStringLiteral("/sub");
            QVERIFY(QDir().mkpath(caminho));
            mensagem = naoArquivo.arg(caminho, QStringLiteral("uma pasta"));
        } else {
            caminho = pastaSaida + QStringLiteral("/relatório 中文 😀.csv");
            mensagem = QStringLiteral("O caminho do arquivo tem caracteres que as configurações do sistema não conseguem "
                                      "guardar: 中文😀\r\nEscolha uma pasta e um nome de arquivo sem esses caracteres.");
        }

        ScriptedDialogs dialogs;
        ScriptedGeracaoUi ui;
        ui.edCaminho = caminho;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());  // the database is open, as in the program
        const bool especial = caso == u"dispositivo" || caso == u"fila";
        const QByteArray antes = especial ? QByteArray() : conteudo(caminho);  // a pipe would block a read
        const QByteArray settingsAntes = conteudo(settingsPath());
        GeracaoAnual run(tdm, ui);
        run.btnGeraArqClick();

        QCOMPARE(dialogs.texts(), QStringList{mensagem});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(ui.events, QStringList{QStringLiteral("foco")});
        QVERIFY(run.lstStatus().rows().isEmpty());
        QCOMPARE(conteudo(settingsPath()), settingsAntes);
        struct stat depois {};
        if (especial) {
            QVERIFY(::lstat(QFile::encodeName(caminho).constData(), &depois) == 0);
            QVERIFY(caso == u"fila" ? S_ISFIFO(depois.st_mode) : S_ISCHR(depois.st_mode));
        } else if (caso != u"pasta") {
            QVERIFY(conteudo(caminho) == antes);
        }
        if (caso == u"link pendente")
            QVERIFY(!QFileInfo::exists(pastaSaida + QStringLiteral("/nada.csv")));
        if (caso.startsWith(u"link") || especial)
            QFile::remove(caminho);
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
