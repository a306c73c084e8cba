// The expense part at municipal scale. Reports, for the large municipality of the
// database builder:
//   - the floor: what a run must read, each source once per exercise, fully fetched;
//   - a full run (both parts, all entities) with the values answered from memory,
//     its steps, the statements the expense part sends and its peak memory;
//   - the statements of the expense part on the demo and on smaller municipalities,
//     to show that they do not grow with the fichas;
//   - the statements per ficha (the values asked ficha by ficha) on municipalities
//     of 5% and 10% of the large one's bulk, and their growth extrapolated to it.
// Figures only; nothing passes or fails.
//
// Usage: bench_geracao_escala [--folder DIR] [--sem-referencia]
// DIR holds the large municipality: built when it has no ZEDO.INI, reused otherwise.
// Every run is a child process of its own, so that its peak memory is its own.
#include "DatabaseBuilder.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/ValoresDespesa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include "../common/SilentDialogs.h"
#include "../common/SilentGeracaoUi.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const int kAno = 2015;

// The floor: each source grouped as one statement, by ficha and by the link columns
// the conditions test (the commitment's link for liquidations and payments).
struct Leitura
{
    const char *nome;
    const char *statement;  // %1: the exercise's year
};
const Leitura kPiso[] = {
    {"commitments",
     "SELECT P.FICHA, P.VINGRUPO, P.VINCODIGO, SUM(P.VADEM) FROM DESPES P "
     "WHERE EXTRACT(MONTH FROM P.DATAE) <= 12 GROUP BY P.FICHA, P.VINGRUPO, P.VINCODIGO"},
    {"appropriations",
     "SELECT O.FICHA, O.VINGRUPO, O.VINCODIGO, SUM(O.DOTAC) FROM DESORC O "
     "GROUP BY O.FICHA, O.VINGRUPO, O.VINCODIGO"},
    {"appropriation changes",
     "SELECT S.FICHA, SUM(S.VALOR) FROM DESALD S WHERE EXTRACT(MONTH FROM S.DTLAN) <= 12 GROUP BY S.FICHA"},
    {"LIQUIDADA of the year",
     "SELECT B.FICHA, C.VINGRUPO, C.VINCODIGO, SUM(B.VADEM) FROM LIQUIDADA('01.01.%1','31.12.%1') B "
     "INNER JOIN DESPES C ON C.PKEMP = B.PKEMP WHERE EXTRACT(MONTH FROM B.DATAE) <= 12 "
     "GROUP BY B.FICHA, C.VINGRUPO, C.VINCODIGO"},
    {"VIEWVAPAG",
     "SELECT B.FICHA, C.VINGRUPO, C.VINCODIGO, SUM(B.VAPAG) FROM VIEWVAPAG B "
     "INNER JOIN DESPES C ON C.PKEMP = B.PKEMP WHERE EXTRACT(MONTH FROM B.DTPAG) <= 12 "
     "GROUP BY B.FICHA, C.VINGRUPO, C.VINCODIGO"},
};

// What a child process reports of its run.
struct Execucao
{
    double total = 0;        // btnGeraArqClick
    double verificacoes = 0; // until the first status row: settings, exercise, checks, code list
    double receitas = 0;     // the two revenue blocks (their statements and sums)
    double despesas = 0;     // from the expense part's first block to the end
    quint64 instrucoes = 0;  // statements of the expense part
    long picoKb = 0;         // ru_maxrss
};

long picoKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: one run of the program folder with the values chosen.
int executa(const QString &folder, ModoValores modo)
{
    definePastaPrograma(folder + QLatin1Char('/'));
    SilentDialogs dialogs;
    defineDialogs(&dialogs);
    SilentGeracaoUi ui;
    ui.path = folder + QStringLiteral("/SIOPE.csv");
    Execucao e;
    {
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        run.setModoValores(modo);
        QElapsedTimer clock;
        double primeiraLinha = -1;
        double inicioDespesas = -1;
        double inicioBloco = 0;
        QObject::connect(&run.lstStatus(), &StatusList::rowAdded, [&](int row) {
            const double agora = clock.nsecsElapsed() / 1e9;
            if (primeiraLinha < 0)
                primeiraLinha = agora;
            const QString titulo = run.lstStatus().rows().at(row).caption;
            if (inicioDespesas < 0 && titulo.startsWith(QStringLiteral("Desp.")))
                inicioDespesas = agora;
            inicioBloco = agora;
        });
        QObject::connect(&run.lstStatus(), &StatusList::rowChanged, [&](int row) {
            if (run.lstStatus().rows().at(row).caption.startsWith(QStringLiteral("Balancete da Receita")))
                e.receitas += clock.nsecsElapsed() / 1e9 - inicioBloco;
        });
        const quint64 antes = instrucoesDespesa();
        clock.start();
        run.btnGeraArqClick();
        e.total = clock.nsecsElapsed() / 1e9;
        e.instrucoes = instrucoesDespesa() - antes;
        e.verificacoes = primeiraLinha;
        e.despesas = inicioDespesas < 0 ? 0 : e.total - inicioDespesas;
    }
    e.picoKb = picoKb();
    defineDialogs(nullptr);
    std::printf("EXECUCAO %.3f %.3f %.3f %.3f %llu %ld\n", e.total, e.verificacoes, e.receitas, e.despesas,
                static_cast<unsigned long long>(e.instrucoes), e.picoKb);
    return 0;
}

Execucao executaEmProcessoProprio(const QString &folder, ModoValores modo)
{
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--executa"), folder,
                 modo == ModoValores::Memoria ? QStringLiteral("memoria") : QStringLiteral("porficha")});
    if (!filho.waitForFinished(-1) || filho.exitCode() != 0)
        throw SiopeError(QStringLiteral("A execução em %1 falhou").arg(folder));
    const QStringList partes =
        QString::fromUtf8(filho.readAllStandardOutput()).section(QStringLiteral("EXECUCAO "), 1).split(u' ');
    if (partes.size() < 6)
        throw SiopeError(QStringLiteral("Resultado ilegível da execução em %1").arg(folder));
    Execucao e;
    e.total = partes[0].toDouble();
    e.verificacoes = partes[1].toDouble();
    e.receitas = partes[2].toDouble();
    e.despesas = partes[3].toDouble();
    e.instrucoes = partes[4].toULongLong();
    e.picoKb = partes[5].trimmed().toLong();
    return e;
}

// Runs a statement and fetches every value of every row.
double leTudo(QSqlDatabase db, const QString &statement)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(statement))
        throw SiopeError(q.lastError().text());
    const int colunas = q.record().count();
    while (q.next()) {
        for (int c = 0; c < colunas; ++c)
            q.value(c);
    }
    return t.nsecsElapsed() / 1e9;
}

// The expense sources of both exercises, each once; printed when asked.
double piso(const BuiltExercise &built, bool imprime)
{
    double total = 0;
    for (const auto &[caminho, ano] : {std::pair{built.currentDb, kAno}, std::pair{built.followingDb, kAno + 1}}) {
        DatabaseConnection conexao(caminho);
        for (const Leitura &l : kPiso) {
            QString statement = QString::fromUtf8(l.statement);
            if (statement.contains(QStringLiteral("%1")))
                statement = statement.arg(ano);
            const double s = leTudo(conexao.db(), statement);
            total += s;
            if (imprime)
                std::printf("  %d  %-34s %8.3f s\n", ano, l.nome, s);
        }
    }
    return total;
}

BuiltExercise exercicio(const QString &folder)
{
    const QString raiz = folder + QStringLiteral("/ZEDO_8/");
    BuiltExercise b;
    b.iniPath = folder + QStringLiteral("/ZEDO.INI");
    b.dataFolder = raiz + QStringLiteral("ARQ%1/").arg(kAno);
    b.currentDb = b.dataFolder + QStringLiteral("ZEDO%1.FDB").arg(kAno);
    b.followingDb = raiz + QStringLiteral("ARQ%1/ZEDO%1.FDB").arg(kAno + 1);
    b.codeListFolder = raiz + QStringLiteral("VUDIVE/");
    return b;
}

// The builder's bulk scripts with their counts cut to a share of the large municipality.
QString reduzido(const QString &script, int porcento)
{
    QString s = script;
    const std::pair<const char *, int> contagens[] = {
        {"(I < 200000)", 200000}, {"(I < 5000)", 5000}, {"MOD(X, 5000)", 5000}, {"(I < 2000)", 2000}};
    for (const auto &[texto, n] : contagens) {
        const QString de = QString::fromLatin1(texto);
        const QString para = QString(de).replace(QString::number(n), QString::number(n * porcento / 100));
        s.replace(de, para);
    }
    return s;
}

// The demo plus the large municipality's bulk at a share of its size.
BuiltExercise municipioReduzido(const QString &folder, int porcento)
{
    BuildOptions o;
    o.folder = folder;
    o.year = kAno;
    const BuiltExercise built = buildExercise(o);
    const QString fichas = reduzido(QString::fromUtf8(builderResource(QStringLiteral("large_fichas.sql"))), porcento);
    const QString movimento =
        reduzido(QString::fromUtf8(builderResource(QStringLiteral("large_movement.sql"))), porcento);
    if (!fichas.contains(QStringLiteral("(I < %1)").arg(5000 * porcento / 100))
        || !movimento.contains(QStringLiteral("(I < %1)").arg(200000 * porcento / 100)))
        throw SiopeError(QStringLiteral("Os scripts do município grande mudaram: ajuste o benchmark"));
    const QString estatisticas = QString::fromUtf8(builderResource(QStringLiteral("statistics.sql")));
    {
        DatabaseConnection atual(built.currentDb);
        runSqlScript(atual.db(), fichas, kAno);
        runSqlScript(atual.db(), movimento, kAno);
        runSqlScript(atual.db(), estatisticas, kAno);
    }
    {
        DatabaseConnection seguinte(built.followingDb);
        runSqlScript(seguinte.db(), fichas, kAno + 1);
        runSqlScript(seguinte.db(), estatisticas, kAno + 1);
    }
    return built;
}

void linhaExecucao(const char *nome, const Execucao &e)
{
    std::printf("  %-40s %8.1f s  %6llu statements  %7.1f MB peak\n", nome, e.total,
                static_cast<unsigned long long>(e.instrucoes), e.picoKb / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 4 && args.at(1) == QLatin1String("--executa"))
            return executa(args.at(2), args.at(3) == QLatin1String("memoria") ? ModoValores::Memoria
                                                                               : ModoValores::PorFicha);

        QString folder;
        std::unique_ptr<QTemporaryDir> temporaria;
        const int at = int(args.indexOf(QStringLiteral("--folder")));
        if (at >= 0 && at + 1 < args.size()) {
            folder = QDir(args.at(at + 1)).absolutePath();
            QDir().mkpath(folder);
        } else {
            temporaria = std::make_unique<QTemporaryDir>();
            folder = temporaria->path();
        }
        const bool comReferencia = !args.contains(QStringLiteral("--sem-referencia"));

        std::printf("machine: %d cores\n",
                    QThread::idealThreadCount());
        if (!QFileInfo::exists(folder + QStringLiteral("/ZEDO.INI"))) {
            BuildOptions o;
            o.folder = folder;
            o.year = kAno;
            o.large = true;
            QElapsedTimer build;
            build.start();
            buildExercise(o);
            std::printf("large municipality built in %.1f s\n", build.nsecsElapsed() / 1e9);
        }
        const BuiltExercise grande = exercicio(folder);

        std::printf("\nfloor of the large municipality (each source once per exercise, fully fetched):\n");
        const double piso1 = piso(grande, true);
        const Execucao rapida = executaEmProcessoProprio(folder, ModoValores::Memoria);
        const double piso2 = piso(grande, false);
        // The revenue statements are timed as the revenue blocks of the run.
        const double pisoTotal = std::min(piso1, piso2) + rapida.receitas;
        std::printf("  %d/%d revenue statements (the run's revenue blocks) %8.3f s\n", kAno, kAno + 1,
                    rapida.receitas);
        std::printf("  floor (lower of two measurements)          %8.3f s\n", pisoTotal);

        std::printf("\nfull run of the large municipality, values from memory (both parts, all entities):\n");
        std::printf("  until the first block (checks, code list)   %8.3f s\n", rapida.verificacoes);
        std::printf("  revenue part                                %8.3f s\n",
                    rapida.total - rapida.verificacoes - rapida.despesas);
        std::printf("  expense part                                %8.3f s\n", rapida.despesas);
        std::printf("  total                                       %8.3f s  = %.2f x floor\n", rapida.total,
                    rapida.total / pisoTotal);
        std::printf("  without the checks                          %8.3f s  = %.2f x floor\n",
                    rapida.total - rapida.verificacoes, (rapida.total - rapida.verificacoes) / pisoTotal);
        std::printf("  statements of the expense part              %8llu\n",
                    static_cast<unsigned long long>(rapida.instrucoes));
        std::printf("  peak memory (ru_maxrss)                     %8.1f MB\n", rapida.picoKb / 1024.0);

        std::printf("\nstatements of the expense part by municipality size:\n");
        QTemporaryDir demo;
        {
            BuildOptions o;
            o.folder = demo.path();
            o.year = kAno;
            buildExercise(o);
        }
        linhaExecucao("demo, from memory", executaEmProcessoProprio(demo.path(), ModoValores::Memoria));
        linhaExecucao("demo, statements per ficha", executaEmProcessoProprio(demo.path(), ModoValores::PorFicha));
        linhaExecucao("large, from memory", rapida);

        if (comReferencia) {
            std::printf("\nstatements per ficha against from memory, on shares of the large bulk:\n");
            double anterior = 0;
            double expoente = 0;
            for (const int porcento : {5, 10}) {
                QTemporaryDir dir;
                municipioReduzido(dir.path(), porcento);
                const Execucao memoria = executaEmProcessoProprio(dir.path(), ModoValores::Memoria);
                const Execucao porFicha = executaEmProcessoProprio(dir.path(), ModoValores::PorFicha);
                linhaExecucao(qPrintable(QStringLiteral("%1%, from memory").arg(porcento)), memoria);
                linhaExecucao(qPrintable(QStringLiteral("%1%, statements per ficha").arg(porcento)), porFicha);
                if (anterior > 0)
                    expoente = std::log(porFicha.despesas / anterior) / std::log(2.0);
                anterior = porFicha.despesas;
            }
            // Fichas and movement grow together: the expense part grows as size^expoente.
            std::printf("  expense part by ficha grows as size^%.2f; at 100%%: about %.0f min (extrapolated)\n",
                        expoente, anterior * std::pow(10.0, expoente) / 60.0);
        }
    } catch (const SiopeError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
