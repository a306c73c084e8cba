#include "relations/RelacaoAutomatica.h"

#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "relations/ListaSiope.h"
#include "relations/TextosRelacao.h"

using namespace TextosRelacao;

namespace {

const QString kAno = QStringLiteral("{ANO}");
const QString kValido = QStringLiteral("{VALIDO}");

// {ANO} is the year; {VALIDO} takes the condition on RECTAB.VALIDO, which only the
// reported exercise has.
const char *const kSqlPropostaReceita =
    "SELECT    TRIM(R.CODRE) AS CODIGO,    REPLACE(('4.'||TRIM(SUBSTRING(COALESCE(A.N7, '') FROM 1 FOR 13))), '.', '') "
    "AS SIOPE  FROM RECEITA_NIVEL('01.01.{ANO}','31.12.{ANO}') A "
    " INNER JOIN RECDIS R ON R.FICHA = A.FICHA "
    " WHERE "
    "     (R.EXTRA = 'N') "
    " AND (A.MES <> 0) "
    " AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') "
    "GROUP BY R.CODRE, SUBSTRING(COALESCE(A.N7, '') FROM 1 FOR 13) "
    "UNION "
    "SELECT "
    "   TRIM(R.CODRE) AS CODIGO, "
    "   REPLACE(('4.'||CAST('9'||TRIM(SUBSTRING(D.CODRE FROM 2 FOR 14)) AS VARCHAR(15))), '.', '') AS SIOPE "
    "FROM RECEIT A "
    "INNER JOIN RECORC_DEDUCOES D ON D.FICHA = A.FICHADEDUZ "
    "INNER JOIN RECDIS R ON R.FICHA  = D.FICHA "
    "INNER JOIN RECTAB T ON T.CODRE  = D.CODRE "
    "WHERE "
    "    (R.EXTRA = 'N') "
    "AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') "
    "{VALIDO}"
    "AND (A.DTLAN >= '01.01.{ANO}' AND A.DTLAN <= '31.12.{ANO}') "
    "GROUP BY R.CODRE, ('4.'||CAST('9'||TRIM(SUBSTRING(D.CODRE FROM 2 FOR 14)) AS VARCHAR(15)))";

const char *const kSqlValidoAtual = "AND (T.VALIDO = 'S') ";

const char *const kSqlPropostaDespesa =
    "SELECT   DISTINCT   TRIM(A.CATEC) AS CODIGO,   REPLACE(('3.'||TRIM(A.CATEC)||'00'), '.', '') AS SIOPE "
    "from DESPESA_NIVEL('01.01.{ANO}','31.12.{ANO}') AS A "
    "INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA "
    "WHERE "
    "    (NOT D.EXTRA = 'S') "
    "AND (D.FUNCAO LIKE '12%')";

} // namespace

QString RelacaoAutomatica::sqlReceita(int ano, Exercicio exercicio)
{
    return QString::fromUtf8(kSqlPropostaReceita)
        .replace(kValido, exercicio == Exercicio::Atual ? QString::fromUtf8(kSqlValidoAtual) : QString())
        .replace(kAno, QString::number(ano));
}

QString RelacaoAutomatica::sqlDespesa(int ano)
{
    return QString::fromUtf8(kSqlPropostaDespesa).replace(kAno, QString::number(ano));
}

bool RelacaoAutomatica::BitRelacionarClick()
{
    return runCommand([this] { executa(); });
}

void RelacaoAutomatica::executa()
{
    Tdm &dm = m_rel.dm();
    dm.fechaCliente();
    dm.abreCliente();
    const int ano = converteInteiro(dm.clienteCampo(QStringLiteral("MEXER")));

    const TipoRelacao tipo = m_rel.tipo();
    if (tipo == TipoRelacao::Deducao)
        return;

    const QString lista = RetornaCaminho(QStringLiteral("TD")) + Relacionamento::arquivoLista(tipo);
    // Without the file the run goes on with the list loaded when the window was shown;
    // without any list nothing could be related.
    if (!m_rel.carregaListaXml(lista) && m_rel.cdsXML.fieldCount() == 0)
        throw OperationCancelled();

    {
        Relacionamento::Aguarde aguarde(m_rel);
        const Exercicio exercicio = m_rel.exercicio();
        const int anoSubPagina = exercicio == Exercicio::Atual ? ano : ano + 1;
        const QString sql = tipo == TipoRelacao::Receita ? sqlReceita(anoSubPagina, exercicio) : sqlDespesa(anoSubPagina);
        relaciona(m_rel.consulta(exercicio), exercicio, sql, m_rel.grade(tipo, exercicio),
                  Relacionamento::campoConta(tipo));
    }
    mostraMensagem(kAutomaticoConcluido);
}

void RelacaoAutomatica::relaciona(ClientDataSet &consulta, Exercicio exercicio, const QString &sql,
                                  ClientDataSet &alvo, const QString &campo)
{
    SqlProvider(m_rel.conexao(exercicio).database()).open(consulta, sql);
    const int colunaCodigo = consulta.field(QStringLiteral("CODIGO"));
    const int colunaSiope = consulta.field(QStringLiteral("SIOPE"));
    const int colunaConta = alvo.field(QStringLiteral("CONTA_SIOPE"));

    alvo.first();
    Relacionamento::ControlesDesligados desligados(alvo);
    for (int linha = 0; linha < consulta.rowCount(); ++linha) {
        const QString siope = consulta.valueAt(linha, colunaSiope).toString();
        if (!ListaSiope::codigoValido(m_rel.cdsXML, siope))
            continue;
        Relacionamento::paraCadaContaIniciadaPor(alvo, campo, consulta.valueAt(linha, colunaCodigo).toString(), [&] {
            if (alvo.value(colunaConta).toString().isEmpty())
                Relacionamento::gravaCodigo(alvo, siope);
        });
    }
    alvo.first();
}
