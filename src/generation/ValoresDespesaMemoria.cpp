#include "generation/ValoresDespesaMemoria.h"

#include "dataset/ClientDataSet.h"
#include "dataset/TextoSql.h"
#include "frame/Configuracao.h"
#include "generation/CodigoEmpresa.h"

#include <algorithm>

namespace {
bool igual(const std::optional<QString> &valor, QLatin1StringView texto)
{
    return valor && *valor == texto;
}

// value LIKE '<inicio>%' without an escape character: "%" in inicio matches any
// run of characters, "_" any one character, everything else itself.
bool comecaComo(const std::optional<QString> &valor, const QString &inicio)
{
    if (!valor)
        return false;
    const QString padrao = inicio + QLatin1Char('%');
    const QString &v = *valor;
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype coringa = -1;  // the last "%" met in the pattern
    qsizetype marca = 0;     // where in the value that "%" now ends
    while (i < v.size()) {
        if (j < padrao.size() && padrao[j] == QLatin1Char('%')) {
            coringa = j++;
            marca = i;
        } else if (j < padrao.size() && (padrao[j] == QLatin1Char('_') || padrao[j] == v[i])) {
            ++i;
            ++j;
        } else if (coringa >= 0) {
            j = coringa + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    while (j < padrao.size() && padrao[j] == QLatin1Char('%'))
        ++j;
    return j == padrao.size();
}

// The values of a list of SQL literals, without trailing blanks.
QSet<QString> elementosDaLista(const QString &lista)
{
    QSet<QString> elementos;
    for (const QString &valor : valoresDaListaSql(lista))
        elementos.insert(semBrancosFinais(valor));
    return elementos;
}

template<typename Cache, typename Le>
QString lista(Cache &cache, const QString &statement, Le le)
{
    auto it = cache.constFind(statement);
    if (it == cache.cend())
        it = cache.insert(statement, le(statement));
    return *it;
}

// "NOT A.EXTRA = 'S'": a Null EXTRA fails it.
bool naoExtra(const MovimentoDespesa::Ficha &a)
{
    return a.extra && !igual(a.extra, QLatin1String("S"));
}

// "A.<filtro365> = 'S'"; the sheet queries take only the two function 365 columns as the flag.
bool marcada(const QString &filtro365, const MovimentoDespesa::Ficha &a)
{
    return filtro365.isEmpty()
           || igual(filtro365 == QLatin1String("EDCRECHE") ? a.creche : a.preEscola, QLatin1String("S"));
}

bool soAscii(const std::optional<QString> &texto)
{
    return !texto || std::all_of(texto->cbegin(), texto->cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// One row of a year-N statement.
struct Linha
{
    qint64 ficha = 0;
    const MovimentoDespesa::Ficha *a = nullptr;
    qint64 centavos = 0;
};

// A text key of the ORDER BY: Null first, then by characters without trailing blanks.
int comparaChave(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return QString::compare(*a, *b, Qt::CaseSensitive);
}

// How the database orders two rows of "ORDER BY A.SUBFUNCAO, A.CONTA_SIOPE". Its sort
// compares whole sort records by 32-bit words: first the two keys, then the Null flags
// of the other columns, which put a Null CFPRO (then CONTA_SIOPE, then NOME) after a
// given one, then the sum, a 64-bit integer of cents also where the statement casts it
// to double afterwards, low word first. Rows still equal are ordered by the rest of
// the record, which is not modelled: 0 then, and the statement itself runs.
int comparaLinhas(const Linha &l, const Linha &r)
{
    if (const int c = comparaChave(l.a->subfuncaoIgual, r.a->subfuncaoIgual))
        return c;
    if (const int c = comparaChave(l.a->contaIgual, r.a->contaIgual))
        return c;
    using Ficha = MovimentoDespesa::Ficha;
    for (auto nulo : {&Ficha::cfpro, &Ficha::conta, &Ficha::nome}) {
        const bool nl = !(l.a->*nulo);
        const bool nr = !(r.a->*nulo);
        if (nl != nr)
            return nl ? 1 : -1;
    }
    const auto palavras = [](qint64 centavos) {
        const auto bits = quint64(centavos);
        return std::pair{quint32(bits), quint32(bits >> 32)};
    };
    const auto pl = palavras(l.centavos);
    const auto pr = palavras(r.centavos);
    return pl < pr ? -1 : pr < pl ? 1 : 0;
}
}

ValoresDespesaMemoria::ValoresDespesaMemoria(Tdm &dm, MovimentoDespesa &movimento)
    : m_consulta(dm), m_movimento(movimento)
{
}

ValoresDespesaMemoria::~ValoresDespesaMemoria() = default;

QString ValoresDespesaMemoria::LISTA_VINCULOS_ATU(const QString &statement)
{
    return lista(m_listasAtu, statement, [this](const QString &s) { return m_consulta.LISTA_VINCULOS_ATU(s); });
}

QString ValoresDespesaMemoria::LISTA_VINCULOS_SEG(const QString &statement)
{
    return lista(m_listasSeg, statement, [this](const QString &s) { return m_consulta.LISTA_VINCULOS_SEG(s); });
}

const QSet<QString> &ValoresDespesaMemoria::elementos(const QString &lista)
{
    auto it = m_elementos.constFind(lista);
    if (it == m_elementos.cend())
        it = m_elementos.insert(lista, elementosDaLista(lista));
    return *it;
}

bool ValoresDespesaMemoria::passaVinculo(const QString &dentro, const QString &fora,
                                         const std::optional<QString> &vinculo)
{
    // A Null link fails the IN and the NOT IN test alike.
    if (!dentro.isEmpty() && !(vinculo && elementos(dentro).contains(*vinculo)))
        return false;
    if (!fora.isEmpty() && !(vinculo && !elementos(fora).contains(*vinculo)))
        return false;
    return true;
}

bool ValoresDespesaMemoria::passa(const CondicaoValor &condicao, const Ficha &a, const std::optional<QString> &vinculo,
                                  const std::optional<qint64> &empresa)
{
    if ((empresa && a.empresa != empresa) || !marcada(condicao.filtro365, a))
        return false;
    if (condicao.educacao) {
        const bool tipo = igual(a.tipo, QLatin1String("EF")) || igual(a.tipo, QLatin1String("EI"))
                          || igual(a.tipo, QLatin1String("ED"));
        if (!tipo || !naoExtra(a) || !igual(a.funcaoIgual, QLatin1String("12")))
            return false;
    }
    return passaVinculo(condicao.dentro, condicao.fora, vinculo);
}

bool ValoresDespesaMemoria::linhasDoExercicio(const ConsultaExercicio &consulta, ClientDataSet &linhas)
{
    const std::optional<qint64> empresa = codigoEmpresa(consulta.EMPRESA);
    const QSet<QString> &tipos = elementos(consulta.tipos);
    const QString funcao = semBrancosFinais(consulta.funcao);
    const std::optional<QString> subfuncao =
        consulta.subfuncao ? std::optional(semBrancosFinais(*consulta.subfuncao)) : std::nullopt;
    const QHash<qint64, Ficha> &fichas = m_movimento.fichas().fichas;
    const MovimentoDespesa::Empenhados &empenhados = m_movimento.empenhados();

    std::vector<Linha> encontradas;
    for (auto e = empenhados.cbegin(); e != empenhados.cend(); ++e) {
        const auto a = fichas.constFind(e.key());
        if (a == fichas.cend() || !a->temCategoria || !naoExtra(*a) || !a->tipo || !tipos.contains(*a->tipo)
            || a->funcaoIgual != funcao || (subfuncao && a->subfuncaoIgual != subfuncao)
            || (empresa && a->empresa != empresa) || !marcada(consulta.filtro365, *a))
            continue;
        bool algum = false;
        qint64 centavos = 0;
        for (const MovimentoDespesa::Empenhado &p : *e) {
            if (passaVinculo(consulta.dentro, consulta.fora, p.vinculo)) {
                algum = true;
                centavos += p.centavos;
            }
        }
        if (!algum)
            continue;
        // Keys of other characters would need the collation's own order.
        if (!soAscii(a->subfuncao) || !soAscii(a->conta))
            return false;
        encontradas.push_back({e.key(), &*a, centavos});
    }
    std::sort(encontradas.begin(), encontradas.end(),
              [](const Linha &l, const Linha &r) { return comparaLinhas(l, r) < 0; });
    for (std::size_t i = 1; i < encontradas.size(); ++i) {
        if (comparaLinhas(encontradas[i - 1], encontradas[i]) == 0)
            return false;
    }

    std::vector<std::vector<QVariant>> registros;
    registros.reserve(encontradas.size());
    const auto valor = [](const std::optional<QString> &t) { return t ? QVariant(*t) : QVariant(); };
    for (const Linha &l : encontradas) {
        // The driver reads a NUMERIC sum as its integer times 0.01; CAST to double divides by 100.
        const double soma = consulta.somaEmDouble ? double(l.centavos) / 100.0 : double(l.centavos) * 0.01;
        registros.push_back({QVariant(l.ficha), valor(l.a->funcao), valor(l.a->subfuncao), valor(l.a->cfpro),
                             valor(l.a->conta), valor(l.a->nome), QVariant(soma)});
    }
    linhas.replaceContents(
        {FieldDef::integer(QStringLiteral("FICHA")), FieldDef::text(QStringLiteral("FUNCAO"), 0),
         FieldDef::text(QStringLiteral("SUBFUNCAO"), 0), FieldDef::text(QStringLiteral("CFPRO"), 0),
         FieldDef::text(QStringLiteral("CODIGO"), 0), FieldDef::text(QStringLiteral("NOME"), 0),
         FieldDef::floating(QStringLiteral("DESPESA_EMPENHADA"))},
        std::move(registros));
    return true;
}

double ValoresDespesaMemoria::soma(const MovimentoDespesa::Grupos &grupos, qint64 ficha, const QString &CODIGO,
                                   const QString &CFPRO, const CondicaoValor &condicao,
                                   const std::optional<qint64> &empresa)
{
    const QHash<qint64, Ficha> &fichas = m_movimento.fichas().fichas;
    qint64 centavos = 0;
    const auto daFicha = grupos.constFind(ficha);
    if (daFicha != grupos.cend()) {
        for (const MovimentoDespesa::Grupo &g : *daFicha) {
            // A is the commitment's ficha, C the commitment.
            const auto a = fichas.constFind(g.fichaEmpenho);
            if (a == fichas.cend() || !comecaComo(a->conta, CODIGO) || !comecaComo(a->cfpro, CFPRO)
                || !passa(condicao, *a, condicao.vinculoDoEmpenho ? g.vinculo : a->vinculo, empresa))
                continue;
            centavos += *m_semRD ? g.centavosSemRD : g.centavos;
        }
    }
    // What CAST(<sum> AS DOUBLE PRECISION) gives for a sum with two decimals.
    return double(centavos) / 100.0;
}

ValoresFicha ValoresDespesaMemoria::valores(const QString &EMPRESA, const QString &FICHA, const QString &CODIGO,
                                            const QString &CFPRO, const CondicoesValores &condicoes)
{
    const std::optional<qint64> empresa = codigoEmpresa(EMPRESA);
    if (FICHA.isEmpty())
        return {};
    bool numero = false;
    const qint64 ficha = FICHA.trimmed().toLongLong(&numero);
    if (!numero)
        return m_consulta.valores(EMPRESA, FICHA, CODIGO, CFPRO, condicoes);  // refuses it with its message

    ValoresFicha v;
    // The appropriation statements join the ficha itself as A.
    const MovimentoDespesa::Fichas &lidas = m_movimento.fichas();
    const auto a = lidas.fichas.constFind(ficha);
    if (a != lidas.fichas.cend() && comecaComo(a->conta, CODIGO) && comecaComo(a->cfpro, CFPRO)
        && passa(condicoes.dotacao, *a, a->vinculo, empresa))
        v.dotacao = lidas.dotacoes.value(ficha, 0.0) - lidas.atualizacoes.value(ficha, 0.0);

    if (!m_semRD) {
        // In the order the liquidated value reads them; the execution mode may write
        // the default row of PARAMORC.
        m_ano = MovimentoDespesa::anoDasLiquidacoes();
        const bool exclusaoRD = m_consulta.exclusaoRD();
        m_semRD = m_consulta.porModalidade() && exclusaoRD;
    }
    v.liquidado = soma(m_movimento.liquidacoes(m_ano), ficha, CODIGO, CFPRO, condicoes.liquidadoPago, empresa);
    v.pago = soma(m_movimento.pagamentos(), ficha, CODIGO, CFPRO, condicoes.liquidadoPago, empresa);
    return v;
}
