/*
 * Fills the expense sheets of an XML work file from the year N and year N+1 databases. Each of the
 * three PREENCHE_ methods turns its arguments into a Chamada with four parts: the year N
 * statement, a description from which m_valores may answer that statement's rows itself, the link
 * and filter conditions for the per-ficha appropriation, liquidation and payment values, and a
 * function that builds the year N+1 statement. preenche() runs the year N part before the N+1
 * part. Each part loads the work file, adds every source row into the row with the same PLANILHA
 * and CODIGO or appends a new row, and saves the file again. Rows written by earlier calls in the
 * run are therefore summed into, and an empty result leaves the file untouched.
 */
#include "generation/PlanilhasDespesa.h"

#include "dataset/SqlProvider.h"
#include "dataset/XmlPacket.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/LeituraParalela.h"
#include "frame/Udm.h"
#include "generation/ExecucaoGeracao.h"

// File name of the work packet, appended to RetornaCaminho("D") by both parts; each part loads it
// before writing and saves it after.
const QString PlanilhasDespesa::kArquivoTrabalho = QStringLiteral("IMPORTAR_DESPESA_SIOPE.XML");

namespace {
// Selects each distinct link (VINGRUPO||VINCODIGO) of the revenue distributions whose codes match
// the listed prefixes, some of them only when the revenue's name holds TRANSPORTE.
// PREENCHE_DESPESA passes this text to LISTA_VINCULOS_ATU/SEG and leaves the resulting links out
// of every statement and value.
const char *const kVinculosReceitaVinculada =
    "SELECT  DISTINCT (RECDIS.VINGRUPO||RECDIS.VINCODIGO)  FROM RECDIS  INNER JOIN RECTAB ON "
    "RECTAB.CODRE=RECDIS.CODRE  WHERE        (((RECDIS.CODRE LIKE '1325.01.08%') OR          "
    "(RECDIS.CODRE LIKE '1325.01.18%') OR          (RECDIS.CODRE LIKE '1721.35.04%') OR          "
    "(RECDIS.CODRE LIKE '1722.99%') OR          (RECDIS.CODRE LIKE '176%') OR          (RECDIS.CODRE "
    "LIKE '2421.02%') OR          (RECDIS.CODRE LIKE '2422.02%') OR          (RECDIS.CODRE LIKE '247%')) "
    "AND (upper(RECTAB.NOMRE) LIKE '%TRANSPORTE%'))        OR        ((RECDIS.CODRE LIKE '2421.02%') "
    "OR         (RECDIS.CODRE LIKE '2422.02%') OR         (RECDIS.CODRE LIKE '2471.02%') OR         "
    "(RECDIS.CODRE LIKE '2472.02%') OR         (RECDIS.CODRE LIKE '1325.01.05.09%') OR         "
    "(RECDIS.CODRE LIKE '1325.01.19%'))        OR         ((RECDIS.CODRE LIKE '1721.35.02%') OR          "
    "(RECDIS.CODRE LIKE '1325.01.05.10%') OR          (RECDIS.CODRE LIKE '1325.01.05.20%'))        "
    "OR         ((RECDIS.CODRE LIKE '1325.01.05.05%') OR          (RECDIS.CODRE LIKE '1325.01.05.15%'))";

// PREENCHE_DESPESA, year N: one row per ficha with its commitments.
const char *const kDespesaAtu =
    "SELECT A.FICHA, A.FUNCAO, A.SUBFUNCAO, A.CFPRO, A.CONTA_SIOPE AS CODIGO, T.NOME, SUM(P.VADEM) "
    "DESPESA_EMPENHADA FROM DESDIS A INNER JOIN DESPES P ON P.FICHA = A.FICHA INNER JOIN TABCATEC T ON "
    "T.CATEC = A.CATEC WHERE         (EXTRACT(MONTH FROM P.DATAE) <= 12)     AND (NOT A.EXTRA = 'S')     "
    "AND (A.TIPO IN (";
// The following fragments close the open TIPO list and each take a value that the caller pastes
// between the quotes and closes with "') ".
const char *const kDespesaAtuFuncao = "    AND (A.FUNCAO = '";
const char *const kDespesaAtuSubfuncao = "    AND (A.SUBFUNCAO = '";
// The links pasted into this NOT IN are the commitment's (P), not the ficha's.
const char *const kDespesaAtuVinculos = "    AND ((P.VINGRUPO||P.VINCODIGO) NOT IN (";
// Groups by every column the statement selects besides the sum, so each row of the result is one
// ficha.
const char *const kAgrupaFicha = "GROUP BY A.FICHA, A.FUNCAO, A.SUBFUNCAO, A.CFPRO, A.CONTA_SIOPE, T.NOME ";
// Rows come ordered by subfunction and code. somaExercicio still finds rows by PLANILHA and
// CODIGO, so a code repeated in another subfunction lands in the same work row.
const char *const kOrdenaFicha = "ORDER BY A.SUBFUNCAO, A.CONTA_SIOPE";

// PREENCHE_DESPESA, year N+1: next year's appropriations per code.
const char *const kDespesaSeg =
    "SELECT O.SUBFUNCAO, D.CONTA_SIOPE AS CODIGO, T.NOME, CAST(SUM(O.DOTAC) AS DOUBLE PRECISION) AS "
    "VALOR FROM DESORC O INNER JOIN TABCATEC T ON T.CATEC = O.CATEC INNER JOIN DESDIS D ON D.FICHA = "
    "O.FICHA WHERE     (NOT D.EXTRA = 'S') AND (O.TIPO IN (";
// Unlike the year N fragments there is no leading blank here; the "') " the caller appends after
// each value keeps the conditions apart.
const char *const kDespesaSegFuncao = "AND (O.FUNCAO = '";
const char *const kDespesaSegSubfuncao = "AND (O.SUBFUNCAO = '";
const char *const kDespesaSegVinculos = "AND ((D.VINGRUPO||D.VINCODIGO) NOT IN (";
// Rows are one per subfunction, code and category name, not per ficha, because year N+1 has no
// per-ficha values to look up.
const char *const kAgrupaCodigo = "GROUP BY O.SUBFUNCAO, D.CONTA_SIOPE, T.NOME";

// The education commitments per ficha, year N, of the two methods that test links by inclusion.
const char *const kEducacaoAtu =
    "SELECT A.FICHA, A.FUNCAO, A.SUBFUNCAO, A.CFPRO, A.CONTA_SIOPE AS CODIGO, T.NOME, CAST(SUM(D.VADEM) "
    "AS DOUBLE PRECISION) AS DESPESA_EMPENHADA FROM DESPES D     INNER JOIN DESDIS A ON A.FICHA = "
    "D.FICHA     INNER JOIN TABCATEC T ON T.CATEC = A.CATEC WHERE         (A.TIPO IN "
    "('EF','EI','ED'))     AND (NOT A.EXTRA = 'S')     AND (A.FUNCAO = '12')     AND ";
// PREENCHE_DESPESA_QSE_OP, year N (after the common start) and N+1.
const char *const kQseOpAtu = "EXTRACT(MONTH FROM D.DATAE) <= 12     AND ((D.VINGRUPO||D.VINCODIGO) IN(";
// Not a statement of its own: this condition is handed to the value routines through dotacao.sql.
// It tests the ficha's own link (A), where the year N statement of the same method tests the
// commitment's (D).
const char *const kQseOpExtra =
    " AND (A.TIPO IN ('EF','EI','ED')) AND (NOT A.EXTRA = 'S') AND (A.FUNCAO = '12')  AND ((A.VINGRUPO||A.VINCODIGO) IN(";
// Year N+1 for PREENCHE_DESPESA_QSE_OP tests the link stored on the appropriation row (O).
const char *const kQseOpSeg =
    "SELECT O.SUBFUNCAO, D.CONTA_SIOPE AS CODIGO, T.NOME, CAST(SUM(O.DOTAC) AS DOUBLE PRECISION) AS "
    "VALOR     FROM DESORC O     INNER JOIN TABCATEC T ON T.CATEC = O.CATEC     INNER JOIN  DESDIS D ON "
    "D.FICHA = O.FICHA     WHERE         (NOT D.EXTRA = 'S')     AND (O.TIPO IN ('EF', 'EI', 'ED'))     "
    "AND (O.FUNCAO = '12')     AND ((O.VINGRUPO||O.VINCODIGO) IN(";

// PREENCHE_DESPESA_VICULADA, year N (after the common start) and N+1.
const char *const kVinculadaAtu = "(A.SUBFUNCAO = '";
const char *const kVinculadaAtuMes = "    AND EXTRACT(MONTH FROM D.DATAE) <= 12 ";
const char *const kVinculadaAtuVinculos = "    AND ((D.VINGRUPO||D.VINCODIGO) IN (";
// The subfunction value is pasted after the open quote, and the caller closes it with "')".
const char *const kVinculadaSeg =
    "SELECT O.SUBFUNCAO, D.CONTA_SIOPE AS CODIGO, T.NOME, CAST(SUM(O.DOTAC) AS DOUBLE PRECISION) AS "
    "VALOR     FROM DESORC O     INNER JOIN TABCATEC T ON T.CATEC = O.CATEC     INNER JOIN DESDIS D ON "
    "D.FICHA = O.FICHA     WHERE         (NOT D.EXTRA = 'S')     AND (O.TIPO IN ('EF', 'EI', 'ED'))     "
    "AND (O.FUNCAO = '12')     AND (O.SUBFUNCAO = '";
const char *const kVinculadaSegVinculos = "    AND ((O.VINGRUPO||O.VINCODIGO) IN(";

// %1 receives the rejected flag as given.
const char *const kFiltro365Invalido = "Filtro de educação infantil inválido: \"%1\"";

// The texts are decoded from UTF-8 because some, such as the filter error message, hold non-ASCII
// letters.
QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

// " AND (<alias>.<FILTRO_365> = 'S')", empty when no flag is given. The flag names a
// column, so only the two function 365 columns are taken.
QString condicaoFiltro365(const QString &alias, const QString &FILTRO_365)
{
    // An empty flag means no filter at all, so the result is pasted into the statements as an
    // empty string.
    if (FILTRO_365.isEmpty())
        return {};
    // The flag is pasted unquoted as a column name. Any value other than these two stops the call
    // with SiopeError before any statement is built.
    if (FILTRO_365 != QLatin1String("EDCRECHE") && FILTRO_365 != QLatin1String("EDPREESCOLA"))
        throw SiopeError(txt(kFiltro365Invalido).arg(FILTRO_365));
    return QStringLiteral(" AND (") + alias + QLatin1Char('.') + FILTRO_365 + QStringLiteral(" = 'S')");
}

// "AND ((<alias>.VINGRUPO||<alias>.VINCODIGO) NOT IN(<list>))": the links of another
// statement left out. Built per alias rather than by renaming an alias inside the
// text, which would also rename what the list holds.
QString exclusaoOutros(const QString &alias, const QString &lista)
{
    return QStringLiteral("AND ((") + alias + QStringLiteral(".VINGRUPO||") + alias
           + QStringLiteral(".VINCODIGO) NOT IN(") + lista + QStringLiteral("))");
}

// A Null field takes the value as it is, while a filled one adds it. For example, Null plus 100
// gives 100, then 100 plus 50.5 gives 150.5. The row must already be in edit or insert state.
void acumula(ClientDataSet &trabalho, const QString &field, double value)
{
    trabalho.setValue(field, trabalho.isNull(field) ? value : trabalho.toDouble(field) + value);
}

// The ficha number as the value routines receive it; empty for a Null ficha.
QString fichaDaLinha(const ClientDataSet &fonte)
{
    const QVariant ficha = fonte.value(QStringLiteral("FICHA"));
    return ficha.isNull() ? QString() : QString::number(ficha.toLongLong());
}
}

// The value source is kept by address; the object must outlive this one.
PlanilhasDespesa::PlanilhasDespesa(ExecucaoGeracao &run, FonteValoresDespesa &valores)
    : m_run(run), m_valores(&valores)
{
}

// Returns statement text rather than a list. LISTA_VINCULOS_ATU and LISTA_VINCULOS_SEG turn such
// text into the list pasted inside IN / NOT IN.
QString PlanilhasDespesa::vinculosReceitaVinculada()
{
    return txt(kVinculosReceitaVinculada);
}

void PlanilhasDespesa::PREENCHE_DESPESA(const QString &PREFIXO, const QString &PLANILHA, const QString &EMPRESA,
                                        const QString &TIPO, const QString &FUNCAO, const QString &SUBFUNCAO,
                                        const QString &FILTRO_365)
{
    // m_valores is told that a new call starts before any list or value is asked of it for this
    // call.
    m_valores->novaChamada();
    // Alias A is the ficha (DESDIS) in the year N statement and in the value conditions; D is the
    // ficha in the year N+1 statement.
    const QString filtroA = condicaoFiltro365(QStringLiteral("A"), FILTRO_365);
    const QString filtroD = condicaoFiltro365(QStringLiteral("D"), FILTRO_365);
    const QString empresaA = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    const QString empresaO = condicaoEmpresa(QStringLiteral("O"), EMPRESA);
    // FUNCAO and SUBFUNCAO go through dobraAspas before being pasted between quotes. TIPO is
    // pasted as the ready-made contents of the IN list.
    const QString funcao = dobraAspas(FUNCAO);
    const QString subfuncao = dobraAspas(SUBFUNCAO);
    const QString vinculosAtu = m_valores->LISTA_VINCULOS_ATU(vinculosReceitaVinculada());

    Chamada c;
    c.PREFIXO = PREFIXO;
    c.PLANILHA = PLANILHA;
    c.EMPRESA = EMPRESA;
    // Only this method sets a fixed subfunction, and novaLinha then writes it instead of the
    // source row's SUBFUNCAO.
    c.subfuncaoFixa = SUBFUNCAO;
    c.sqlAtu = txt(kDespesaAtu) + TIPO + QStringLiteral(")) ") + txt(kDespesaAtuFuncao) + funcao
               + QStringLiteral("') ") + txt(kDespesaAtuSubfuncao) + subfuncao + QStringLiteral("') ") + empresaA
               + filtroA + txt(kDespesaAtuVinculos) + vinculosAtu + QStringLiteral(")) ") + txt(kAgrupaFicha)
               + txt(kOrdenaFicha);
    // The same selection as sqlAtu in structured form. linhasDoExercicio may build cdsDESPESA_ATU
    // from it without running the statement; fora holds the links left out.
    c.exercicio.tipos = TIPO;
    c.exercicio.funcao = FUNCAO;
    c.exercicio.subfuncao = SUBFUNCAO;
    c.exercicio.EMPRESA = EMPRESA;
    c.exercicio.filtro365 = FILTRO_365;
    c.exercicio.fora = vinculosAtu;
    // Appropriations test the ficha's link (A). Liquidations and payments test the commitment's
    // link (C), which vinculoDoEmpenho selects.
    c.valores.dotacao.sql = filtroA + QStringLiteral(" AND ((A.VINGRUPO||A.VINCODIGO) NOT IN (") + vinculosAtu
                            + QStringLiteral(")) ");
    c.valores.dotacao.fora = vinculosAtu;
    c.valores.dotacao.filtro365 = FILTRO_365;
    c.valores.liquidadoPago.sql = filtroA + QStringLiteral(" AND ((C.VINGRUPO||C.VINCODIGO) NOT IN (") + vinculosAtu
                                  + QStringLiteral(")) ");
    c.valores.liquidadoPago.vinculoDoEmpenho = true;
    c.valores.liquidadoPago.fora = vinculosAtu;
    c.valores.liquidadoPago.filtro365 = FILTRO_365;
    // Built only when somaSeguinte calls it, so the year N+1 link list is asked for after the year
    // N rows have been written. Everything it uses is captured by value, along with this for
    // m_valores.
    c.sqlSeg = [=, this] {
        const QString vinculosSeg = m_valores->LISTA_VINCULOS_SEG(vinculosReceitaVinculada());
        return txt(kDespesaSeg) + TIPO + QStringLiteral(")) ") + txt(kDespesaSegFuncao) + funcao
               + QStringLiteral("') ") + txt(kDespesaSegSubfuncao) + subfuncao + QStringLiteral("') ")
               + txt(kDespesaSegVinculos) + vinculosSeg + QStringLiteral(")) ") + empresaO + filtroD
               + txt(kAgrupaCodigo) + QLatin1Char(' ');
    };
    preenche(c);
}

// FILTRO_365 is accepted but never read, so this method applies no function 365 filter.
void PlanilhasDespesa::PREENCHE_DESPESA_QSE_OP(const QString &PREFIXO, const QString &PLANILHA,
                                               const QString &EMPRESA, const QString &VINCULOS,
                                               const QString & /*FILTRO_365*/)
{
    m_valores->novaChamada();
    const QString empresaA = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    const QString empresaO = condicaoEmpresa(QStringLiteral("O"), EMPRESA);
    const QString vinculosAtu = m_valores->LISTA_VINCULOS_ATU(VINCULOS);

    Chamada c;
    c.PREFIXO = PREFIXO;
    c.PLANILHA = PLANILHA;
    c.EMPRESA = EMPRESA;
    // Commitments are kept when their own link (D) is in the list. With no subfunction set, each
    // work row takes SUBFUNCAO from its source row.
    c.sqlAtu = txt(kEducacaoAtu) + txt(kQseOpAtu) + vinculosAtu + QStringLiteral(")) ") + empresaA + txt(kAgrupaFicha) + txt(kOrdenaFicha);
    c.exercicio.tipos = QStringLiteral("'EF','EI','ED'");
    c.exercicio.funcao = QStringLiteral("12");
    c.exercicio.EMPRESA = EMPRESA;
    c.exercicio.dentro = vinculosAtu;
    // somaEmDouble matches kEducacaoAtu, which casts its sum to DOUBLE PRECISION where kDespesaAtu
    // does not.
    c.exercicio.somaEmDouble = true;
    c.valores.dotacao.sql = txt(kQseOpExtra) + vinculosAtu + QStringLiteral("))");
    c.valores.dotacao.educacao = true;
    c.valores.dotacao.dentro = vinculosAtu;
    // Liquidations and payments take the appropriation's conditions unchanged, so they also test
    // the ficha's link in A and not the commitment's.
    c.valores.liquidadoPago = c.valores.dotacao;
    c.sqlSeg = [=, this] {
        return txt(kQseOpSeg) + m_valores->LISTA_VINCULOS_SEG(VINCULOS) + QStringLiteral("))") + empresaO
               + txt(kAgrupaCodigo);
    };
    preenche(c);
}

// SQL_OUTROS is optional. When it is empty, neither of its lists is asked for and no exclusion is
// pasted.
void PlanilhasDespesa::PREENCHE_DESPESA_VICULADA(const QString &PREFIXO, const QString &PLANILHA,
                                                 const QString &EMPRESA, const QString &SQL_VINCULOS,
                                                 const QString &SUBFUNCAO, const QString &SQL_OUTROS,
                                                 const QString &FILTRO_365)
{
    m_valores->novaChamada();
    const QString filtroA = condicaoFiltro365(QStringLiteral("A"), FILTRO_365);
    const QString filtroD = condicaoFiltro365(QStringLiteral("D"), FILTRO_365);
    const QString empresaA = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    const QString empresaO = condicaoEmpresa(QStringLiteral("O"), EMPRESA);
    const QString subfuncao = dobraAspas(SUBFUNCAO);
    QString outrosAtu;
    QString outrosSeg;
    if (!SQL_OUTROS.isEmpty()) {
        outrosAtu = m_valores->LISTA_VINCULOS_ATU(SQL_OUTROS);
        outrosSeg = m_valores->LISTA_VINCULOS_SEG(SQL_OUTROS);
    }
    // The exclusion is empty whenever SQL_OUTROS is, whatever list is passed in.
    auto exclusao = [&](const QString &alias, const QString &lista) {
        return SQL_OUTROS.isEmpty() ? QString() : exclusaoOutros(alias, lista);
    };
    const QString vinculosAtu = m_valores->LISTA_VINCULOS_ATU(SQL_VINCULOS);

    Chamada c;
    c.PREFIXO = PREFIXO;
    c.PLANILHA = PLANILHA;
    c.EMPRESA = EMPRESA;
    // The link test and the exclusion both apply to the commitment (D) in year N.
    c.sqlAtu = txt(kEducacaoAtu) + txt(kVinculadaAtu) + subfuncao + QStringLiteral("') ") + txt(kVinculadaAtuMes)
               + txt(kVinculadaAtuVinculos) + vinculosAtu + QStringLiteral(")) ") + exclusao(QStringLiteral("D"), outrosAtu)
               + empresaA + filtroA + txt(kAgrupaFicha) + txt(kOrdenaFicha);
    c.exercicio.tipos = QStringLiteral("'EF','EI','ED'");
    c.exercicio.funcao = QStringLiteral("12");
    c.exercicio.subfuncao = SUBFUNCAO;
    c.exercicio.EMPRESA = EMPRESA;
    c.exercicio.filtro365 = FILTRO_365;
    c.exercicio.dentro = vinculosAtu;
    // Empty when there are no other links, matching the empty exclusion in the statements.
    c.exercicio.fora = SQL_OUTROS.isEmpty() ? QString() : outrosAtu;
    c.exercicio.somaEmDouble = true;
    // The appropriation tests the ficha's link (A); liquidations and payments below test the
    // commitment's (C), with the same exclusion and filter on each alias.
    c.valores.dotacao.sql = QStringLiteral(" AND ((A.VINGRUPO||A.VINCODIGO) IN(") + vinculosAtu
                            + QStringLiteral(")) ") + exclusao(QStringLiteral("A"), outrosAtu) + filtroA;
    c.valores.dotacao.dentro = vinculosAtu;
    c.valores.dotacao.fora = c.exercicio.fora;
    c.valores.dotacao.filtro365 = FILTRO_365;
    c.valores.liquidadoPago.sql = QStringLiteral(" AND ((C.VINGRUPO||C.VINCODIGO) IN(") + vinculosAtu
                                  + QStringLiteral(")) ") + exclusao(QStringLiteral("C"), outrosAtu) + filtroA;
    c.valores.liquidadoPago.vinculoDoEmpenho = true;
    c.valores.liquidadoPago.dentro = c.valores.dotacao.dentro;
    c.valores.liquidadoPago.fora = c.valores.dotacao.fora;
    c.valores.liquidadoPago.filtro365 = FILTRO_365;
    // Built here, so sqlSeg captures only the finished text. The other-links list for N+1 was
    // already fetched above, while the main N+1 list is fetched inside sqlSeg.
    const QString exclusaoSeg = exclusao(QStringLiteral("D"), outrosSeg);
    c.sqlSeg = [=, this] {
        return txt(kVinculadaSeg) + subfuncao + QStringLiteral("')") + txt(kVinculadaSegVinculos)
               + m_valores->LISTA_VINCULOS_SEG(SQL_VINCULOS) + QStringLiteral(")) ") + exclusaoSeg + empresaO
               + filtroD + txt(kAgrupaCodigo);
    };
    preenche(c);
}

// Year N must run first. somaSeguinte reloads the file that somaExercicio saved and adds VALOR5
// into rows that may exist only because of it.
void PlanilhasDespesa::preenche(const Chamada &c)
{
    // The run's wait window stays shown through the whole expense part.
    somaExercicio(c);
    somaSeguinte(c);
}

// Leaves the new row in insert state for the caller to set its VALOR fields and post. EMPRESA is
// written as "1" whatever c.EMPRESA holds.
void PlanilhasDespesa::novaLinha(const Chamada &c, const ClientDataSet &fonte)
{
    ClientDataSet &trabalho = m_run.trabalho();
    trabalho.append();
    trabalho.setValue(QStringLiteral("PREFIXO"), c.PREFIXO);
    trabalho.setValue(QStringLiteral("EMPRESA"), QStringLiteral("1"));
    trabalho.setValue(QStringLiteral("PLANILHA"), c.PLANILHA);
    trabalho.setValue(QStringLiteral("SUBFUNCAO"),
                      c.subfuncaoFixa.isEmpty() ? fonte.text(QStringLiteral("SUBFUNCAO")) : c.subfuncaoFixa);
    trabalho.setValue(QStringLiteral("CODIGO"), fonte.text(QStringLiteral("CODIGO")));
    trabalho.setValue(QStringLiteral("DESCRICAO"), fonte.text(QStringLiteral("NOME")));
}

// When linhasDoExercicio returns false, the statement fills cdsDESPESA_ATU and is counted. Either
// way, an empty result returns before marcaGerou and before the file is touched.
void PlanilhasDespesa::somaExercicio(const Chamada &c)
{
    if (!m_valores->linhasDoExercicio(c.exercicio, cdsDESPESA_ATU)) {
        // The statement sums the year's commitments (a third of a second at four times
        // the large municipality): the window goes on handling input meanwhile.
        SqlProvider provider(m_run.dm().Conexao.database());
        provider.setReadOnly(true);
        provider.fill(cdsDESPESA_ATU, LeituraParalela::le(provider, c.sqlAtu));
        contaInstrucaoDespesa();
    }
    if (cdsDESPESA_ATU.isEmpty())
        return;

    // The run is marked as having generated only once there are rows to write.
    m_run.marcaGerou();
    m_run.ui().atualizaTela();
    const QString arquivo = RetornaCaminho(QStringLiteral("D")) + kArquivoTrabalho;
    ClientDataSet &trabalho = m_run.trabalho();
    XmlPacket::load(trabalho, arquivo);
    for (cdsDESPESA_ATU.first(); !cdsDESPESA_ATU.eof(); cdsDESPESA_ATU.next()) {
        const QString ficha = fichaDaLinha(cdsDESPESA_ATU);
        const QString codigo = cdsDESPESA_ATU.text(QStringLiteral("CODIGO"));
        const QString cfpro = cdsDESPESA_ATU.text(QStringLiteral("CFPRO"));
        // A Null ficha is passed as an empty string. The call returns the ficha's appropriation,
        // liquidated and paid amounts under the call's link and filter conditions.
        const ValoresFicha v = m_valores->valores(c.EMPRESA, ficha, codigo, cfpro, c.valores);
        const double empenhado = cdsDESPESA_ATU.toDouble(QStringLiteral("DESPESA_EMPENHADA"));

        // A negative position means no row of this sheet has the code yet. For example, fichas 10
        // and 11 both with code X give VALOR2 100 and then 150 in one row.
        const int pos = trabalho.findAsDatabase({QStringLiteral("PLANILHA"), QStringLiteral("CODIGO")}, {c.PLANILHA, codigo});
        if (pos >= 0) {
            trabalho.setPosition(pos);
            trabalho.edit();
            acumula(trabalho, QStringLiteral("VALOR1"), v.dotacao);
            acumula(trabalho, QStringLiteral("VALOR2"), empenhado);
            acumula(trabalho, QStringLiteral("VALOR3"), v.liquidado);
            acumula(trabalho, QStringLiteral("VALOR4"), v.pago);
        } else {
            novaLinha(c, cdsDESPESA_ATU);
            trabalho.setValue(QStringLiteral("VALOR1"), v.dotacao);
            trabalho.setValue(QStringLiteral("VALOR2"), empenhado);
            trabalho.setValue(QStringLiteral("VALOR3"), v.liquidado);
            trabalho.setValue(QStringLiteral("VALOR4"), v.pago);
        }
        // Posts either the edited row or the appended one.
        trabalho.post();
        m_run.ui().atualizaTela();
    }
    XmlPacket::save(trabalho, arquivo);
}

void PlanilhasDespesa::somaSeguinte(const Chamada &c)
{
    // Evaluated here, after the year N rows are saved. This part has no shortcut like
    // linhasDoExercicio and always runs its statement on the N+1 connection.
    const QString sql = c.sqlSeg();
    // The following exercise's statement sums its commitments too (through a server up
    // to 0.4 s at four times the large municipality): input is handled meanwhile.
    SqlProvider provider(m_run.dm().ConexaoSeg.database());
    provider.setReadOnly(true);
    provider.fill(cdsDESPESA_SEG, LeituraParalela::le(provider, sql));
    contaInstrucaoDespesa();
    if (cdsDESPESA_SEG.isEmpty())
        return;

    m_run.marcaGerou();
    m_run.ui().atualizaTela();
    const QString arquivo = RetornaCaminho(QStringLiteral("D")) + kArquivoTrabalho;
    ClientDataSet &trabalho = m_run.trabalho();
    XmlPacket::load(trabalho, arquivo);
    for (cdsDESPESA_SEG.first(); !cdsDESPESA_SEG.eof(); cdsDESPESA_SEG.next()) {
        const QString codigo = cdsDESPESA_SEG.text(QStringLiteral("CODIGO"));
        // Rows with the same code in different subfunctions add into one work row. For example,
        // 200 and 300 give VALOR5 500.
        const double valor = cdsDESPESA_SEG.toDouble(QStringLiteral("VALOR"));
        const int pos = trabalho.findAsDatabase({QStringLiteral("PLANILHA"), QStringLiteral("CODIGO")}, {c.PLANILHA, codigo});
        if (pos >= 0) {
            trabalho.setPosition(pos);
            trabalho.edit();
            acumula(trabalho, QStringLiteral("VALOR5"), valor);
        } else {
            // A row appended here takes SUBFUNCAO from O.SUBFUNCAO unless it is fixed, and gets
            // only VALOR5; VALOR1 to VALOR4 stay unset.
            novaLinha(c, cdsDESPESA_SEG);
            trabalho.setValue(QStringLiteral("VALOR5"), valor);
        }
        trabalho.post();
        m_run.ui().atualizaTela();
    }
    XmlPacket::save(trabalho, arquivo);
}
