#include "generation/GeracaoAnual.h"

#include "dataset/SqlProvider.h"
#include "dataset/XmlPacket.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/DurableFile.h"
#include "base/Errors.h"
#include "frame/IniFile.h"
#include "frame/LeituraParalela.h"
#include "frame/Udm.h"
#include "generation/ArquivoSiope.h"
#include "generation/CodigoEmpresa.h"
#include "generation/GeracaoDespesa.h"
#include "generation/PlanilhasDespesa.h"
#include "generation/MovimentoDespesa.h"
#include "generation/ValoresDespesa.h"
#include "generation/ValoresDespesaMemoria.h"
#include "generation/VerificacoesGeracao.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

const QString GeracaoAnual::kArquivoSettings = QStringLiteral("DUDEVAZUV.INI");
const QString GeracaoAnual::kSecaoSettings = QStringLiteral("SIOPE");

namespace {
const char *const kDiretorioInvalido = "Escolha um Diretório Válido para Salvar o Arquivo !";
const char *const kParametroNaoEncontrado =
    "Arquivo de Parametro Não Encontrado!\r\nFaça uma Atualização do Módulo \"Arquivos Auxiliares (Vudive)\"";
// A failed line is followed by the file and the reason. The suite's advice to close
// the SIOPE application is left out: the lines go to a new file of the program's own,
// which no other program holds.
const char *const kFalhaEscrita = "Não foi possivel inserir registro no arquivo de importação \"SIOPE\".\r\n";
const char *const kSaidaMantida = "A geração não foi concluída e o arquivo \"%1\" ficou como estava.";
const char *const kPerguntaReceitas =
    "Existem Receitas Que Não Serão Importadas Automáticamente!\rEssas Receitas Terão Que Ser Cadastradas Manualmente!"
    "\r\rDeseja Visualizar o Relatório Com Essas Receitas e Seus Respectivos Valores?";

const QString kTrabalhoReceita = QStringLiteral("IMPORTAR_RECEITA_SIOPE.XML");
const QString kListaReceitaNao = QStringLiteral("REC_NAO_CSV_SIOPE.XML");
const QString kListaReceitas = QStringLiteral("SIOPE_RECEITA.XML");
const QString kProgramaNaPasta = QStringLiteral("DUDEV_AZUV8");

const char *const kReceitasAtu = R"(SELECT 
    R.EMPRESA, R.CONTA_SIOPE AS CODRE, A.NOME7 AS DESCRICAO,
    SUM(A.ORCADA_ATUAL) AS ORCADA_INICIAL_ANTERIOR,
    SUM(A.MES) AS REALIZADO_ANTERIOR
FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A
INNER JOIN RECDIS R ON R.FICHA = A.FICHA
 WHERE
     (R.EXTRA = 'N')
 AND (A.MES <> 0)
 AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510')
GROUP BY 1,2,3
UNION
SELECT
   (SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z
                             INNER JOIN RECDIS X ON X.FICHA = Z.FICHA
                             WHERE Z.CONTA_SIOPE = A.CONTA_SIOPE) AS EMPRESANOME,
   A.CONTA_SIOPE AS CODRE,
   T.NOMRE AS DESCRICAO,
   (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ANTERIOR,
   ((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z
                                    INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ
                                    WHERE W.CONTA_SIOPE = A.CONTA_SIOPE
                                      AND Z.DTLAN >=:DATAINI AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO_ANTERIOR
FROM RECORC_DEDUCOES A
INNER JOIN RECTAB T ON T.CODRE = A.CODRE
GROUP BY A.CONTA_SIOPE, T.NOMRE
ORDER BY 2)";

const char *const kReceitasSeg = R"(SELECT 
    R.EMPRESA, R.CONTA_SIOPE AS CODRE, A.NOME7 AS DESCRICAO,
    SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL
FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A
INNER JOIN RECDIS R ON R.FICHA = A.FICHA
 WHERE
     (R.EXTRA = 'N')
 AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510')
GROUP BY 1,2,3
UNION
SELECT
   (SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z
                             INNER JOIN RECDIS X ON X.FICHA = Z.FICHA
                             WHERE Z.CONTA_SIOPE = A.CONTA_SIOPE) AS EMPRESANOME,
   A.CONTA_SIOPE,
   T.NOMRE AS DESCRICAO,
   (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL
FROM RECORC_DEDUCOES A
INNER JOIN RECTAB T ON T.CODRE  = A.CODRE
GROUP BY A.CONTA_SIOPE, T.NOMRE 
ORDER BY 2)";

// The statements are written with LF; the suite's text has CR LF line ends.
QString comCrLf(const char *statement)
{
    QString s = QString::fromUtf8(statement);
    s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return s;
}

FieldDefs camposTrabalhoReceita()
{
    return {FieldDef::text(QStringLiteral("PREFIXO"), 2),   FieldDef::text(QStringLiteral("EMPRESA"), 3),
            FieldDef::text(QStringLiteral("PLANILHA"), 6),  FieldDef::text(QStringLiteral("CODIGO"), 20),
            FieldDef::text(QStringLiteral("DESCRICAO"), 80), FieldDef::floating(QStringLiteral("VALOR1")),
            FieldDef::floating(QStringLiteral("VALOR2")),   FieldDef::floating(QStringLiteral("VALOR3")),
            FieldDef::floating(QStringLiteral("VALOR4")),   FieldDef::floating(QStringLiteral("VALOR5"))};
}

FieldDefs camposListaReceitaNao()
{
    return {FieldDef::text(QStringLiteral("PREFIXO"), 2),    FieldDef::text(QStringLiteral("EMPRESA"), 3),
            FieldDef::text(QStringLiteral("PLANILHA"), 6),   FieldDef::text(QStringLiteral("CODIGO"), 20),
            FieldDef::text(QStringLiteral("DESCRICAO"), 80), FieldDef::text(QStringLiteral("GRUPO"), 3),
            FieldDef::text(QStringLiteral("NOME_GRUPO"), 80), FieldDef::floating(QStringLiteral("VALOR1")),
            FieldDef::floating(QStringLiteral("VALOR2")),    FieldDef::floating(QStringLiteral("VALOR3"))};
}

FieldDefs camposFonteReceita(bool seguinte)
{
    FieldDefs f{FieldDef::integer(QStringLiteral("EMPRESA")), FieldDef::text(QStringLiteral("CODRE"), 25),
                FieldDef::text(QStringLiteral("DESCRICAO"), 60)};
    if (seguinte) {
        f << FieldDef::floating(QStringLiteral("ORCADA_INICIAL_ATUAL"));
    } else {
        f << FieldDef::floating(QStringLiteral("ORCADA_INICIAL_ANTERIOR"))
          << FieldDef::floating(QStringLiteral("REALIZADO_ANTERIOR"));
    }
    return f;
}

// Revenue category of a code not imported, by its second character.
QPair<QString, QString> grupoReceita(const QString &codigo)
{
    if (codigo.size() < 2)
        return {};
    switch (codigo.at(1).unicode()) {
    case '1': return {QStringLiteral("1"), QStringLiteral("RECEITAS CORRENTES")};
    case '2': return {QStringLiteral("2"), QStringLiteral("RECEITA DE CAPITAL")};
    case '7': return {QStringLiteral("7"), QStringLiteral("RECEITAS CORRENTES INTRA-ORÇAMENTÁRIAS")};
    case '9': return {QStringLiteral("9"), QStringLiteral("DEDUÇÕES DA RECEITA CORRENTE")};
    default: return {};
    }
}

// The folder part of a path: up to and including its last separator or drive colon.
QString pastaDoCaminho(const QString &path)
{
    const int cut = std::max({path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
                              path.lastIndexOf(QLatin1Char(':'))});
    return cut < 0 ? QString() : path.left(cut + 1);
}
}

GeracaoAnual::GeracaoAnual(Tdm &dm, GeracaoUi &ui, QObject *parent) : QObject(parent), m_dm(dm), m_ui(ui)
{
}

GeracaoAnual::~GeracaoAnual() = default;

void GeracaoAnual::btnGeraArqClick()
{
    if (m_emExecucao)
        return;
    m_emExecucao = true;
    Q_EMIT mudou();
    try {
        executa();
    } catch (const RunStopped &) {
    } catch (const OperationCancelled &) {
    } catch (const SiopeError &e) {
        showDefaultError(e.message());
    } catch (const std::exception &e) {
        showDefaultError(QString::fromLocal8Bit(e.what()));
    }
    fimDaExecucao();
}

void GeracaoAnual::fimDaExecucao()
{
    m_parte.pos = 0;
    m_todos.pos = 0;
    m_lblStatus.clear();
    // A run that did not reach its end leaves the old output file, never a part of one.
    if (m_saida && !m_saida->concluido()) {
        m_saida->descarta();
        if (!m_saidaAvisada)
            dialogs().messageBox(QString::fromUtf8(kSaidaMantida).arg(m_saida->path()), QStringLiteral("Atenção"),
                                 Dialogs::Icon::Information);
    }
    m_saida.reset();
    if (m_aguardeAberto) {
        m_aguardeAberto = false;
        m_ui.liberaAguarde();
    }
    // A read that a run stopped early no longer needs is dropped before the run ends, so
    // that the run's window and connections outlive it.
    if (m_movimento) {
        m_movimento->descarta();
        m_movimento.reset();
    }
    m_emExecucao = false;
    m_ui.atualizaTela();
    Q_EMIT mudou();
}

void GeracaoAnual::ESCREVE_ESTATUS(const QString &ARQ, const QString &CONDICAO, int QuantasLin, int Erros)
{
    m_status.ESCREVE_ESTATUS(ARQ, CONDICAO, QuantasLin, Erros);
    // A new row lets the window handle its pending messages.
    if (CONDICAO == QLatin1String("2"))
        processaMensagens();
}

void GeracaoAnual::processaMensagens()
{
    m_ui.processaMensagens();
    // The program is ending (a signal, the end of the session): the run stops here,
    // leaving the old output file.
    if (AppControl::endRequested())
        throw RunStopped();
}

std::optional<qint64> GeracaoAnual::empresaDaExecucao() const
{
    return codigoEmpresa(m_ui.empresa());
}

void GeracaoAnual::setLblStatus(const QString &text)
{
    m_lblStatus = text;
    Q_EMIT mudou();
}

void GeracaoAnual::stepTodos()
{
    ++m_todos.pos;
    m_ui.atualizaTela();
}

void GeracaoAnual::executa()
{
    // Reset.
    m_gerou = false;
    m_status.clear();
    m_parte.pos = 0;
    m_todos.pos = 0;
    m_contador.clear();
    setLblStatus(QString());
    m_ui.atualizaTela();

    // Output folder.
    const QString caminho = m_ui.caminho();
    const QString pasta = pastaDoCaminho(caminho);
    if (pasta.isEmpty() || !QDir(pasta).exists()) {
        dialogs().messageBox(QString::fromUtf8(kDiretorioInvalido), QStringLiteral("Atenção"), Dialogs::Icon::Information);
        m_ui.focaCaminho();
        throw RunStopped();
    }

    // The settings file keeps the path in Windows-1252, and no file of the program's
    // own may be replaced by the output: both are refused before anything is written.
    for (const QString &recusa : {recusaCaminhoNaoWindows1252(caminho), recusaCaminhoSaida(caminho, arquivosProprios())}) {
        if (recusa.isEmpty())
            continue;
        dialogs().messageBox(recusa, QStringLiteral("Atenção"), Dialogs::Icon::Warning);
        m_ui.focaCaminho();
        throw RunStopped();
    }

    // The entity code reaches the statements' filters: a whole number or nothing.
    try {
        codigoEmpresa(m_ui.empresa());
    } catch (const SiopeError &e) {
        dialogs().messageBox(e.message(), QStringLiteral("Atenção"), Dialogs::Icon::Warning);
        throw RunStopped();
    }

    salvaSettings();
    leExercicio();

    m_movimento.reset();
    // The expense sources take the longest reads of the run after the checks. Where the
    // check and the sources do not share one cache (the program's embedded engine gives
    // each attachment its own), or where the shared cache holds a third of the database
    // or more, they are read beside the checks, and a check that stops the run drops
    // them. Elsewhere the expense check's DESPESA_NIVEL, which may read the movement
    // ficha by ficha, and LIQUIDADA and VIEWVAPAG would take the cache from each other
    // (measured: both then took longer side by side than one after the other): only the
    // fichas and the commitments, whose scans the check hardly feels, go beside it, and
    // the liquidations and payments wait for that count, then go beside the shorter
    // ones. Without the expense code list the run ends before its expense part, without
    // the revenue list before both parts: no reads then.
    const QString listas = RetornaCaminho(QStringLiteral("TD"));
    const bool leDespesas = m_modoValores == ModoValores::Memoria && m_ui.exportaDespesas()
                            && QFile::exists(listas + m_listaDespesa);
    const bool antesDasPartes = leDespesas && QFile::exists(listas + kListaReceitas);
    if (antesDasPartes && MovimentoDespesa::cacheComportaLeituraAoLado(m_dm))
        movimento().antecipa();
    else if (antesDasPartes)
        movimento().antecipaCadastro();
    const auto aposDespesaAtual = [this, antesDasPartes] {
        if (antesDasPartes)
            movimento().antecipa();
    };
    if (!VerificacoesGeracao(m_dm, [this] { m_ui.abreFuncao365(); }, aposDespesaAtual).executa())
        throw RunStopped();

    if (!carregaListaCodigos(kListaReceitas))
        throw RunStopped();

    m_todos.max = 9;

    m_saida = std::make_unique<ArquivoSiope>(caminho);
    m_saidaAvisada = false;
    try {
        m_saida->cria();
    } catch (const FileWriteError &) {
        m_saidaAvisada = true;
        throw;
    }

    // Beside the revenue part, once nothing can stop the run before its parts.
    if (leDespesas)
        movimento().antecipa();

    if (m_ui.exportaReceitas()) {
        m_ui.mostraAguarde();
        m_aguardeAberto = true;
        CRIA_XML_RECEITA();
        m_contador.clear();
        blocoReceita(false);
        blocoReceita(true);
        passoEscritaReceita();
        m_aguardeAberto = false;
        m_ui.liberaAguarde();
    }

    if (m_ui.exportaDespesas()) {
        m_ui.mostraAguarde();
        m_aguardeAberto = true;
        const std::unique_ptr<FonteValoresDespesa> valores = fonteValores();
        const bool despesas = GeracaoDespesa(*this, *valores).executa();
        m_aguardeAberto = false;
        m_ui.liberaAguarde();
        // Without the expense code list the run ends here, as a run of the revenues
        // alone, but without its final message.
        if (!despesas) {
            concluiSaida();
            return;
        }
    }

    concluiSaida();

    dialogs().messageBox(m_gerou ? QStringLiteral("Arquivos Gerados Com Sucesso!")
                                 : QStringLiteral("Nenhum Arquivo para Ser Exportado....!"),
                         QStringLiteral("Atenção"), Dialogs::Icon::Information);
}

MovimentoDespesa &GeracaoAnual::movimento()
{
    if (!m_movimento)
        m_movimento = std::make_unique<MovimentoDespesa>(m_dm);
    return *m_movimento;
}

std::unique_ptr<FonteValoresDespesa> GeracaoAnual::fonteValores()
{
    if (m_modoValores == ModoValores::PorFicha)
        return std::make_unique<ValoresDespesa>(m_dm);
    return std::make_unique<ValoresDespesaMemoria>(m_dm, movimento());
}

void GeracaoAnual::salvaSettings()
{
    IniFile ini(RetornaCaminho(QStringLiteral("D")) + kArquivoSettings);
    ini.writeString(kSecaoSettings, QStringLiteral("EMPRESA"), m_ui.empresa());
    ini.writeString(kSecaoSettings, QStringLiteral("NOME"), m_ui.nomeEmpresa());
    ini.writeString(kSecaoSettings, QStringLiteral("REFERENCIA"), m_ui.referencia());
    ini.writeString(kSecaoSettings, QStringLiteral("CAMINHO"), m_ui.caminho());
    ini.save();
}

void GeracaoAnual::leExercicio()
{
    // A connection broken since the last run (a server restart) is opened again here.
    m_dm.conexaoViva(m_dm.Conexao);
    if (m_dm.ConexaoSeg.connected())
        m_dm.conexaoViva(m_dm.ConexaoSeg);
    m_dm.fechaCliente();
    m_dm.abreCliente();
    m_anoN = m_dm.clienteCampo(QStringLiteral("MEXER"));
    const int ano = converteInteiro(m_anoN);
    m_anoN1 = QString::number(ano + 1);
    m_listaDespesa = ano < 2015 ? QStringLiteral("SIOPE_DESPESA_2014.XML") : QStringLiteral("SIOPE_DESPESA_2015.XML");
}

QList<ArquivoProprio> GeracaoAnual::arquivosProprios() const
{
    // "host:path" names the server's file by its path, this machine's own when the server runs here.
    auto semServidor = [](const QString &local) {
        static const QRegularExpression servidor(QStringLiteral("^[^/]+:(/.*)$"));
        const QRegularExpressionMatch m = servidor.match(local);
        return m.hasMatch() ? m.captured(1) : local;
    };
    QList<ArquivoProprio> proprios;
    const QString base = QStringLiteral("a base de dados do exercício");
    for (const ExerciseConnection *conexao : {&m_dm.Conexao, &m_dm.ConexaoSeg}) {
        if (!conexao->location().isEmpty())
            proprios.append({semServidor(conexao->location()), base});
    }
    try {
        const int ano = converteInteiro(leChaveZedo(QStringLiteral("ano")));
        proprios.append({semServidor(RetornaCaminho(QStringLiteral("B")) + QStringLiteral("ZEDO%1.FDB").arg(ano)), base});
        proprios.append(
            {semServidor(RetornaCaminho(QStringLiteral("BS")) + QStringLiteral("ZEDO%1.FDB").arg(ano + 1)), base});
    } catch (const SiopeError &) {
        // A year that is no number names no database; the run stops on it later.
    }
    for (const QString &ini : arquivosDeConfiguracao())
        proprios.append({ini, QStringLiteral("o arquivo de configuração")});
    const QString dados = RetornaCaminho(QStringLiteral("D"));
    proprios.append({dados + kArquivoSettings, QStringLiteral("o arquivo de configuração")});
    const QString listas = RetornaCaminho(QStringLiteral("TD"));
    for (const QString &lista : {kListaReceitas, QStringLiteral("SIOPE_DESPESA_2014.XML"), QStringLiteral("SIOPE_DESPESA_2015.XML")})
        proprios.append({listas + lista, QStringLiteral("uma lista de códigos do SIOPE")});
    for (const QString &trabalho : {kTrabalhoReceita, kListaReceitaNao, PlanilhasDespesa::kArquivoTrabalho,
                                    GeracaoDespesa::kListaNaoImportada})
        proprios.append({dados + trabalho, QStringLiteral("um arquivo de trabalho")});
    proprios.append({QCoreApplication::applicationFilePath(), QStringLiteral("o programa")});
    proprios.append({pastaPrograma() + kProgramaNaPasta, QStringLiteral("o programa")});
    return proprios;
}

bool GeracaoAnual::carregaListaCodigos(const QString &fileName)
{
    const QString path = RetornaCaminho(QStringLiteral("TD")) + fileName;
    if (!QFile::exists(path)) {
        dialogs().messageBox(QString::fromUtf8(kParametroNaoEncontrado), QStringLiteral("Atenção"),
                             Dialogs::Icon::Information);
        return false;
    }
    XmlPacket::load(m_dm.QrAux1, path);
    m_dm.QrAux1.first();
    return true;
}

void GeracaoAnual::concluiSaida()
{
    try {
        m_saida->conclui();
    } catch (const FileWriteError &) {
        m_saidaAvisada = true;
        throw;
    }
}

void GeracaoAnual::CRIA_XML_RECEITA()
{
    // Each save replaces its file whole, and a failed one leaves the old file.
    const QString pasta = RetornaCaminho(QStringLiteral("D"));
    cdsGERAR_CSV.setFields(camposTrabalhoReceita());
    XmlPacket::save(cdsGERAR_CSV, pasta + kTrabalhoReceita);
    m_dm.cdsREC_NAO_RELACIONADA.setFields(camposListaReceitaNao());
    XmlPacket::save(m_dm.cdsREC_NAO_RELACIONADA, pasta + kListaReceitaNao);
}

void GeracaoAnual::blocoReceita(bool seguinte)
{
    const QString ano = seguinte ? m_anoN1 : m_anoN;
    const QString titulo = QStringLiteral("Balancete da Receita - Exercicio ") + ano;
    ESCREVE_ESTATUS(titulo, QStringLiteral("2"), 0, 0);
    QString condicao = QStringLiteral("1");
    setLblStatus(titulo);
    m_ui.atualizaTela();
    int linhas = 0;
    m_parte.pos = 0;

    ClientDataSet &fonte = seguinte ? m_dm.cdsRECEITAS_SEG : m_dm.cdsRECEITAS_ATU;
    const int y = converteInteiro(ano);
    SqlProvider provider(seguinte ? m_dm.ConexaoSeg.database() : m_dm.Conexao.database());
    provider.setReadOnly(true);
    provider.setFieldDefs(camposFonteReceita(seguinte));
    // RECEITA_NIVEL sums the whole exercise, while the expense sources may be read
    // beside it on a connection of theirs: the window goes on handling input meanwhile.
    provider.fill(fonte, LeituraParalela::le(provider, comCrLf(seguinte ? kReceitasSeg : kReceitasAtu),
                                             {{QStringLiteral("DATAINI"), QDate(y, 1, 1)},
                                              {QStringLiteral("DATAFIM"), QDate(y, 12, 31)}}));
    if (const auto codigo = empresaDaExecucao())
        fonte.setFilter(Filter::intEquals(QStringLiteral("EMPRESA"), *codigo));
    else
        fonte.clearFilter();
    fonte.first();
    m_parte.max = fonte.rowCount();

    if (fonte.isEmpty()) {
        condicao = QStringLiteral("3");
    } else {
        m_gerou = true;
        m_ui.atualizaTela();
        const QString arquivo = RetornaCaminho(QStringLiteral("D")) + kTrabalhoReceita;
        XmlPacket::load(cdsGERAR_CSV, arquivo);
        cdsGERAR_CSV.first();
        const QStringList fed = seguinte ? QStringList{QStringLiteral("VALOR3")}
                                         : QStringList{QStringLiteral("VALOR1"), QStringLiteral("VALOR2")};
        const QStringList source = seguinte ? QStringList{QStringLiteral("ORCADA_INICIAL_ATUAL")}
                                            : QStringList{QStringLiteral("ORCADA_INICIAL_ANTERIOR"),
                                                          QStringLiteral("REALIZADO_ANTERIOR")};
        for (; !fonte.eof(); fonte.next()) {
            const QString codigo = fonte.text(QStringLiteral("CODRE"));
            // One row per code as the statements group them: a CHAR code of one
            // exercise and the VARCHAR code of the other are the same code.
            const int pos = cdsGERAR_CSV.findAsDatabase({QStringLiteral("CODIGO")}, {codigo});
            if (pos >= 0) {
                cdsGERAR_CSV.setPosition(pos);
                cdsGERAR_CSV.edit();
                for (int i = 0; i < fed.size(); ++i) {
                    const double v = fonte.toDouble(source[i]);
                    cdsGERAR_CSV.setValue(fed[i], cdsGERAR_CSV.isNull(fed[i]) ? v : cdsGERAR_CSV.toDouble(fed[i]) + v);
                }
            } else {
                cdsGERAR_CSV.append();
                cdsGERAR_CSV.setValue(QStringLiteral("PREFIXO"), QStringLiteral("V"));
                cdsGERAR_CSV.setValue(QStringLiteral("EMPRESA"), QStringLiteral("1"));
                cdsGERAR_CSV.setValue(QStringLiteral("PLANILHA"), QStringLiteral("1"));
                cdsGERAR_CSV.setValue(QStringLiteral("CODIGO"), codigo);
                cdsGERAR_CSV.setValue(QStringLiteral("DESCRICAO"), fonte.text(QStringLiteral("DESCRICAO")));
                for (int i = 0; i < fed.size(); ++i)
                    cdsGERAR_CSV.setValue(fed[i], fonte.toDouble(source[i]));
            }
            cdsGERAR_CSV.post();
            ++linhas;
            stepParte();
            m_ui.atualizaTela();
        }
        XmlPacket::save(cdsGERAR_CSV, arquivo);
    }

    stepTodos();
    ESCREVE_ESTATUS(QStringLiteral("Balancete da Receita Exercicio ") + ano, condicao, linhas, 0);
    m_contador << QStringLiteral("V") + QString::number(linhas);
    processaMensagens();
}

void GeracaoAnual::escreveLinha(const QStringList &fields)
{
    try {
        m_saida->escreveLinha(fields);
    } catch (const FileWriteError &e) {
        dialogs().messageDlg(QString::fromUtf8(kFalhaEscrita) + e.message(), Dialogs::DlgType::Warning,
                             Dialogs::Ok);
        m_saidaAvisada = true;
        throw RunStopped();
    }
}

int GeracaoAnual::passoEscrita(const PassoEscrita &passo)
{
    ESCREVE_ESTATUS(passo.titulo, QStringLiteral("2"), 0, 0);
    QString condicao = QStringLiteral("1");
    setLblStatus(passo.titulo);
    int linhas = 0;
    m_parte.pos = 0;

    const QString pasta = RetornaCaminho(QStringLiteral("D"));
    XmlPacket::load(cdsGERAR_CSV, pasta + passo.arquivoTrabalho);
    cdsGERAR_CSV.setIndexFieldNames(passo.indice);
    cdsGERAR_CSV.first();
    ClientDataSet &lista = *passo.lista;
    XmlPacket::load(lista, pasta + passo.arquivoLista);
    lista.first();

    if (cdsGERAR_CSV.isEmpty()) {
        condicao = QStringLiteral("3");
    } else {
        m_parte.max = cdsGERAR_CSV.rowCount();
        m_ui.atualizaTela();
        for (; !cdsGERAR_CSV.eof(); cdsGERAR_CSV.next()) {
            if (!passo.aceita(cdsGERAR_CSV.text(QStringLiteral("CODIGO")))) {
                lista.append();
                passo.copia(cdsGERAR_CSV, lista);
                lista.post();
            }
            escreveLinha(passo.linha(cdsGERAR_CSV));
            ++linhas;
            stepParte();
            m_ui.atualizaTela();
        }
    }

    if (passo.salvaListaAntesDoEstatus)
        XmlPacket::save(lista, pasta + passo.arquivoLista);
    stepTodos();
    ESCREVE_ESTATUS(passo.titulo, condicao, linhas, 0);
    m_contador << QStringLiteral("V") + QString::number(linhas);
    processaMensagens();
    if (!passo.salvaListaAntesDoEstatus)
        XmlPacket::save(lista, pasta + passo.arquivoLista);
    return linhas;
}

void GeracaoAnual::passoEscritaReceita()
{
    PassoEscrita passo;
    passo.titulo = QStringLiteral("Gerando o Arquivo CVS da Receita");
    passo.arquivoTrabalho = kTrabalhoReceita;
    passo.arquivoLista = kListaReceitaNao;
    passo.indice = QStringLiteral("CODIGO");
    passo.lista = &m_dm.cdsREC_NAO_RELACIONADA;
    // Any row of the revenue list with the code accepts it, headings included.
    passo.aceita = [this](const QString &codigo) { return m_dm.QrAux1.find({QStringLiteral("CODIGO")}, {codigo}) >= 0; };
    passo.copia = [](const ClientDataSet &trabalho, ClientDataSet &lista) {
        const auto grupo = grupoReceita(trabalho.text(QStringLiteral("CODIGO")));
        for (const char *f : {"PREFIXO", "EMPRESA", "PLANILHA", "CODIGO", "DESCRICAO"})
            lista.setValue(QLatin1String(f), trabalho.text(QLatin1String(f)));
        lista.setValue(QStringLiteral("GRUPO"), grupo.first);
        lista.setValue(QStringLiteral("NOME_GRUPO"), grupo.second);
        for (const char *f : {"VALOR1", "VALOR2", "VALOR3"})
            lista.setValue(QLatin1String(f), trabalho.toDouble(QLatin1String(f)));
    };
    passo.linha = [](const ClientDataSet &t) {
        return QStringList{t.text(QStringLiteral("PREFIXO")), t.text(QStringLiteral("EMPRESA")),
                           t.text(QStringLiteral("PLANILHA")), FORMATA_CODIGO_SIOPE(t.text(QStringLiteral("CODIGO"))),
                           semBrancosNasPontas(t.text(QStringLiteral("DESCRICAO"))),
                           formataValorSiope(t.toDouble(QStringLiteral("VALOR1"))),
                           formataValorSiope(t.toDouble(QStringLiteral("VALOR2"))),
                           formataValorSiope(t.toDouble(QStringLiteral("VALOR3")))};
    };
    passoEscrita(passo);

    ClientDataSet &lista = m_dm.cdsREC_NAO_RELACIONADA;
    lista.setIndexFieldNames(QStringLiteral("CODIGO"));
    lista.first();
    if (!lista.isEmpty()
        && dialogs().askYesNo(QString::fromUtf8(kPerguntaReceitas), QStringLiteral(" Aviso")) == Dialogs::Yes) {
        XmlPacket::load(cdsLog, RetornaCaminho(QStringLiteral("D")) + kListaReceitaNao);
        cdsLog.setIndexFieldNames(QStringLiteral("CODIGO"));
        cdsLog.first();
        m_ui.visualizaRelLog(cdsLog, QStringLiteral("Previsão Atualizada ") + m_anoN,
                             QStringLiteral("Receitas Realizadas ") + m_anoN, QStringLiteral("Receitas Orçadas ") + m_anoN1);
    }
}
