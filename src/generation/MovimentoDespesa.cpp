#include "generation/MovimentoDespesa.h"

#include "frame/Udm.h"
#include "generation/ValoresDespesa.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
// A ficha without a category is kept and marked: the statements' join with TABCATEC drops it.
const char *const kFichas =
    "SELECT A.FICHA, A.EMPRESA, A.FUNCAO, A.SUBFUNCAO, A.CONTA_SIOPE, A.CFPRO, T.CATEC, T.NOME, A.TIPO, A.EXTRA, "
    "(A.VINGRUPO||A.VINCODIGO) AS VINCULO, A.EDCRECHE, A.EDPREESCOLA FROM DESDIS A "
    "LEFT JOIN TABCATEC T ON T.CATEC = A.CATEC";
// Per ficha, as the updated appropriation sums them for one ficha.
const char *const kDotacoes =
    "SELECT O.FICHA, CAST(COALESCE(SUM(O.DOTAC),0) AS DOUBLE PRECISION) AS DOTACAO_INICIAL FROM DESORC O "
    "INNER JOIN DESDIS A ON A.FICHA = O.FICHA GROUP BY O.FICHA";
const char *const kAtualizacoes =
    "SELECT S.FICHA, CAST(COALESCE(SUM(S.VALOR),0) AS DOUBLE PRECISION) AS ATUALIZACAO FROM DESALD S "
    "INNER JOIN DESDIS A ON A.FICHA = S.FICHA WHERE (EXTRACT(MONTH FROM S.DTLAN) <=12) GROUP BY S.FICHA";
// Every commitment, as C of the value statements and, when dated, as P or D of the
// year-N statements. Amounts in whole cents, which add up exactly.
const char *const kEmpenhos =
    "SELECT C.PKEMP, C.FICHA, (C.VINGRUPO||C.VINCODIGO) AS VINCULO, C.PKEMPA, C.TPEM, "
    "CAST(C.VADEM * 100 AS BIGINT) AS CENTAVOS, IIF(EXTRACT(MONTH FROM C.DATAE) <= 12, 1, 0) AS DATADO FROM DESPES C";
// Per ficha and commitment; the commitment's link and origin come from kEmpenhos. The
// liquidations keep the type LIQUIDADA gives, which their RD condition tests.
const char *const kLiquidacoes =
    "SELECT B.FICHA, B.PKEMP, B.TPEM, CAST(SUM(B.VADEM) * 100 AS BIGINT) AS CENTAVOS "
    "FROM LIQUIDADA('01.01.%1','31.12.%1') B WHERE (EXTRACT(MONTH FROM B.DATAE) <=12) "
    "GROUP BY B.FICHA, B.PKEMP, B.TPEM";
const char *const kPagamentos =
    "SELECT B.FICHA, B.PKEMP, CAST(SUM(B.VAPAG) * 100 AS BIGINT) AS CENTAVOS "
    "FROM VIEWVAPAG B WHERE (EXTRACT(MONTH FROM B.DTPAG) <= 12) GROUP BY B.FICHA, B.PKEMP";

std::optional<QString> texto(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<QString> paraComparar(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(semBrancosFinais(v.toString()));
}

// "NOT <tipo> = 'RD'": a Null type fails it.
bool tipoForaDoRD(const QVariant &tipo)
{
    return !tipo.isNull() && semBrancosFinais(tipo.toString()) != QLatin1String("RD");
}
}

QString semBrancosFinais(QString texto)
{
    qsizetype n = texto.size();
    while (n > 0 && texto.at(n - 1) == QLatin1Char(' '))
        --n;
    texto.truncate(n);
    return texto;
}

MovimentoDespesa::MovimentoDespesa(Tdm &dm) : m_dm(dm)
{
}

const MovimentoDespesa::Fichas &MovimentoDespesa::fichas()
{
    if (m_fichas)
        return *m_fichas;
    QSqlDatabase db = m_dm.Conexao.database();
    Fichas lidas;
    {
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(kFichas));
        while (q.next()) {
            Ficha f;
            if (!q.value(1).isNull())
                f.empresa = q.value(1).toLongLong();
            f.funcao = texto(q.value(2));
            f.subfuncao = texto(q.value(3));
            f.conta = texto(q.value(4));
            f.cfpro = texto(q.value(5));
            f.temCategoria = !q.value(6).isNull();
            f.nome = texto(q.value(7));
            f.funcaoIgual = paraComparar(q.value(2));
            f.subfuncaoIgual = paraComparar(q.value(3));
            f.contaIgual = paraComparar(q.value(4));
            f.tipo = paraComparar(q.value(8));
            f.extra = paraComparar(q.value(9));
            f.vinculo = paraComparar(q.value(10));
            f.creche = paraComparar(q.value(11));
            f.preEscola = paraComparar(q.value(12));
            lidas.fichas.insert(q.value(0).toLongLong(), std::move(f));
        }
    }
    for (auto [statement, somas] :
         {std::pair{kDotacoes, &lidas.dotacoes}, std::pair{kAtualizacoes, &lidas.atualizacoes}}) {
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(statement));
        while (q.next())
            somas->insert(q.value(0).toLongLong(), q.value(1).toDouble());
    }
    m_fichas = std::move(lidas);
    return *m_fichas;
}

void MovimentoDespesa::leEmpenhos()
{
    if (m_empenhosLidos)
        return;
    QHash<QString, QString> vinculos;  // one copy of each link text
    QSqlQuery q = executaDespesa(m_dm.Conexao.database(), QString::fromUtf8(kEmpenhos));
    while (q.next()) {
        const qint64 pkemp = q.value(0).toLongLong();
        Empenho e;
        e.ficha = q.value(1).toLongLong();
        if (const std::optional<QString> v = paraComparar(q.value(2)))
            e.vinculo = *vinculos.insert(*v, *v);
        if (!q.value(3).isNull())
            e.pkempa = q.value(3).toLongLong();
        e.tipoForaDoRD = tipoForaDoRD(q.value(4));
        if (!q.value(4).isNull() && !e.tipoForaDoRD)
            m_rd.insert(pkemp);
        if (q.value(6).toInt() == 1) {
            std::vector<Empenhado> &daFicha = m_empenhados[e.ficha];
            auto g = std::find_if(daFicha.begin(), daFicha.end(),
                                  [&](const Empenhado &x) { return x.vinculo == e.vinculo; });
            if (g == daFicha.end())
                daFicha.push_back({e.vinculo, q.value(5).toLongLong()});
            else
                g->centavos += q.value(5).toLongLong();
        }
        m_empenhos.insert(pkemp, std::move(e));
    }
    m_empenhosLidos = true;
}

const MovimentoDespesa::Empenhados &MovimentoDespesa::empenhados()
{
    leEmpenhos();
    return m_empenhados;
}

bool MovimentoDespesa::origemForaDoRD(const Empenho &c) const
{
    // Without RD commitments the subquery is empty and every commitment passes,
    // a Null PKEMPA included; otherwise a Null PKEMPA fails.
    return m_rd.isEmpty() || (c.pkempa && !m_rd.contains(*c.pkempa));
}

// The commitment (C) of a row that "B.FICHA = <ficha>" can select; none when the
// join with DESPES drops the row.
const MovimentoDespesa::Empenho *MovimentoDespesa::empenho(const QVariant &pkemp) const
{
    if (pkemp.isNull())
        return nullptr;
    const auto c = m_empenhos.constFind(pkemp.toLongLong());
    return c == m_empenhos.cend() ? nullptr : &*c;
}

void MovimentoDespesa::soma(Grupos &grupos, qint64 ficha, const Empenho &c, qint64 centavos, bool semRD) const
{
    std::vector<Grupo> &daFicha = grupos[ficha];
    auto g = std::find_if(daFicha.begin(), daFicha.end(),
                          [&](const Grupo &x) { return x.fichaEmpenho == c.ficha && x.vinculo == c.vinculo; });
    if (g == daFicha.end()) {
        daFicha.push_back({c.ficha, c.vinculo, 0, 0});
        g = daFicha.end() - 1;
    }
    g->centavos += centavos;
    if (semRD)
        g->centavosSemRD += centavos;
}

const MovimentoDespesa::Grupos &MovimentoDespesa::liquidacoes(const QString &ano)
{
    if (m_liquidacoes)
        return *m_liquidacoes;
    leEmpenhos();
    Grupos grupos;
    QSqlQuery q = executaDespesa(m_dm.Conexao.database(), QString::fromUtf8(kLiquidacoes).arg(ano));
    while (q.next()) {
        const Empenho *c = empenho(q.value(1));
        if (!c || q.value(0).isNull())
            continue;
        // The liquidated value's RD condition tests the type LIQUIDADA gives (B).
        soma(grupos, q.value(0).toLongLong(), *c, q.value(3).toLongLong(),
             tipoForaDoRD(q.value(2)) && origemForaDoRD(*c));
    }
    m_liquidacoes = std::move(grupos);
    return *m_liquidacoes;
}

const MovimentoDespesa::Grupos &MovimentoDespesa::pagamentos()
{
    if (m_pagamentos)
        return *m_pagamentos;
    leEmpenhos();
    Grupos grupos;
    QSqlQuery q = executaDespesa(m_dm.Conexao.database(), QString::fromUtf8(kPagamentos));
    while (q.next()) {
        const Empenho *c = empenho(q.value(1));
        if (!c || q.value(0).isNull())
            continue;
        // The paid value's tests the commitment's type (C).
        soma(grupos, q.value(0).toLongLong(), *c, q.value(2).toLongLong(),
             c->tipoForaDoRD && origemForaDoRD(*c));
    }
    m_pagamentos = std::move(grupos);
    return *m_pagamentos;
}
