#include "generation/VerificacoesGeracao.h"

#include "dataset/MensagemBanco.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "dataset/ObservadorInstrucoes.h"
#include "frame/LeituraParalela.h"
#include "frame/Udm.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
const char *const kContaReceita =
    "SELECT   COUNT(*) AS TOT_REC FROM RECDIS INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE WHERE         "
    "(RECDIS.EXTRA='N') AND (SUBSTRING(RECDIS.CODRE FROM 1 FOR 4) <> '9510') AND (RECDIS.CONTA_SIOPE IS NULL)";

const char *const kContaDespesa =
    "SELECT COUNT(*) TOT_DESP FROM DESDIS AS D INNER JOIN DESPESA_NIVEL('01.01.'||(SELECT MEXER FROM CADCLI),"
    "'31.12.'||(SELECT MEXER FROM CADCLI)) AS A ON D.FICHA = A.FICHA INNER JOIN TABCATEC T ON T.CATEC = A.CATEC "
    "WHERE     (NOT D.EXTRA = 'S') AND (D.FUNCAO LIKE '12%') AND (D.CONTA_SIOPE IS NULL)";

const char *const kContaDeducao =
    "SELECT COUNT(*) as TOT_DEDUZ FROM RECORC_DEDUCOES D INNER JOIN RECDIS R ON R.FICHA  = D.FICHA INNER JOIN "
    "RECTAB T ON T.CODRE  = D.CODRE WHERE     (R.EXTRA = 'N') AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') "
    "and (D.CONTA_SIOPE is NULL)";

const char *const kContaFuncao365 =
    "SELECT COUNT(*) AS TOT FROM DESDIS INNER JOIN TABPROGRAMA ON TABPROGRAMA.PROGRAMA = DESDIS.PROGRAMA INNER JOIN "
    "TABPROJATIV ON TABPROJATIV.PROJATIV = DESDIS.PROJATIV LEFT JOIN DESPES ON DESDIS.FICHA=DESPES.FICHA LEFT JOIN "
    "VINCODIGO ON VINCODIGO.VINGRUPO=DESPES.VINGRUPO AND VINCODIGO.VINCODIGO=DESPES.VINCODIGO WHERE     "
    "(DESDIS.CFPRO LIKE '12.365%') AND (       (DESDIS.TIPO LIKE 'FM' OR DESDIS.TIPO LIKE 'FO') OR      "
    "((DESDIS.TIPO LIKE 'EI' OR DESDIS.TIPO LIKE 'ED') AND (VINCODIGO.TIPO = 'R' OR VINCODIGO.TIPO IS NULL))    ) "
    "AND ((DESDIS.EDCRECHE IS NULL) AND (DESDIS.EDPREESCOLA IS NULL))";

enum class Exercicio { Atual, Seguinte };

struct Contagem
{
    const char *statement;
    const char *alias;
    Exercicio exercicio;
    const char *message;
};

const Contagem kContagens[] = {
    {kContaReceita, "TOT_REC", Exercicio::Atual,
     "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Anterior."},
    {kContaReceita, "TOT_REC", Exercicio::Seguinte,
     "Exsistem Registros sem Relacionamento na Receita Adm Direta do Exercicio Atual."},
    {kContaDespesa, "TOT_DESP", Exercicio::Atual,
     "Exsistem Registros sem Relacionamento na Despesa Adm Direta do Exercicio Anterior."},
    {kContaDespesa, "TOT_DESP", Exercicio::Seguinte,
     "Exsistem Registros sem Relacionamento na Despesa Adm Direta do Exercicio Atual."},
    {kContaDeducao, "TOT_DEDUZ", Exercicio::Atual,
     "Exsistem Registros sem Relacionamento na Receita de Dedução Adm Direta do Exercicio Anterior."},
    {kContaDeducao, "TOT_DEDUZ", Exercicio::Seguinte,
     "Exsistem Registros sem Relacionamento na Receita de Dedução Adm Direta do Exercicio Atual."},
    {kContaFuncao365, "TOT", Exercicio::Atual,
     "Existe Fichas de Educação Infantil, Informe se são \"Creche\" ou \"Pré-Escola\""},
};
}

bool VerificacoesGeracao::executa()
{
    for (const Contagem &c : kContagens) {
        // The exercise's connection is made here, where a missing database is told.
        QSqlDatabase db = c.exercicio == Exercicio::Atual ? m_dm.Conexao.database() : m_dm.ConexaoSeg.database();
        const QString statement = QString::fromUtf8(c.statement);
        observaInstrucao(db, statement);
        // The window goes on handling input during a count. The expense count sums the
        // whole exercise through DESPESA_NIVEL (half a minute for a large municipality's
        // movement): it runs on a connection of its own, so that what the window reads
        // meanwhile (the entity search) need not wait for it. The others take a fraction
        // of a second on the exercise's connection, with no attachment of their own.
        qint64 total = 0;
        const auto conta = [&](const QSqlDatabase &conexao) {
            QSqlQuery q(conexao);
            q.setForwardOnly(true);
            if (!q.exec(statement))
                throw SiopeError(mensagemDoBanco(q.lastError()));
            total = proximaLinha(q) ? q.value(QLatin1String(c.alias)).toLongLong() : 0;
        };
        if (c.statement == kContaDespesa) {
            LeituraParalela contagem(db, conta);
            contagem.espera();
        } else {
            LeituraParalela::naPropriaConexao(db, [&] { conta(db); });
        }
        // The program is asked to end (a signal, the end of the session): the run stops
        // with the count it was waiting for, before any other statement.
        if (AppControl::endRequested())
            throw OperationCancelled();
        if (total > 0) {
            dialogs().messageDlg(QString::fromUtf8(c.message), Dialogs::DlgType::Warning, Dialogs::Ok);
            if (c.statement == kContaFuncao365 && m_abreFuncao365)
                m_abreFuncao365();
            return false;
        }
        if (c.statement == kContaDespesa && c.exercicio == Exercicio::Atual && m_aposDespesaAtual)
            m_aposDespesaAtual();
    }
    return true;
}
