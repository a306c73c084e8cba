#include "generation/MovimentoDespesa.h"

#include "dataset/MensagemBanco.h"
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
            while (proximaLinha(q)) {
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
            while (proximaLinha(q))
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
        QHash<QString, qint32> vinculos;  // each link text's place in e.vinculos
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(kEmpenhos));
        while (proximaLinha(q)) {
            Empenho c;
            c.pkemp = q.value(0).toLongLong();
            c.ficha = q.value(1).toLongLong();
            std::optional<QString> vinculo = paraComparar(q.value(2));
            if (vinculo) {
                auto indice = vinculos.constFind(*vinculo);
                if (indice == vinculos.cend()) {
                    indice = vinculos.insert(*vinculo, qint32(e.vinculos.size()));
                    e.vinculos << *vinculo;
                }
                c.vinculo = *indice;
                vinculo = e.vinculos.at(c.vinculo);  // the shared copy
            }
            const QVariant pkempa = q.value(3);
            c.temOrigem = !pkempa.isNull();
            if (c.temOrigem)
                c.pkempa = pkempa.toLongLong();
            const QVariant rd = q.value(4);
            c.tipoForaDoRD = !rd.isNull() && rd.toInt() == 0;
            if (!rd.isNull() && rd.toInt() == 1)
                e.rd.insert(c.pkemp);
            if (q.value(6).toInt() == 1) {
                const qint64 centavos = q.value(5).toLongLong();
                grupoDe(
                    e.datados[c.ficha], [&](const Empenhado &x) { return x.vinculo == vinculo; },
                    Empenhado{vinculo, 0})
                    .centavos += centavos;
            }
            e.porPkemp.push_back(c);
        }
        // Ordered for the look-ups of the liquidations and payments; of two commitments
        // with one PKEMP the last read counts.
        std::stable_sort(e.porPkemp.begin(), e.porPkemp.end(),
                         [](const Empenho &a, const Empenho &b) { return a.pkemp < b.pkemp; });
        auto fim = std::unique(e.porPkemp.rbegin(), e.porPkemp.rend(),
                               [](const Empenho &a, const Empenho &b) { return a.pkemp == b.pkemp; });
        e.porPkemp.erase(e.porPkemp.begin(), fim.base());
        e.porPkemp.shrink_to_fit();
        m_empenhos = std::move(e);
    });
}

const MovimentoDespesa::Empenho *MovimentoDespesa::Empenhos::procura(qint64 pkemp) const
{
    const auto c = std::lower_bound(porPkemp.cbegin(), porPkemp.cend(), pkemp,
                                    [](const Empenho &x, qint64 chave) { return x.pkemp < chave; });
    return c != porPkemp.cend() && c->pkemp == pkemp ? &*c : nullptr;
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
    return e.rd.isEmpty() || (c.temOrigem && !e.rd.contains(c.pkempa));
}

// The rows of a liquidation or payment statement (B: FICHA, PKEMP, ...) summed per
// ficha (B.FICHA) and per the commitment's (C) ficha and link. A row without B.FICHA or
// whose commitment the join with DESPES drops counts nowhere. The RD condition tests the
// row's own type (colunaTipo: 1 when it passes) or, without that column, the
// commitment's, and the commitment's origin.
//
// The statement runs beside the commitments' read: the rows that come before the
// commitments are in wait in a buffer and are summed once these are, the others as they
// come. A full buffer waits for the commitments, so that a large municipality never
// holds more than its rows. None when the commitments' read failed (it tells so itself).
// At most 8 MB of rows for each source: more than the large municipality's
// liquidations bring while its commitments are read.
constexpr std::size_t kLinhasEmEspera = 1 << 18;

template<typename Empenhos>
std::optional<MovimentoDespesa::Grupos> somaPorGrupo(QSqlQuery &q, const std::shared_future<void> &empenhosLidos,
                                                     const std::optional<Empenhos> &empenhos, int colunaCentavos,
                                                     int colunaTipo)
{
    struct Linha
    {
        qint64 ficha = 0;
        qint64 pkemp = 0;
        qint64 centavos = 0;
        bool tipoForaDoRD = true;  // the row's own type passes the RD condition
    };
    MovimentoDespesa::Grupos grupos;
    const auto soma = [&](const Linha &l) {
        const Empenhos &e = *empenhos;
        const auto *c = e.procura(l.pkemp);
        if (!c)
            return;
        const std::optional<QString> vinculo = e.vinculo(*c);
        auto &g = grupoDe(
            grupos[l.ficha],
            [&](const MovimentoDespesa::Grupo &x) { return x.fichaEmpenho == c->ficha && x.vinculo == vinculo; },
            MovimentoDespesa::Grupo{c->ficha, vinculo, 0, 0});
        g.centavos += l.centavos;
        if ((colunaTipo < 0 ? c->tipoForaDoRD : l.tipoForaDoRD) && origemForaDoRD(e, *c))
            g.centavosSemRD += l.centavos;
    };
    std::vector<Linha> emEspera;
    emEspera.reserve(kLinhasEmEspera);  // taken by the system only as the rows come
    bool lidos = false;
    const auto somaEmEspera = [&] {
        lidos = true;
        if (empenhos) {
            for (const Linha &l : emEspera)
                soma(l);
        }
        emEspera = {};
    };
    qint64 n = 0;
    while (proximaLinha(q)) {
        const QVariant ficha = q.value(0);
        const QVariant pkemp = q.value(1);
        if (ficha.isNull() || pkemp.isNull())
            continue;
        const Linha l{ficha.toLongLong(), pkemp.toLongLong(), q.value(colunaCentavos).toLongLong(),
                      colunaTipo < 0 || q.value(colunaTipo).toInt() == 1};
        // Asked at the first row and at every 64th (the question costs a system call).
        if (!lidos && (n++ % 64) == 0
            && (emEspera.size() >= kLinhasEmEspera
                || empenhosLidos.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            empenhosLidos.wait();
            somaEmEspera();
        }
        if (!lidos)
            emEspera.push_back(l);
        else if (empenhos)
            soma(l);
    }
    if (!lidos) {
        empenhosLidos.wait();
        somaEmEspera();
    }
    if (!empenhos)
        return std::nullopt;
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
            // The liquidated value's RD condition tests the type LIQUIDADA gives (B).
            m_liquidacoes = somaPorGrupo(q, empenhosLidos, m_empenhos, 3, 2);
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
            // The paid value's tests the commitment's type (C).
            m_pagamentos = somaPorGrupo(q, empenhosLidos, m_empenhos, 2, -1);
        });
}

const MovimentoDespesa::Grupos &MovimentoDespesa::pagamentos()
{
    iniciaPagamentos();
    leEmpenhos();
    m_leituraPagamentos->espera();
    return *m_pagamentos;
}
