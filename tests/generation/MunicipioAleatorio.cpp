#include "MunicipioAleatorio.h"

#include <QRandomGenerator>

#include <vector>

namespace {
const char *const kVinculos[][2] = {
    {"001", "0001"}, {"001", "0002"}, {"101", "0001"}, {"102", "0001"}, {"102", "0002"}, {"201", "0001"},
    {"201", "0002"}, {"202", "0001"}, {"202", "0002"}, {"203", "0001"}, {"204", "0001"}, {"205", "0001"},
    {"301", "0001"}, {"202", "01"},   {"202", "01 "},  // equal but for a trailing blank
};
const char *const kCategorias[] = {"3.1.90.11.00", "3.1.90.13.00", "3.3.50.43.00", "3.3.90.30.00", "3.3.90.32.00",
                                   "3.3.90.36.00", "3.3.90.39.00", "3.3.90.40.00", "4.4.90.51.00", "4.4.90.52.00"};
// Few codes, so that fichas meet in the work rows: valid ones, one with a trailing
// blank, a heading, one missing from the lists, one of ten digits and one with "_".
// Twins take the first three.
const char *const kCodigos[] = {"33190110000", "33390300000", "33390300000 ", "33390390000", "34490520000",
                                "33390360000", "33350430000", "3339039000", "3339_300000"};
const char *const kCategoriaAusente = "9.9.99.99.99";  // no row of TABCATEC
const char *const kSubfuncoes[] = {"361", "361", "361", "365", "365", "362", "363", "364", "242", "271",
                                   "122", "367", "392", "812"};
const char *const kTipos[] = {"EF", "EF", "EI", "ED", "ED", "FM", "FO", "OU"};
const char *const kTiposEmpenho[] = {"OR", "OR", "GL", "ES", "RD"};
// Revenue accounts that put their links in the lists of the expense sheets.
const char *const kContasReceita[][2] = {
    {"1325.01.05.05", "41325010505"}, {"1325.01.05.15", "41325010515"}, {"1721.35.01.00", "41721350100"},
    {"1721.35.02.00", "41721350200"}, {"1721.35.04.00", "41721350400"}, {"2471.02.00.00", "42471020000"},
    {"2114.01.00.00", "42114010000"}, {"1112.02.00.00", "41112020000"},
};

class Sorteio
{
public:
    explicit Sorteio(quint32 semente) : m_gerador(semente) {}

    int ate(int n) { return int(m_gerador.bounded(n)); }
    bool chance(int porcento) { return ate(100) < porcento; }
    template<typename T, std::size_t N>
    const T &um(const T (&lista)[N]) { return lista[ate(int(N))]; }

    // An amount with cents; some repeat, some are negative, some pass 2^32 cents.
    QString valor()
    {
        qint64 centavos;
        const int tipo = ate(100);
        if (tipo < 15)
            centavos = um(kRepetidos);
        else if (tipo < 25)
            centavos = (qint64(1) << 32) - 5000 + ate(10000);
        else
            centavos = 1 + ate(50000000);
        if (chance(5))
            centavos = -centavos;
        return emReais(centavos);
    }

    static QString emReais(qint64 centavos)
    {
        return QStringLiteral("%1%2.%3")
            .arg(centavos < 0 ? QStringLiteral("-") : QString())
            .arg(qAbs(centavos) / 100)
            .arg(qAbs(centavos) % 100, 2, 10, QLatin1Char('0'));
    }

    // Amounts that fichas of one code share, so that rows meet with equal sums; some
    // on either side of 2^32 cents, where the database's order is not the numbers'.
    static constexpr qint64 kRepetidos[] = {100000, 250000, 99, (qint64(1) << 32) - 1, qint64(1) << 32,
                                            (qint64(1) << 32) + 3};

    // A date of the year, or Null.
    QString data(int ano, int porcentoNula)
    {
        if (chance(porcentoNula))
            return QStringLiteral("NULL");
        return QStringLiteral("'%1-%2-%3'").arg(ano).arg(1 + ate(12), 2, 10, QLatin1Char('0')).arg(1 + ate(28), 2, 10,
                                                                                                    QLatin1Char('0'));
    }

    // VINGRUPO, VINCODIGO: a link, sometimes with a Null part.
    QString vinculo()
    {
        const auto &v = um(kVinculos);
        if (chance(10))
            return chance(50) ? QStringLiteral("'%1', NULL").arg(QLatin1String(v[0]))
                              : QStringLiteral("NULL, '%1'").arg(QLatin1String(v[1]));
        return QStringLiteral("'%1', '%2'").arg(QLatin1String(v[0]), QLatin1String(v[1]));
    }

private:
    QRandomGenerator m_gerador;
};

QString texto(const char *t)
{
    return QStringLiteral("'%1'").arg(QLatin1String(t));
}

// "NULL" as it stands, anything else between quotes.
QString literal(const QString &valor)
{
    return valor == QLatin1String("NULL") ? valor : QStringLiteral("'%1'").arg(valor);
}
}

MunicipioAleatorio municipioAleatorio(quint32 semente, int ano, const Cenario &cenario)
{
    Sorteio s(semente);
    MunicipioAleatorio m;

    m.atual << (cenario.execucao.isEmpty()
                    ? QStringLiteral("DELETE FROM PARAMORC")
                    : QStringLiteral("UPDATE PARAMORC SET EXECUCAO = %1").arg(literal(cenario.execucao)));
    m.atual << (cenario.rd.isEmpty() ? QStringLiteral("DELETE FROM PARAMEDU")
                                     : QStringLiteral("UPDATE PARAMEDU SET RD = %1").arg(literal(cenario.rd)));
    m.seguinte << QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = %1").arg(literal(cenario.grupos));

    // Revenue fichas of both exercises.
    for (int i = 0; i < 6; ++i) {
        const auto &conta = s.um(kContasReceita);
        const QString insert = QStringLiteral("INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, "
                                              "CONTA_SIOPE, VLPREV) VALUES (%1, '%2', %3, 'N', %4, '%5', %6)")
                                   .arg(300 + i)
                                   .arg(QLatin1String(conta[0]))
                                   .arg(1 + s.ate(4))
                                   .arg(s.vinculo(), QLatin1String(conta[1]), s.valor());
        (s.chance(50) ? m.atual : m.seguinte) << insert;
    }

    // Expense fichas, the same in both exercises, with commitments in the reported one.
    std::vector<int> fichas;
    std::vector<int> rd;  // commitments of type RD, for reinforcements
    int pkemp = 500000;
    const int quantas = 25 + s.ate(16);
    for (int i = 0; i < quantas; ++i) {
        const int ficha = s.chance(5) ? -(1 + i) : 600 + 7 * i;
        fichas.push_back(ficha);
        // Twins: own-resource fichas of one sub-function and two codes, each with one
        // commitment of a shared amount, so that sheet 7 meets equal sums.
        const bool gemea = s.chance(40);
        const QString subfuncao = gemea ? QStringLiteral("361") : QLatin1String(s.um(kSubfuncoes));
        const bool infantil = subfuncao == QLatin1String("365");
        const QString funcao = gemea || s.chance(90) ? QStringLiteral("12") : QStringLiteral("10");
        QString extra = QStringLiteral("'N'");
        if (!gemea && s.chance(10))
            extra = s.chance(60) ? QStringLiteral("'S'") : QStringLiteral("NULL");
        const bool orcada = gemea || s.chance(85);
        // The checks stop a run on a budgeted education ficha without a code.
        const bool semCodigo = !gemea && (extra != QLatin1String("'N'") || !orcada) && s.chance(50);
        QString codigo = semCodigo ? QStringLiteral("NULL") : texto(s.um(kCodigos));
        if (gemea)
            codigo = texto(kCodigos[s.ate(3)]);
        QString cfpro = QStringLiteral("'12.%1.0004.2%2'").arg(subfuncao).arg(s.ate(20), 3, 10, QLatin1Char('0'));
        if (s.chance(20))
            cfpro = QStringLiteral("NULL");
        else if (s.chance(10))
            cfpro = QStringLiteral("'12.%1.00_4.2010'").arg(subfuncao);
        QString creche = QStringLiteral("NULL");
        QString preEscola = QStringLiteral("NULL");
        if (infantil) {
            const int classe = s.ate(3);  // always classified: the checks stop a run otherwise
            creche = classe == 0 ? QStringLiteral("'S'") : QStringLiteral("'N'");
            preEscola = classe == 1 ? QStringLiteral("'S'") : QStringLiteral("'N'");
        } else if (s.chance(20)) {
            creche = s.chance(50) ? QStringLiteral("'S'") : QStringLiteral("'N'");
        }
        const QString insereFicha =
            QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, "
                           "ELEMENTO, TIPO, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA) "
                           "VALUES (%1, %2, '%3', '%4', '0004', '2010', %5, '%6', %7, '%8', %9, %10, %11, %12, %13)")
                .arg(ficha)
                .arg(1 + s.ate(4))
                .arg(funcao, subfuncao, cfpro, QLatin1String(s.chance(10) ? kCategoriaAusente : s.um(kCategorias)),
                     s.chance(10) ? QStringLiteral("'3.3.90.30'") : QStringLiteral("NULL"),
                     gemea ? QStringLiteral("EF") : QLatin1String(s.um(kTipos)), extra,
                     gemea ? QStringLiteral("'101', '0001'") : s.vinculo(), codigo)
                .arg(creche, preEscola);
        m.atual << insereFicha;
        m.seguinte << insereFicha;

        for (QStringList *exercicio : {&m.atual, &m.seguinte}) {
            if (!orcada)
                continue;
            for (int k = s.ate(2); k >= 0; --k) {
                // An appropriation takes the ficha's link unless it has one of its own.
                *exercicio << (s.chance(15) ? QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC, VINGRUPO, VINCODIGO) "
                                                             "VALUES (%1, %2, %3)")
                                                  .arg(ficha)
                                                  .arg(s.valor(), s.vinculo())
                                            : QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (%1, %2)")
                                                  .arg(ficha)
                                                  .arg(s.valor()));
            }
        }
        if (s.chance(30)) {
            for (int k = s.ate(2); k >= 0; --k)
                m.atual << QStringLiteral("INSERT INTO DESALD (FICHA, VALOR, DTLAN) VALUES (%1, %2, %3)")
                               .arg(ficha)
                               .arg(s.valor(), s.data(ano, 20));
        }

        const bool somaRepetida = gemea;
        for (int k = somaRepetida ? 1 : s.ate(6); k > 0; --k) {
            const int p = ++pkemp;
            const QString tipo = somaRepetida ? QStringLiteral("OR") : QLatin1String(s.um(kTiposEmpenho));
            QString colunas = QStringLiteral("PKEMP, FICHA, TPEM, VADEM, DATAE");
            const QString valor = somaRepetida ? Sorteio::emReais(s.um(Sorteio::kRepetidos)) : s.valor();
            const QString data = somaRepetida ? QStringLiteral("'%1-03-01'").arg(ano) : s.data(ano, 10);
            QString valores = QStringLiteral("%1, %2, '%3', %4, %5").arg(p).arg(ficha).arg(tipo, valor, data);
            if (!somaRepetida && s.chance(15)) {
                colunas += QStringLiteral(", VINGRUPO, VINCODIGO");
                valores += QStringLiteral(", ") + s.vinculo();
            }
            if (!rd.empty() && s.chance(8)) {
                colunas += QStringLiteral(", PKEMPA");
                valores += QStringLiteral(", %1").arg(rd[s.ate(int(rd.size()))]);
            }
            m.atual << QStringLiteral("INSERT INTO DESPES (%1) VALUES (%2)").arg(colunas, valores);
            if (tipo == QLatin1String("RD"))
                rd.push_back(p);
            if (s.chance(3))
                m.atual << QStringLiteral("UPDATE DESPES SET PKEMPA = NULL WHERE PKEMP = %1").arg(p);
            for (int l = s.ate(3); l > 0; --l)
                m.atual << QStringLiteral("INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (%1, %2, %3)")
                               .arg(p)
                               .arg(s.valor(), s.data(s.chance(10) ? ano + 1 : ano, 10));
            for (int l = s.ate(3); l > 0; --l)
                m.atual << QStringLiteral("INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (%1, %2, %3)")
                               .arg(p)
                               .arg(s.valor(), s.data(ano, 10));
        }
    }
    // Commitments of the demo's fichas too, so that new and old fichas meet in the sheets.
    for (const int ficha : {101, 102, 103, 104, 120, 122, 140, 141, 150, 153, 160}) {
        if (!s.chance(40))
            continue;
        const int p = ++pkemp;
        m.atual << QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE) VALUES (%1, %2, '%3', %4, %5)")
                       .arg(p)
                       .arg(ficha)
                       .arg(QLatin1String(s.um(kTiposEmpenho)), s.valor(), s.data(ano, 5));
        m.atual << QStringLiteral("INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (%1, %2, %3)")
                       .arg(p)
                       .arg(s.valor(), s.data(ano, 5));
        m.atual << QStringLiteral("INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (%1, %2, %3)")
                       .arg(p)
                       .arg(s.valor(), s.data(ano, 5));
    }
    // Rows the random ones may miss, away from the twins' sheet. Sheet 189 meets a
    // sum of 2^32 + 7 cents and one of 100 cents under a code of their own (the
    // database orders the first before the second), a ficha without code and
    // appropriation, and a code with a trailing blank whose smaller sum comes before
    // the same code without it. Sheet 372 meets link 202||01 of a ficha, which the
    // revenue side lists as 202||"01 ".
    const QString insereCanto = QStringLiteral(
        "INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, ELEMENTO, TIPO, "
        "EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, EDCRECHE, EDPREESCOLA) VALUES (%1, 1, '12', '%2', '0004', "
        "'2010', '12.%2.0004.2010', '%3', NULL, '%4', 'N', '%5', '%6', %7, NULL, NULL)");
    const struct
    {
        int ficha;
        const char *subfuncao;
        const char *categoria;
        const char *tipo;
        const char *vinculo[2];
        const char *codigo;
        qint64 centavos;
    } cantos[] = {
        {901, "362", "4.4.90.52.00", "EF", {"101", "0001"}, "'33190130000'", (qint64(1) << 32) + 7},
        {902, "362", "3.3.90.30.00", "EF", {"101", "0001"}, "'33190130000'", 100},
        {903, "361", "3.3.90.39.00", "ED", {"202", "01"}, "'33390390000'", 123456},
        {904, "362", "3.3.90.39.00", "EF", {"101", "0001"}, "NULL", 654321},
        {905, "362", "3.3.90.36.00", "EF", {"101", "0001"}, "'33390300000 '", 50},
        {906, "362", "3.3.90.30.00", "EF", {"101", "0001"}, "'33390300000'", 5000},
    };
    for (const auto &c : cantos) {
        const QString ficha = insereCanto.arg(c.ficha)
                                  .arg(QLatin1String(c.subfuncao), QLatin1String(c.categoria), QLatin1String(c.tipo),
                                       QLatin1String(c.vinculo[0]), QLatin1String(c.vinculo[1]),
                                       QLatin1String(c.codigo));
        m.atual << ficha << QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE) VALUES (%1, %2, "
                                           "'OR', %3, '%4-05-05')")
                                .arg(900000 + c.ficha)
                                .arg(c.ficha)
                                .arg(Sorteio::emReais(c.centavos))
                                .arg(ano);
        if (c.ficha != 904) {
            m.atual << QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (%1, 1000.00)").arg(c.ficha);
            m.seguinte << ficha
                       << QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (%1, 1100.00)").arg(c.ficha);
        }
    }
    // Sheet 189 also meets, beside RD commitments, a commitment without an origin (the
    // RD condition's NOT IN fails it) and one of type RD whose origin is not of type RD
    // (its own type leaves it out), each liquidated and paid.
    const QString fichaRD = insereCanto.arg(907).arg(QStringLiteral("362"), QStringLiteral("3.3.90.39.00"),
                                                     QStringLiteral("EF"), QStringLiteral("101"),
                                                     QStringLiteral("0001"), QStringLiteral("'33390390000'"));
    m.atual << fichaRD << QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (907, 1000.00)");
    m.seguinte << fichaRD << QStringLiteral("INSERT INTO DESORC (FICHA, DOTAC) VALUES (907, 1100.00)");
    const struct
    {
        int pkemp;
        const char *tipo;
        const char *origem;
    } empenhosRD[] = {{907001, "RD", "907001"}, {907002, "OR", "NULL"}, {907003, "RD", "900902"}};
    for (const auto &e : empenhosRD) {
        m.atual << QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, TPEM, VADEM, DATAE) VALUES (%1, 907, '%2', "
                                  "%3, '%4-06-06')")
                       .arg(e.pkemp)
                       .arg(QLatin1String(e.tipo), Sorteio::emReais(100000 + e.pkemp % 10))
                       .arg(ano)
                << QStringLiteral("UPDATE DESPES SET PKEMPA = %1 WHERE PKEMP = %2").arg(QLatin1String(e.origem)).arg(e.pkemp)
                << QStringLiteral("INSERT INTO DESLIQ (PKEMP, VALOR, DATAL) VALUES (%1, %2, '%3-07-07')")
                       .arg(e.pkemp)
                       .arg(Sorteio::emReais(1000 * (e.pkemp % 10)))
                       .arg(ano)
                << QStringLiteral("INSERT INTO DESPAG (PKEMP, VALOR, DTPAG) VALUES (%1, %2, '%3-08-08')")
                       .arg(e.pkemp)
                       .arg(Sorteio::emReais(100 * (e.pkemp % 10)))
                       .arg(ano);
    }

    for (QStringList *exercicio : {&m.atual, &m.seguinte})
        *exercicio << QStringLiteral("INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, "
                                     "CONTA_SIOPE, VLPREV) VALUES (910, '1721.35.02.00', 3, 'N', '202', '01 ', "
                                     "'41721350200', 5000.00)");

    // Without any RD commitment the RD condition keeps every commitment, those
    // without an origin too.
    if (cenario.semRD)
        m.atual << QStringLiteral("UPDATE DESPES SET TPEM = 'OR' WHERE TPEM = 'RD'");
    return m;
}
