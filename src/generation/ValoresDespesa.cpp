#include "generation/ValoresDespesa.h"

#include "dataset/MensagemBanco.h"
#include "dataset/ObservadorInstrucoes.h"
#include "dataset/SqlProvider.h"
#include "dataset/TextoSql.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "generation/CodigoEmpresa.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {
std::atomic<quint64> g_instrucoes{0};

const char *const kDotacaoInicial =
    "SELECT CAST(COALESCE(SUM(O.DOTAC),0) AS DOUBLE PRECISION) AS DOTACAO_INICIAL   FROM DESORC O    "
    "INNER JOIN DESDIS A ON A.FICHA = O.FICHA         WHERE              (A.FICHA = ";
const char *const kAtualizacao =
    "SELECT CAST(COALESCE(SUM(S.VALOR),0) AS DOUBLE PRECISION) AS ATUALIZACAO   FROM DESALD S    "
    "INNER JOIN DESDIS A ON A.FICHA = S.FICHA         WHERE              (A.FICHA = ";
const char *const kAtualizacaoMes = "         AND (EXTRACT(MONTH FROM S.DTLAN) <=12)";

const char *const kLiquidado =
    "SELECT CAST(COALESCE(SUM(B.VADEM), 0) AS DOUBLE PRECISION) AS LIQUIDADO_ACUMULADO      FROM LIQUIDADA('01.01.";
const char *const kLiquidadoMes = "     AND (EXTRACT(MONTH FROM B.DATAE) <=12) ";
const char *const kLiquidadoMesModalidade = " AND (EXTRACT(MONTH FROM B.DATAE) <=12) ";
const char *const kRDLiquidado =
    " AND NOT B.TPEM='RD' AND C.PKEMPA NOT IN (SELECT PKEMP FROM DESPES WHERE DESPES.TPEM='RD') ";

const char *const kPago =
    "SELECT CAST(COALESCE(SUM(B.VAPAG),0) AS DOUBLE PRECISION) AS DESPESA_PAGA    FROM VIEWVAPAG B "
    "INNER JOIN DESPES C ON C.PKEMP = B.PKEMP INNER JOIN DESDIS A ON A.FICHA = C.FICHA    WHERE         (B.FICHA = ";
const char *const kPagoMes = "    AND (EXTRACT(MONTH FROM B.DTPAG) <= 12) ";
const char *const kPagoMesModalidade = "    AND (EXTRACT(MONTH FROM B.DTPAG) <= 12)";
// The payments view carries no commitment type: the commitment (C) does.
const char *const kRDPago =
    " AND NOT C.TPEM='RD' AND C.PKEMPA NOT IN (SELECT PKEMP FROM DESPES WHERE DESPES.TPEM='RD') ";

const char *const kParamEdu = "SELECT * FROM PARAMEDU";
const char *const kParamOrc = "SELECT * FROM PARAMORC";
const char *const kContaElemento = "SELECT COUNT(ELEMENTO) AS ELEMENTO FROM DESDIS WHERE NOT EXTRA='S'";

const char *const kCampoNaoEncontrado = "Campo '%1' não encontrado";
const char *const kFichaInvalida = "Ficha de despesa inválida: \"%1\"";

// The ficha number goes into the statements unquoted: it must be a whole number.
QString numeroFicha(const QString &FICHA)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = FICHA.trimmed();
    if (!whole.match(t).hasMatch())
        throw SiopeError(QString::fromUtf8(kFichaInvalida).arg(FICHA));
    return QString::number(t.toLongLong());
}

// Fixed conditions of the three value statements: the ficha's code and CFPRO as prefixes.
QString condicaoCodigos(const char *indent, const QString &CODIGO, const QString &CFPRO)
{
    const QString i = QString::fromLatin1(indent);
    return i + QStringLiteral("AND (A.CONTA_SIOPE LIKE ") + literalSql(CODIGO + QLatin1Char('%')) + QStringLiteral(")")
           + i + QStringLiteral("AND (A.CFPRO LIKE ") + literalSql(CFPRO + QLatin1Char('%')) + QStringLiteral(")");
}
}

QString dobraAspas(const QString &texto)
{
    return QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString condicaoEmpresa(const QString &alias, const QString &EMPRESA)
{
    const std::optional<qint64> codigo = codigoEmpresa(EMPRESA);
    if (!codigo)
        return {};
    return QStringLiteral(" AND (") + alias + QStringLiteral(".EMPRESA = ") + QString::number(*codigo)
           + QStringLiteral(") ");
}

quint64 instrucoesDespesa()
{
    return g_instrucoes.load();
}

void contaInstrucaoDespesa()
{
    ++g_instrucoes;
}

QSqlQuery executaDespesa(const QSqlDatabase &db, const QString &statement)
{
    observaInstrucao(db, statement);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    ++g_instrucoes;
    if (!query.exec(statement))
        throw SiopeError(mensagemDoBanco(query.lastError()));
    return query;
}

ValoresDespesa::ValoresDespesa(Tdm &dm) : m_dm(dm)
{
}

void ValoresDespesa::novaChamada()
{
    m_exclusaoRD.reset();
    m_porModalidade.reset();
}

double ValoresDespesa::valor(const QString &statement, const QString &field)
{
    QSqlQuery query = executaDespesa(m_dm.Conexao.database(), statement);
    return proximaLinha(query) ? query.value(field).toDouble() : 0.0;
}

double ValoresDespesa::CALCULA_DOTACAO_ATUALIZADA(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                                  const QString &CFPRO, const QString &condicaoExtra)
{
    const QString empresa = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    if (FICHA.isEmpty())
        return 0.0;
    const QString ficha = numeroFicha(FICHA) + QStringLiteral(") ");
    const QString codigos = condicaoCodigos("         ", CODIGO, CFPRO);
    const double inicial = valor(QString::fromUtf8(kDotacaoInicial) + ficha + codigos + condicaoExtra + empresa,
                                 QStringLiteral("DOTACAO_INICIAL"));
    const double atualizacao = valor(QString::fromUtf8(kAtualizacao) + ficha + codigos
                                         + QString::fromUtf8(kAtualizacaoMes) + condicaoExtra + empresa,
                                     QStringLiteral("ATUALIZACAO"));
    return inicial - atualizacao;
}

double ValoresDespesa::CALCULA_LIQUIDADO(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                         const QString &CFPRO, const QString &condicaoExtra)
{
    const QString empresa = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    if (FICHA.isEmpty())
        return 0.0;
    const QString ficha = numeroFicha(FICHA);
    const QString ano = dobraAspas(leChaveZedo(QStringLiteral("ano")));
    const QString rd = exclusaoRD() ? QString::fromUtf8(kRDLiquidado) : QString();
    const bool modalidade = porModalidade();
    QString sql = QString::fromUtf8(kLiquidado) + ano + QStringLiteral("','") + QStringLiteral("31.12.") + ano
                  + QStringLiteral("') B ") + QStringLiteral(" INNER JOIN DESPES C ON C.PKEMP = B.PKEMP ")
                  + QStringLiteral(" INNER JOIN DESDIS A ON A.FICHA = C.FICHA ") + QStringLiteral("    WHERE ")
                  + QStringLiteral("         (B.FICHA = ") + ficha + QStringLiteral(")")
                  + condicaoCodigos("     ", CODIGO, CFPRO);
    if (modalidade)
        sql += QString::fromUtf8(kLiquidadoMesModalidade) + condicaoExtra + rd + empresa;
    else
        sql += QString::fromUtf8(kLiquidadoMes) + condicaoExtra + empresa;
    return valor(sql, QStringLiteral("LIQUIDADO_ACUMULADO"));
}

double ValoresDespesa::CALCULA_PAGO(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                    const QString &CFPRO, const QString &condicaoExtra)
{
    const QString empresa = condicaoEmpresa(QStringLiteral("A"), EMPRESA);
    if (FICHA.isEmpty())
        return 0.0;
    const QString ficha = numeroFicha(FICHA);
    const bool rd = exclusaoRD();
    const bool modalidade = porModalidade();
    QString sql = QString::fromUtf8(kPago) + ficha + QStringLiteral(") ")
                  + condicaoCodigos("    ", CODIGO, CFPRO);
    if (modalidade)
        sql += condicaoExtra + (rd ? QString::fromUtf8(kRDPago) : QString()) + empresa
               + QString::fromUtf8(kPagoMesModalidade);
    else
        sql += QString::fromUtf8(kPagoMes) + condicaoExtra + empresa;
    return valor(sql, QStringLiteral("DESPESA_PAGA"));
}

ValoresFicha ValoresDespesa::valores(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                     const QString &CFPRO, const CondicoesValores &condicoes)
{
    ValoresFicha v;
    v.dotacao = CALCULA_DOTACAO_ATUALIZADA(EMPRESA, FICHA, CODIGO, CFPRO, condicoes.dotacao.sql);
    v.liquidado = CALCULA_LIQUIDADO(EMPRESA, FICHA, CODIGO, CFPRO, condicoes.liquidadoPago.sql);
    v.pago = CALCULA_PAGO(EMPRESA, FICHA, CODIGO, CFPRO, condicoes.liquidadoPago.sql);
    return v;
}

bool ValoresDespesa::exclusaoRD()
{
    if (!m_exclusaoRD) {
        QSqlQuery query = executaDespesa(m_dm.Conexao.database(), QString::fromUtf8(kParamEdu));
        const int campo = query.record().indexOf(QStringLiteral("RD"));
        if (campo < 0)
            throw SiopeError(QString::fromUtf8(kCampoNaoEncontrado).arg(QStringLiteral("RD")));
        const QString rd = proximaLinha(query) ? semBrancosFinais(query.value(campo).toString()) : QString();
        m_exclusaoRD = rd != QLatin1String("T");
    }
    return *m_exclusaoRD;
}

bool ValoresDespesa::porModalidade()
{
    if (!m_porModalidade)
        m_porModalidade = EXECUCAO_POR_MODALIDADE();
    return *m_porModalidade;
}

bool ValoresDespesa::EXECUCAO_POR_MODALIDADE()
{
    struct Fecha  // closes the dataset on every way out
    {
        ClientDataSet &cds;
        ~Fecha() { cds.clear(); }
    } fecha{cdsPARAMORC_ATU};

    QSqlDatabase db = m_dm.Conexao.database();
    SqlProvider provider(db);
    // Of the suite's PARAMORC only these two columns are known (it may hold more, or
    // nothing else): the default row goes in with them alone, and no row is ever
    // found by a key.
    provider.setFieldDefs({FieldDef::fixedText(QStringLiteral("EXECUCAO"), 1),
                           FieldDef{QStringLiteral("DIA"), FieldType::SmallInt, 0, false, 0}});
    provider.setUpdateTable(QStringLiteral("PARAMORC"));
    contaInstrucaoDespesa();
    provider.open(cdsPARAMORC_ATU, QString::fromUtf8(kParamOrc));
    cdsPARAMORC_ATU.first();

    if (cdsPARAMORC_ATU.isEmpty()) {
        qint64 elementos = 0;
        {
            QSqlQuery query = executaDespesa(db, QString::fromUtf8(kContaElemento));
            if (proximaLinha(query))
                elementos = query.value(0).toLongLong();
        }
        cdsPARAMORC_ATU.append();
        cdsPARAMORC_ATU.setValue(QStringLiteral("EXECUCAO"), elementos != 0 ? QStringLiteral("E") : QStringLiteral("M"));
        cdsPARAMORC_ATU.setValue(QStringLiteral("DIA"), QStringLiteral("30"));
        cdsPARAMORC_ATU.post();
        const bool propria = db.transaction();
        contaInstrucaoDespesa();
        const int recusadas = provider.applyUpdates(cdsPARAMORC_ATU);
        if (propria) {
            if (recusadas == 0 && db.commit())
                cdsPARAMORC_ATU.mergeChangeLog();
            else
                db.rollback();
        }
    }
    return igualNoBanco(cdsPARAMORC_ATU.text(QStringLiteral("EXECUCAO")), QStringLiteral("M"));
}

QString ValoresDespesa::listaVinculos(ExerciseConnection &conexao, const QString &statement)
{
    QSqlQuery query = executaDespesa(conexao.database(), statement);
    QStringList literais;
    while (proximaLinha(query))
        literais << literalSql(query.value(0).toString());
    return literais.isEmpty() ? QStringLiteral("''") : literais.join(QLatin1Char(','));
}

QString ValoresDespesa::LISTA_VINCULOS_ATU(const QString &statement)
{
    return listaVinculos(m_dm.Conexao, statement);
}

QString ValoresDespesa::LISTA_VINCULOS_SEG(const QString &statement)
{
    return listaVinculos(m_dm.ConexaoSeg, statement);
}
