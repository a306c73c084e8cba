#include "generation/MovimentoDespesa.h"

#include "base/Errors.h"
#include "dataset/MensagemBanco.h"
#include "dataset/ObservadorInstrucoes.h"
#include "dataset/TextoSql.h"
#include "frame/Configuracao.h"
#include "frame/DatabaseSettings.h"
#include "frame/LeituraParalela.h"
#include "frame/Udm.h"
#include "firebird/EmbeddedEngine.h"
#include "generation/ValoresDespesa.h"

#include <QMutex>
#include <QSqlQuery>
#include <QWaitCondition>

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

// The engine's cache of the database, and the database's size, in pages.
const char *const kCache = "SELECT MON$PAGE_BUFFERS, MON$PAGES FROM MON$DATABASE";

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

MovimentoDespesa::~MovimentoDespesa()
{
    for (LeituraParalela *leitura : {m_leituraAoLado.get(), m_leitura.get()}) {
        if (leitura && !leitura->terminou())
            leitura->cancela();
    }
}

QSqlDatabase MovimentoDespesa::conexao()
{
    return m_dm.Conexao.database();
}

bool MovimentoDespesa::cacheComportaLeituraAoLado(Tdm &dm)
{
    const QSqlDatabase db = dm.Conexao.database();
    // Each attachment with a cache of its own: the check's is not the sources'.
    if (!ehServidor(db.databaseName()) && firebird::embeddedCachePerAttachment())
        return true;
    // Not one of the expense part's statements: it chooses how they are read.
    const QString statement = QString::fromUtf8(kCache);
    observaInstrucao(db, statement);
    QSqlQuery q(db);
    if (!q.exec(statement) || !q.next())
        return false;
    const qint64 buffers = q.value(0).toLongLong();
    const qint64 paginas = q.value(1).toLongLong();
    return paginas > 0 && buffers * kParteDaBaseAoLado >= paginas;
}

QString MovimentoDespesa::anoDasLiquidacoes()
{
    return dobraAspas(leChaveZedo(QStringLiteral("ano")));
}

const MovimentoDespesa::Empenho *MovimentoDespesa::Empenhos::procura(qint64 pkemp) const
{
    const auto c = std::lower_bound(porPkemp.cbegin(), porPkemp.cend(), pkemp,
                                    [](const Empenho &x, qint64 chave) { return x.pkemp < chave; });
    return c != porPkemp.cend() && c->pkemp == pkemp ? &*c : nullptr;
}

namespace {
MovimentoDespesa::Fichas leFichas(QSqlDatabase &db)
{
    MovimentoDespesa::Fichas lidas;
    {
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(kFichas), &LeituraParalela::continua);
        while (proximaLinha(q)) {
            MovimentoDespesa::Ficha f;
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
        QSqlQuery q = executaDespesa(db, QString::fromUtf8(statement), &LeituraParalela::continua);
        while (proximaLinha(q))
            somas->insert(q.value(0).toLongLong(), q.value(1).toDouble());
    }
    return lidas;
}

// "C.PKEMPA NOT IN (SELECT PKEMP FROM DESPES WHERE DESPES.TPEM='RD')". Without RD
// commitments the subquery is empty and every commitment passes, a Null PKEMPA
// included; otherwise a Null PKEMPA fails.
template<typename Empenhos, typename Empenho>
bool origemForaDoRD(const Empenhos &e, const Empenho &c)
{
    return e.rd.isEmpty() || (c.temOrigem && !e.rd.contains(c.pkempa));
}

// The rows of a liquidation or payment statement (B: FICHA, PKEMP, ...) summed per
// ficha (B.FICHA) and per the commitment's (C) ficha and link, as they come. A row
// without B.FICHA or whose commitment the join with DESPES drops counts nowhere. The RD
// condition tests the row's own type (colunaTipo: 1 when it passes) or, without that
// column, the commitment's, and the commitment's origin.
template<typename Empenhos>
MovimentoDespesa::Grupos somaPorGrupo(QSqlQuery &q, const Empenhos &e, int colunaCentavos, int colunaTipo)
{
    MovimentoDespesa::Grupos grupos;
    while (proximaLinha(q)) {
        const QVariant ficha = q.value(0);
        const QVariant pkemp = q.value(1);
        if (ficha.isNull() || pkemp.isNull())
            continue;
        const auto *c = e.procura(pkemp.toLongLong());
        if (!c)
            continue;
        const qint64 centavos = q.value(colunaCentavos).toLongLong();
        const bool tipoForaDoRD = colunaTipo < 0 ? c->tipoForaDoRD : q.value(colunaTipo).toInt() == 1;
        const std::optional<QString> vinculo = e.vinculo(*c);
        auto &g = grupoDe(
            grupos[ficha.toLongLong()],
            [&](const MovimentoDespesa::Grupo &x) { return x.fichaEmpenho == c->ficha && x.vinculo == vinculo; },
            MovimentoDespesa::Grupo{c->ficha, vinculo, 0, 0});
        g.centavos += centavos;
        if (tipoForaDoRD && origemForaDoRD(e, *c))
            g.centavosSemRD += centavos;
    }
    return grupos;
}
}

MovimentoDespesa::Empenhos MovimentoDespesa::leEmpenhos(QSqlDatabase &db)
{
    Empenhos e;
    QHash<QString, qint32> vinculos;  // each link text's place in e.vinculos
    QSqlQuery q = executaDespesa(db, QString::fromUtf8(kEmpenhos), &LeituraParalela::continua);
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
        c.ordem = quint32(e.porPkemp.size());
        e.porPkemp.push_back(c);
    }
    // Ordered for the look-ups of the liquidations and payments; of two commitments
    // with one PKEMP the last read counts. Sorted in place, with no copy of them.
    std::sort(e.porPkemp.begin(), e.porPkemp.end(), [](const Empenho &a, const Empenho &b) {
        return a.pkemp < b.pkemp || (a.pkemp == b.pkemp && a.ordem < b.ordem);
    });
    auto fim = std::unique(e.porPkemp.rbegin(), e.porPkemp.rend(),
                           [](const Empenho &a, const Empenho &b) { return a.pkemp == b.pkemp; });
    e.porPkemp.erase(e.porPkemp.begin(), fim.base());
    return e;
}

MovimentoDespesa::Grupos MovimentoDespesa::leLiquidacoes(QSqlDatabase &db, const Empenhos &e, const QString &ano)
{
    QSqlQuery q = executaDespesa(db, QString::fromUtf8(kLiquidacoes).arg(ano), &LeituraParalela::continua);
    // The liquidated value's RD condition tests the type LIQUIDADA gives (B).
    return somaPorGrupo(q, e, 3, 2);
}

MovimentoDespesa::Grupos MovimentoDespesa::lePagamentos(QSqlDatabase &db, const Empenhos &e)
{
    QSqlQuery q = executaDespesa(db, QString::fromUtf8(kPagamentos), &LeituraParalela::continua);
    // The paid value's tests the commitment's type (C).
    return somaPorGrupo(q, e, 2, -1);
}

namespace {
// What one thread hands a read that waits for it, looking between two waits whether
// the read has been dropped.
template<typename Valor>
class Entrega
{
public:
    void entrega(Valor valor)
    {
        const QMutexLocker lock(&m_trava);
        m_valor = std::move(valor);
        m_chegou.wakeAll();
    }
    // None when the read is dropped meanwhile.
    std::optional<Valor> espera()
    {
        QMutexLocker lock(&m_trava);
        while (!m_valor) {
            if (!LeituraParalela::continua())
                return std::nullopt;
            m_chegou.wait(&m_trava, 10);
        }
        return m_valor;
    }

private:
    QMutex m_trava;
    QWaitCondition m_chegou;
    std::optional<Valor> m_valor;
};
}

// The commitments, from the read that takes them to the one that waits for them to
// look up the payments.
class MovimentoDespesa::EmpenhosProntos : public Entrega<std::shared_ptr<const Empenhos>>
{
};

// The leave a read that took the fichas and the commitments first waits for before
// the liquidations and payments.
class MovimentoDespesa::Liberacao : public Entrega<bool>
{
};

void MovimentoDespesa::antecipa()
{
    if (m_liberacao)
        m_liberacao->entrega(true);
    if (!m_leitura)
        inicia(nullptr);
}

void MovimentoDespesa::antecipaCadastro()
{
    if (m_leitura)
        return;
    m_liberacao = std::make_shared<Liberacao>();
    inicia(m_liberacao);
}

void MovimentoDespesa::inicia(const std::shared_ptr<Liberacao> &liberacao)
{
    const QSqlDatabase modelo = conexao();
    const QString opcoes = opcoesConexaoDeLeitura(modelo.databaseName());
    // Two reads where each attachment has a cache of its own (fixture's form at 400 %:
    // the expense part a fifth shorter); one where they would share it.
    const bool aoLado = !ehServidor(modelo.databaseName()) && firebird::embeddedCachePerAttachment();
    const auto prontos = aoLado ? std::make_shared<EmpenhosProntos>() : nullptr;
    // Reads with caches of their own go on at once: the check does not feel them.
    const std::shared_ptr<Liberacao> portao = aoLado ? nullptr : liberacao;
    const QString ano = anoDasLiquidacoes();
    m_leitura = std::make_unique<LeituraParalela>(modelo, [this, ano, prontos, portao](QSqlDatabase &db) {
        Lidos l;
        if (!prontos)
            l.fichas = leFichas(db);
        l.empenhos = std::make_shared<const Empenhos>(leEmpenhos(db));
        if (prontos)
            prontos->entrega(l.empenhos);
        if (portao && !portao->espera())
            throw OperationCancelled();
        l.anoLiquidacoes = ano;
        l.liquidacoes = leLiquidacoes(db, *l.empenhos, ano);
        if (!prontos)
            l.pagamentos = lePagamentos(db, *l.empenhos);
        m_lidos = std::move(l);
    }, opcoes);
    if (prontos) {
        m_leituraAoLado = std::make_unique<LeituraParalela>(modelo, [this, prontos](QSqlDatabase &db) {
            LidosAoLado l;
            l.fichas = leFichas(db);
            // Where the commitments' read fails, this one is dropped (lidos()).
            const std::optional<std::shared_ptr<const Empenhos>> empenhos = prontos->espera();
            if (!empenhos)
                throw OperationCancelled();
            l.pagamentos = lePagamentos(db, **empenhos);
            m_lidosAoLado = std::move(l);
        }, opcoes);
    }
}

void MovimentoDespesa::descarta()
{
    for (LeituraParalela *leitura : {m_leituraAoLado.get(), m_leitura.get()}) {
        if (leitura)
            leitura->cancela();
    }
    m_leituraAoLado.reset();
    m_leitura.reset();
    m_liberacao.reset();
    m_lidos.reset();
    m_lidosAoLado.reset();
    m_completo = false;
    m_erro = nullptr;
    m_outrosAnos.clear();
}

const MovimentoDespesa::Lidos &MovimentoDespesa::lidos()
{
    antecipa();
    if (!m_completo && !m_erro) {
        try {
            m_leitura->espera();
        } catch (...) {
            m_erro = std::current_exception();
        }
        // Where the commitments' read failed, its error is told, and the payments',
        // which would count nowhere, are dropped.
        if (m_leituraAoLado && m_erro) {
            m_leituraAoLado->cancela();
        } else if (m_leituraAoLado) {
            try {
                m_leituraAoLado->espera();
            } catch (...) {
                m_erro = std::current_exception();
            }
        }
        if (!m_erro && m_leituraAoLado) {
            m_lidos->fichas = std::move(m_lidosAoLado->fichas);
            m_lidos->pagamentos = std::move(m_lidosAoLado->pagamentos);
            m_lidosAoLado.reset();
        }
        m_completo = !m_erro;
    }
    if (m_erro)
        std::rethrow_exception(m_erro);
    return *m_lidos;
}

const MovimentoDespesa::Fichas &MovimentoDespesa::fichas()
{
    return lidos().fichas;
}

const MovimentoDespesa::Empenhados &MovimentoDespesa::empenhados()
{
    return lidos().empenhos->datados;
}

const MovimentoDespesa::Grupos &MovimentoDespesa::liquidacoes(const QString &ano)
{
    const Lidos &l = lidos();
    if (ano == l.anoLiquidacoes)
        return l.liquidacoes;
    // The configuration names another year than when the read began: read again.
    auto it = m_outrosAnos.find(ano);
    if (it == m_outrosAnos.end()) {
        Grupos grupos;
        const QSqlDatabase modelo = conexao();
        LeituraParalela leitura(
            modelo, [&](QSqlDatabase &db) { grupos = leLiquidacoes(db, *l.empenhos, ano); },
            opcoesConexaoDeLeitura(modelo.databaseName()));
        leitura.espera();
        it = m_outrosAnos.insert(ano, std::move(grupos));
    }
    return *it;
}

const MovimentoDespesa::Grupos &MovimentoDespesa::pagamentos()
{
    return lidos().pagamentos;
}
