#include "generation/GeracaoDespesa.h"

#include "dataset/MensagemBanco.h"
#include "dataset/TextoSql.h"
#include "dataset/XmlPacket.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "frame/Udm.h"
#include "generation/ArquivoSiope.h"
#include "generation/ExecucaoGeracao.h"

#include <QFile>
#include <QSqlQuery>

const QString GeracaoDespesa::kListaNaoImportada = QStringLiteral("DEP_NAO_CSV_SIOPE.XML");

namespace {
const char *const kTituloD1 = "Desp. Próprias Custeadas C/ Impostos e Transf. - Exercício ";
const char *const kTituloD2 = "FUNDEB - Exercício ";
const char *const kTituloD3 = "Despesas Custeadas C/ Recurso Vinculado - Exercício ";
const char *const kTituloD4 = "Salário Educação - Exercício ";
const char *const kTituloD5 = "Recursos de Operação de Crédito - Exercício ";
const char *const kTituloD6 = "Gerando o Arquivo CVS da Despesa";
const char *const kNomeGrupo = "DESPESAS PRÓPRIAS CUSTEADAS COM IMPOSTOS E TRANSFERÊNCIA";
const char *const kPerguntaDespesas =
    "Existem Despesas Que Não Serão Importadas Automáticamente!\rEssas Despesas Terão Que Ser Cadastradas Manualmente!"
    "\r\rDeseja Visualizar o Relatório Com Essas Despesas e Seus Respectivos Valores?";
const char *const kIndiceDespesa = "PLANILHA;SUBFUNCAO;CODIGO";

const char *const kGruposVinculo = "SELECT COALESCE(CADCLI.SIOPE_VINCULO,'') AS SIOPE_VINCULO FROM CADCLI";
const char *const kGruposPadrao = " AND SUBSTRING(RECDIS.VINGRUPO FROM 1 FOR 1)= '2' ";

// Funding links of the revenue fichas whose accounts none of the linked prefixes begins.
const char *const kVinculosOutrasReceitas =
    "SELECT DISTINCT (RECDIS.VINGRUPO||RECDIS.VINCODIGO)  FROM RECDIS  INNER JOIN RECTAB ON "
    "RECTAB.CODRE=RECDIS.CODRE  WHERE ((RECDIS.CODRE NOT LIKE '1721.35.01%')    AND  (RECDIS.CODRE NOT "
    "LIKE '1325.01.05.07%') AND  (RECDIS.CODRE NOT LIKE '1325.01.05.17%') AND  (RECDIS.CODRE NOT LIKE "
    "'1325.01.05.06%') AND  (RECDIS.CODRE NOT LIKE '1325.01.05.16%') AND  (RECDIS.CODRE NOT LIKE "
    "'1325.01.08%')    AND  (RECDIS.CODRE NOT LIKE '1325.01.18%')    AND  (RECDIS.CODRE NOT LIKE "
    "'1721.35.04%')    AND  (RECDIS.CODRE NOT LIKE '1722.99%')       AND  (RECDIS.CODRE NOT LIKE "
    "'176%')           AND  (RECDIS.CODRE NOT LIKE '2421.02%')       AND  (RECDIS.CODRE NOT LIKE "
    "'2422.02%')       AND  (RECDIS.CODRE NOT LIKE '247%')           AND  (RECDIS.CODRE NOT LIKE "
    "'2421.02%')       AND  (RECDIS.CODRE NOT LIKE '2422.02%')       AND  (RECDIS.CODRE NOT LIKE "
    "'2471.02%')       AND  (RECDIS.CODRE NOT LIKE '2472.02%')       AND  (RECDIS.CODRE NOT LIKE "
    "'1325.01.05.09%') AND  (RECDIS.CODRE NOT LIKE '1325.01.19%')    AND  (RECDIS.CODRE NOT LIKE "
    "'1325.01.05.10%') AND  (RECDIS.CODRE NOT LIKE '1325.01.05.20%') AND  (RECDIS.CODRE NOT LIKE "
    "'1721.35.02%'))";

// The links left out of calls 7 to 12 of the linked resources: every revenue ficha
// whose account fails one of the prefix tests, that is every ficha with an account.
const char *const kExclusaoOutrasReceitas =
    "SELECT DISTINCT (RECDIS.VINGRUPO||VINCODIGO) FROM RECDIS WHERE ("
    "(RECDIS.CODRE NOT LIKE '1721.35.01%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.07%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.17%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.06%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.16%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.08%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.18%') OR "
    "(RECDIS.CODRE NOT LIKE '1721.35.04%') OR "
    "(RECDIS.CODRE NOT LIKE '1722.99%') OR "
    "(RECDIS.CODRE NOT LIKE '176%') OR "
    "(RECDIS.CODRE NOT LIKE '2421.02%') OR "
    "(RECDIS.CODRE NOT LIKE '2422.02%') OR "
    "(RECDIS.CODRE NOT LIKE '247%') OR "
    "(RECDIS.CODRE NOT LIKE '2421.02%') OR "
    "(RECDIS.CODRE NOT LIKE '2422.02%') OR "
    "(RECDIS.CODRE NOT LIKE '2471.02%') OR "
    "(RECDIS.CODRE NOT LIKE '2472.02%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.09%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.19%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.10%') OR "
    "(RECDIS.CODRE NOT LIKE '1325.01.05.20%') OR "
    "(RECDIS.CODRE NOT LIKE '1721.35.02%'))";

const char *const kVinculosSalarioEducacao =
    "SELECT DISTINCT (RECDIS.VINGRUPO||RECDIS.VINCODIGO)  FROM RECDIS  INNER JOIN RECTAB ON "
    "RECTAB.CODRE=RECDIS.CODRE  WHERE   ((RECDIS.CODRE LIKE '1721.35.01%') OR    (RECDIS.CODRE LIKE "
    "'1325.01.05.07%') OR    (RECDIS.CODRE LIKE '1325.01.05.17%') OR    (RECDIS.CODRE LIKE "
    "'1325.01.05.06%') OR    (RECDIS.CODRE LIKE '1325.01.05.16%'))";

const char *const kVinculosOperacaoCredito =
    "SELECT DISTINCT (RECDIS.VINGRUPO||RECDIS.VINCODIGO)  FROM RECDIS  INNER JOIN RECTAB ON "
    "RECTAB.CODRE=RECDIS.CODRE  WHERE  ((RECDIS.CODRE LIKE '2114.01%') OR (RECDIS.CODRE LIKE "
    "'2123.01%')) ";

// Sheets of one sub-function; FILTRO_365 splits infant education into day care and pre-school.
struct Planilha
{
    const char *PLANILHA;
    const char *SUBFUNCAO;
    const char *FILTRO_365;
};

const Planilha kRecursosProprios[] = {
    {"664", "242", ""},  {"665", "243", ""},  {"238", "271", ""},  {"239", "272", ""},
    {"240", "273", ""},  {"173", "274", ""},  {"7", "361", ""},    {"189", "362", ""},
    {"298", "363", ""},  {"307", "364", ""},  {"712", "365", "EDCRECHE"}, {"11", "365", "EDPREESCOLA"},
    {"337", "392", ""},  {"608", "695", ""},  {"338", "722", ""},  {"602", "812", ""},
    {"609", "813", ""},
};

const Planilha kFundeb[] = {
    {"32", "361", ""},
    {"730", "365", "EDCRECHE"},
    {"359", "365", "EDPREESCOLA"},
};

const Planilha kRecursoVinculado[] = {
    {"372", "361", ""}, {"383", "362", ""}, {"394", "363", ""},
    {"685", "364", ""}, {"747", "365", "EDCRECHE"}, {"416", "365", "EDPREESCOLA"},
};

const int kChamadasD3 = 2 * int(std::size(kRecursoVinculado));
// D1 keeps the gauge set at the start of the part: one step more than its calls.
const int kMaximoInicial = 18;

QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

FieldDefs camposTrabalho()
{
    return {FieldDef::text(QStringLiteral("PREFIXO"), 2),    FieldDef::text(QStringLiteral("EMPRESA"), 3),
            FieldDef::text(QStringLiteral("PLANILHA"), 6),   FieldDef::text(QStringLiteral("SUBFUNCAO"), 3),
            FieldDef::text(QStringLiteral("CODIGO"), 20),    FieldDef::text(QStringLiteral("DESCRICAO"), 80),
            FieldDef::floating(QStringLiteral("VALOR1")),    FieldDef::floating(QStringLiteral("VALOR2")),
            FieldDef::floating(QStringLiteral("VALOR3")),    FieldDef::floating(QStringLiteral("VALOR4")),
            FieldDef::floating(QStringLiteral("VALOR5"))};
}

FieldDefs camposListaNaoImportada()
{
    return {FieldDef::text(QStringLiteral("PREFIXO"), 2),     FieldDef::text(QStringLiteral("EMPRESA"), 3),
            FieldDef::text(QStringLiteral("PLANILHA"), 6),    FieldDef::text(QStringLiteral("SUBFUNCAO"), 3),
            FieldDef::text(QStringLiteral("CODIGO"), 20),     FieldDef::text(QStringLiteral("DESCRICAO"), 80),
            FieldDef::text(QStringLiteral("GRUPO"), 3),       FieldDef::text(QStringLiteral("NOME_GRUPO"), 80),
            FieldDef::floating(QStringLiteral("VALOR1")),     FieldDef::floating(QStringLiteral("VALOR2")),
            FieldDef::floating(QStringLiteral("VALOR3")),     FieldDef::floating(QStringLiteral("VALOR4")),
            FieldDef::floating(QStringLiteral("VALOR5"))};
}

const QStringList kValores = {QStringLiteral("VALOR1"), QStringLiteral("VALOR2"), QStringLiteral("VALOR3"),
                              QStringLiteral("VALOR4"), QStringLiteral("VALOR5")};

// An expense code counts only on a row of the code list that can be chosen ("#").
bool codigoValido(const ClientDataSet &lista, const QString &codigo)
{
    const int campoCodigo = lista.field(QStringLiteral("CODIGO"));
    const int campoChave = lista.field(QStringLiteral("CHAVE"));
    for (int pos = 0; pos < lista.rowCount(); ++pos) {
        if (lista.valueAt(pos, campoCodigo).toString() == codigo
            && lista.valueAt(pos, campoChave).toString().startsWith(QLatin1Char('#')))
            return true;
    }
    return false;
}
}

GeracaoDespesa::GeracaoDespesa(ExecucaoGeracao &run, FonteValoresDespesa &valores)
    : m_run(run), m_planilhas(run, valores)
{
}

QString GeracaoDespesa::condicaoGrupos(const QString &SIOPE_VINCULO)
{
    // The padding of a CHAR column holds no group, and its Null comes as blanks
    // (COALESCE keeps the column's type): as the database compares, blanks are empty.
    const QString escolha = semBrancosFinais(SIOPE_VINCULO);
    if (escolha.isEmpty())
        return txt(kGruposPadrao);
    QString lista;
    QString codigo;
    for (const QChar c : escolha) {
        codigo += c;
        if (codigo.size() == 3) {
            lista += QStringLiteral(" (RECDIS.VINGRUPO = ") + literalSql(codigo) + QStringLiteral(") OR ");
            codigo.clear();
        }
    }
    lista.chop(3);
    return QStringLiteral(" AND (") + lista + QStringLiteral(") ");
}

QString GeracaoDespesa::vinculosRecursoVinculado(const QString &condicaoGrupos)
{
    return PlanilhasDespesa::vinculosReceitaVinculada() + QLatin1Char(' ') + condicaoGrupos;
}

QString GeracaoDespesa::vinculosOutrasReceitas()
{
    return txt(kVinculosOutrasReceitas);
}

QString GeracaoDespesa::exclusaoOutrasReceitas()
{
    return txt(kExclusaoOutrasReceitas);
}

QString GeracaoDespesa::vinculosSalarioEducacao()
{
    return txt(kVinculosSalarioEducacao);
}

QString GeracaoDespesa::vinculosOperacaoCredito()
{
    return txt(kVinculosOperacaoCredito);
}

bool GeracaoDespesa::executa()
{
    if (!m_run.carregaListaCodigos(m_run.listaDespesa()))
        return false;
    CRIA_XML_DESPESA();
    m_run.parte().pos = 0;
    m_run.parte().max = kMaximoInicial;
    D1();
    D2();
    D3();
    blocoQseOp(kTituloD4, "217", vinculosSalarioEducacao());
    blocoQseOp(kTituloD5, "218", vinculosOperacaoCredito());
    D6();
    return true;
}

void GeracaoDespesa::CRIA_XML_DESPESA()
{
    // Each save replaces its file whole, and a failed one leaves the old file.
    const QString pasta = RetornaCaminho(QStringLiteral("D"));
    m_run.trabalho().setFields(camposTrabalho());
    XmlPacket::save(m_run.trabalho(), pasta + PlanilhasDespesa::kArquivoTrabalho);
    m_run.dm().cdsDEP_NAO_RELACIONADA.setFields(camposListaNaoImportada());
    XmlPacket::save(m_run.dm().cdsDEP_NAO_RELACIONADA, pasta + kListaNaoImportada);
}

void GeracaoDespesa::iniciaBloco(const QString &titulo, int chamadas)
{
    m_run.ESCREVE_ESTATUS(titulo, QStringLiteral("2"), 0, 0);
    m_run.setLblStatus(titulo);
    m_run.ui().atualizaTela();
    if (chamadas > 0) {
        m_run.parte().pos = 0;
        m_run.parte().max = chamadas;
    }
}

void GeracaoDespesa::chama(const std::function<void(const QString &EMPRESA)> &chamada)
{
    // Read before every call: a change made during the run applies to the calls that follow.
    chamada(m_run.ui().empresa());
    m_run.stepParte();
    // Between calls too, so that a long block does not keep the window from input.
    m_run.ui().processaMensagens();
}

void GeracaoDespesa::terminaBloco(const QString &titulo)
{
    const int linhas = m_run.trabalho().recordCount();
    m_run.stepTodos();
    m_run.ESCREVE_ESTATUS(titulo, QStringLiteral("1"), linhas, 0);
    m_run.processaMensagens();
}

void GeracaoDespesa::D1()
{
    const QString titulo = txt(kTituloD1) + m_run.anoN();
    iniciaBloco(titulo, 0);
    for (const Planilha &p : kRecursosProprios) {
        chama([&](const QString &EMPRESA) {
            m_planilhas.PREENCHE_DESPESA(QStringLiteral("V"), txt(p.PLANILHA), EMPRESA, QStringLiteral("'EI','EF'"),
                                         QStringLiteral("12"), txt(p.SUBFUNCAO), txt(p.FILTRO_365));
        });
    }
    terminaBloco(titulo);
}

void GeracaoDespesa::D2()
{
    const QString titulo = txt(kTituloD2) + m_run.anoN() + QStringLiteral(" / ") + m_run.anoN1();
    iniciaBloco(titulo, int(std::size(kFundeb)));
    for (const Planilha &p : kFundeb) {
        chama([&](const QString &EMPRESA) {
            m_planilhas.PREENCHE_DESPESA(QStringLiteral("V"), txt(p.PLANILHA), EMPRESA, QStringLiteral("'FM','FO'"),
                                         QStringLiteral("12"), txt(p.SUBFUNCAO), txt(p.FILTRO_365));
        });
    }
    terminaBloco(titulo);
}

QString GeracaoDespesa::leGruposVinculo()
{
    // The choice is read from the following exercise's CADCLI.
    QSqlQuery query = executaDespesa(m_run.dm().ConexaoSeg.database(), txt(kGruposVinculo));
    return proximaLinha(query) ? query.value(QStringLiteral("SIOPE_VINCULO")).toString() : QString();
}

void GeracaoDespesa::D3()
{
    const QString titulo = txt(kTituloD3) + m_run.anoN() + QStringLiteral(" / ") + m_run.anoN1();
    iniciaBloco(titulo, kChamadasD3);
    const QString vinculados = vinculosRecursoVinculado(condicaoGrupos(leGruposVinculo()));
    for (const Planilha &p : kRecursoVinculado) {
        chama([&](const QString &EMPRESA) {
            m_planilhas.PREENCHE_DESPESA_VICULADA(QStringLiteral("V"), txt(p.PLANILHA), EMPRESA, vinculados,
                                                  txt(p.SUBFUNCAO), QString(), txt(p.FILTRO_365));
        });
    }
    for (const Planilha &p : kRecursoVinculado) {
        chama([&](const QString &EMPRESA) {
            m_planilhas.PREENCHE_DESPESA_VICULADA(QStringLiteral("V"), txt(p.PLANILHA), EMPRESA,
                                                  vinculosOutrasReceitas(), txt(p.SUBFUNCAO),
                                                  exclusaoOutrasReceitas(), txt(p.FILTRO_365));
        });
    }
    terminaBloco(titulo);
}

void GeracaoDespesa::blocoQseOp(const char *titulo, const char *PLANILHA, const QString &VINCULOS)
{
    const QString t = txt(titulo) + m_run.anoN() + QStringLiteral(" / ") + m_run.anoN1();
    iniciaBloco(t, 1);
    chama([&](const QString &EMPRESA) {
        m_planilhas.PREENCHE_DESPESA_QSE_OP(QStringLiteral("V"), txt(PLANILHA), EMPRESA, VINCULOS, QString());
    });
    terminaBloco(t);
}

void GeracaoDespesa::D6()
{
    Tdm &dm = m_run.dm();
    PassoEscrita passo;
    passo.titulo = txt(kTituloD6);
    passo.arquivoTrabalho = PlanilhasDespesa::kArquivoTrabalho;
    passo.arquivoLista = kListaNaoImportada;
    passo.indice = txt(kIndiceDespesa);
    passo.lista = &dm.cdsDEP_NAO_RELACIONADA;
    passo.salvaListaAntesDoEstatus = true;
    passo.aceita = [&dm](const QString &codigo) { return codigoValido(dm.QrAux1, codigo); };
    passo.copia = [](const ClientDataSet &trabalho, ClientDataSet &lista) {
        for (const char *f : {"PREFIXO", "EMPRESA", "PLANILHA", "SUBFUNCAO", "CODIGO", "DESCRICAO"})
            lista.setValue(QLatin1String(f), trabalho.text(QLatin1String(f)));
        lista.setValue(QStringLiteral("GRUPO"), trabalho.text(QStringLiteral("SUBFUNCAO")));
        lista.setValue(QStringLiteral("NOME_GRUPO"), txt(kNomeGrupo));
        for (const QString &f : kValores)
            lista.setValue(f, trabalho.toDouble(f));
    };
    passo.linha = [](const ClientDataSet &t) {
        QStringList campos{t.text(QStringLiteral("PREFIXO")), t.text(QStringLiteral("EMPRESA")),
                           t.text(QStringLiteral("PLANILHA")), FORMATA_CODIGO_SIOPE(t.text(QStringLiteral("CODIGO"))),
                           semBrancosNasPontas(t.text(QStringLiteral("DESCRICAO")))};
        for (const QString &f : kValores)
            campos << formataValorSiope(t.toDouble(f));
        return campos;
    };
    m_run.passoEscrita(passo);

    ClientDataSet &log = m_run.logDespesa();
    XmlPacket::load(log, RetornaCaminho(QStringLiteral("D")) + kListaNaoImportada);
    log.setIndexFieldNames(txt(kIndiceDespesa));
    log.first();
    if (!log.isEmpty() && dialogs().askYesNo(txt(kPerguntaDespesas), QStringLiteral(" Aviso")) == Dialogs::Yes)
        m_run.ui().visualizaRelLogDesp(log, m_run.anoN(), m_run.anoN1());
}
