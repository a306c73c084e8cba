#include "generation/MovimentoDespesa.h"

#include "dataset/TextoSql.h"
#include "frame/Configuracao.h"
#include "frame/LeituraParalela.h"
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
// year-N statements. Amounts in whole cents, which add up exactly. The type comes as
// the database compares it: RD 1 (C.TPEM = 'RD'), another 0, Null when the
// comparison is Null (a Null type fails "NOT C.TPEM='RD'" as well).
const char *const kEmpenhos =
    "SELECT C.PKEMP, C.FICHA, (C.VINGRUPO||C.VINCODIGO) AS VINCULO, C.PKEMPA, "
    "CASE WHEN C.TPEM = 'RD' THEN 1 WHEN NOT (C.TPEM = 'RD') THEN 0 END AS RD, "
    "CAST(C.VADEM * 100 AS BIGINT) AS CENTAVOS, IIF(EXTRACT(MONTH FROM C.DATAE) <= 12, 1, 0) AS DATADO FROM DESPES C";
// Row by row, summed here per ficha and commitment (a GROUP BY would sort them all in
// the engine's memory first); the commitment's link and origin come from kEmpenhos.
// The liquidations keep the type LIQUIDADA gives, which their RD condition tests:
// 1 when "NOT B.TPEM='RD'" holds.
const char *const kLiquidacoes =
    "SELECT B.FICHA, B.PKEMP, IIF(NOT (B.TPEM = 'RD'), 1, 0) AS FORA_DO_RD, CAST(B.VADEM * 100 AS BIGINT) AS CENTAVOS "
    "FROM LIQUIDADA('01.01.%1','31.12.%1') B WHERE (EXTRACT(MONTH FROM B.DATAE) <=12)";
const char *const kPagamentos =
    "SELECT B.FICHA, B.PKEMP, CAST(B.VAPAG * 100 AS BIGINT) AS CENTAVOS "
    "FROM VIEWVAPAG B WHERE (EXTRACT(MONTH FROM B.DTPAG) <= 12)";

std::optional<QString> texto(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<QString> paraComparar(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(semBrancosFinais(v.toString()));
}


// Where a source's rows are summed: a ficha's or a commitment's row of a group.
template<typename Grupo, typename Igual>
Grupo &grupoDe(std::vector<Grupo> &daFicha, Igual igual, Grupo novo)
{
    auto g = std::find_if(daFicha.begin(), daFicha.end(), igual);
    if (g != daFicha.end())
        return *g;
    daFicha.push_back(std::move(novo));
    return daFicha.back();
}
}

MovimentoDespesa::MovimentoDespesa(Tdm &dm) : m_dm(dm)
{
}

MovimentoDespesa::~MovimentoDespesa() = default;

QSqlDatabase MovimentoDespesa::conexao()
{
    return m_dm.Conexao.database();
}

QString MovimentoDespesa::anoDasLiquidacoes()
{
    return dobraAspas(leChaveZedo(QStringLiteral("ano")));
}

void MovimentoDespesa::antecipa()
{
    iniciaFichas();
    iniciaEmpenhos();
    iniciaLiquidacoes(anoDasLiquidacoes());
    iniciaPagamentos();
}

void MovimentoDespesa::esperaLeituras()
{
    for (const std::unique_ptr<LeituraParalela> *leitura :
         {&m_leituraFichas, &m_leituraEmpenhos, &m_leituraLiquidacoes, &m_leituraPagamentos}) {
        if (!*leitura)
            continue;
        try {
            (*leitura)->espera();
        } catch (...) {
            // Told, if at all, by the answer that needs it.
        }
    }
}

void MovimentoDespesa::iniciaFichas()
{
    if (m_leituraFichas)
        return;
    m_leituraFichas = std::make_unique<LeituraParalela>(conexao(), [this](QSqlDatabase &db) {
        Fichas lidas;
        {
            QSqlQuery q = executaDespesa(db, QString::fromUtf8(kFichas));
            while (q.next()) {
                Ficha f;
                const QVariant empresa = q.value(1);
                if (!empresa.isNull())
                    f.empresa = empresa.toLongLong();
                const QVariant funcao = q.value(2);
                const QVariant subfuncao = q.value(3);
                const QVariant conta = q.value(4);
                f.funcao = texto(funcao);
                f.subfuncao = texto(subfuncao);
                f.conta = texto(conta);
                f.cfpro = texto(q.value(5));
                f.temCategoria = !q.value(6).isNull();
                f.nome = texto(q.value(7));
                f.funcaoIgual = paraComparar(funcao);
                f.subfuncaoIgual = paraComparar(subfuncao);
                f.contaIgual = paraComparar(conta);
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
    });
}

const MovimentoDespesa::Fichas &MovimentoDespesa::fichas()
{
    iniciaFichas();
    m_leituraFichas->espera();
    return *m_fichas;
}

void MovimentoDespesa::iniciaEmpenhos()
{
    if (m_leituraEmpenhos)
        return;
    auto lidos = std::make_shared<std::promise<void>>();
    m_empenhosLidos = lidos->get_future().share();
    m_leituraEmpenhos = std::make_unique<LeituraParalela>(conexao(), [this, lidos](QSqlDatabase &db) {
        // The other reads wait for this one however it ends.
        struct Avisa
        {
            std::promise<void> &lidos;
            ~Avisa() { lidos.set_value(); }
        } avisa{*lidos};
        Empenhos e;
        QHash<QString, QString> vinculos;  // one copy of each link text
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(kEmpenhos));
        while (q.next()) {
            const qint64 pkemp = q.value(0).toLongLong();
            Empenho c;
            c.ficha = q.value(1).toLongLong();
            if (const std::optional<QString> v = paraComparar(q.value(2))) {
                auto copia = vinculos.constFind(*v);
                if (copia == vinculos.cend())
                    copia = vinculos.insert(*v, *v);
                c.vinculo = *copia;
            }
            const QVariant pkempa = q.value(3);
            if (!pkempa.isNull())
                c.pkempa = pkempa.toLongLong();
            const QVariant rd = q.value(4);
            c.tipoForaDoRD = !rd.isNull() && rd.toInt() == 0;
            if (!rd.isNull() && rd.toInt() == 1)
                e.rd.insert(pkemp);
            if (q.value(6).toInt() == 1) {
                const qint64 centavos = q.value(5).toLongLong();
                grupoDe(
                    e.datados[c.ficha], [&](const Empenhado &x) { return x.vinculo == c.vinculo; },
                    Empenhado{c.vinculo, 0})
                    .centavos += centavos;
            }
            e.porPkemp.insert(pkemp, std::move(c));
        }
        m_empenhos = std::move(e);
    });
}

const MovimentoDespesa::Empenhos &MovimentoDespesa::leEmpenhos()
{
    iniciaEmpenhos();
    m_leituraEmpenhos->espera();
    return *m_empenhos;
}

const MovimentoDespesa::Empenhados &MovimentoDespesa::empenhados()
{
    return leEmpenhos().datados;
}

namespace {
// "C.PKEMPA NOT IN (SELECT PKEMP FROM DESPES WHERE DESPES.TPEM='RD')". Without RD
// commitments the subquery is empty and every commitment passes, a Null PKEMPA
// included; otherwise a Null PKEMPA fails.
template<typename Empenhos, typename Empenho>
bool origemForaDoRD(const Empenhos &e, const Empenho &c)
{
    return e.rd.isEmpty() || (c.pkempa && !e.rd.contains(*c.pkempa));
}

// A row of LIQUIDADA or VIEWVAPAG (B), kept until the commitments are read.
struct Movimento
{
    qint64 ficha = 0;
    qint64 pkemp = 0;
    qint64 centavos = 0;
    bool tipoForaDoRD = true;  // the liquidation's own type passes the RD condition
};

// The rows of a liquidation or payment statement, read while the commitments still
// are. A row without B.FICHA or commitment counts nowhere. colunaTipo: the column
// of the row's own RD test, or -1.
std::vector<Movimento> leMovimento(QSqlQuery &q, int colunaCentavos, int colunaTipo)
{
    std::vector<Movimento> linhas;
    linhas.reserve(1 << 16);
    while (q.next()) {
        const QVariant ficha = q.value(0);
        const QVariant pkemp = q.value(1);
        if (ficha.isNull() || pkemp.isNull())
            continue;
        linhas.push_back({ficha.toLongLong(), pkemp.toLongLong(), q.value(colunaCentavos).toLongLong(),
                          colunaTipo < 0 || q.value(colunaTipo).toInt() == 1});
    }
    return linhas;
}

// The rows summed per ficha (B.FICHA) and per the commitment's (C) ficha and link; a
// row whose commitment the join with DESPES drops counts nowhere. The RD condition
// tests the row's own type or the commitment's, and the commitment's origin.
template<typename Empenhos>
MovimentoDespesa::Grupos somaPorGrupo(const std::vector<Movimento> &linhas, const Empenhos &e, bool tipoDoEmpenho)
{
    MovimentoDespesa::Grupos grupos;
    for (const Movimento &m : linhas) {
        const auto c = e.porPkemp.constFind(m.pkemp);
        if (c == e.porPkemp.cend())
            continue;
        auto &g = grupoDe(
            grupos[m.ficha],
            [&](const MovimentoDespesa::Grupo &x) { return x.fichaEmpenho == c->ficha && x.vinculo == c->vinculo; },
            MovimentoDespesa::Grupo{c->ficha, c->vinculo, 0, 0});
        g.centavos += m.centavos;
        if ((tipoDoEmpenho ? c->tipoForaDoRD : m.tipoForaDoRD) && origemForaDoRD(e, *c))
            g.centavosSemRD += m.centavos;
    }
    return grupos;
}
}

void MovimentoDespesa::iniciaLiquidacoes(const QString &ano)
{
    if (m_leituraLiquidacoes && m_anoLiquidacoes == ano)
        return;
    if (m_leituraLiquidacoes) {
        // Read for another year: read again.
        try {
            m_leituraLiquidacoes->espera();
        } catch (...) {
        }
        m_leituraLiquidacoes.reset();
        m_liquidacoes.reset();
    }
    iniciaEmpenhos();
    m_anoLiquidacoes = ano;
    m_leituraLiquidacoes = std::make_unique<LeituraParalela>(
        conexao(), [this, ano, empenhosLidos = m_empenhosLidos](QSqlDatabase &db) {
            QSqlQuery q = executaDespesa(db, QString::fromUtf8(kLiquidacoes).arg(ano));
            const std::vector<Movimento> linhas = leMovimento(q, 3, 2);
            empenhosLidos.wait();
            if (!m_empenhos)
                return;  // the commitments' read failed, and tells so
            // The liquidated value's RD condition tests the type LIQUIDADA gives (B).
            m_liquidacoes = somaPorGrupo(linhas, *m_empenhos, false);
        });
}

const MovimentoDespesa::Grupos &MovimentoDespesa::liquidacoes(const QString &ano)
{
    iniciaLiquidacoes(ano);
    leEmpenhos();
    m_leituraLiquidacoes->espera();
    return *m_liquidacoes;
}

void MovimentoDespesa::iniciaPagamentos()
{
    if (m_leituraPagamentos)
        return;
    iniciaEmpenhos();
    m_leituraPagamentos =
        std::make_unique<LeituraParalela>(conexao(), [this, empenhosLidos = m_empenhosLidos](QSqlDatabase &db) {
            QSqlQuery q = executaDespesa(db, QString::fromUtf8(kPagamentos));
            const std::vector<Movimento> linhas = leMovimento(q, 2, -1);
            empenhosLidos.wait();
            if (!m_empenhos)
                return;
            // The paid value's tests the commitment's type (C).
            m_pagamentos = somaPorGrupo(linhas, *m_empenhos, true);
        });
}

const MovimentoDespesa::Grupos &MovimentoDespesa::pagamentos()
{
    iniciaPagamentos();
    leEmpenhos();
    m_leituraPagamentos->espera();
    return *m_pagamentos;
}
