// Fetching and converting the large municipality's movement through Qt's QIBASE driver
// and through ours, side by side in one process: every row of the commitments,
// liquidations and payments, every column read as the program reads it
// (QSqlQuery::value, forward only). Rounds alternate which driver goes first; the
// figures are medians. Not a test.
//
// Usage: bench_leitura [--folder DIR] [--rounds N] [--driver qibase|nosso]
// DIR is built (siope-dbbuilder --large) when it holds no ZEDO.INI, and reused otherwise.
// With --driver only that driver reads (one pass after a warm-up), for timing whole
// processes against each other (farm-bench ... --vs ...).

#include "DatabaseBuilder.h"
#include "base/Errors.h"
#include "base/LinhaDeComando.h"
#include "firebird/Firebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Each entry is {label printed in the table, statement sent}. All four read the whole table or the
// procedure's whole result.
const char *const kInstrucoes[][2] = {
    {"commitments", "SELECT * FROM DESPES"},
    {"liquidations", "SELECT * FROM DESLIQ"},
    {"payments", "SELECT * FROM DESPAG"},
    {"liquidations of the year", "SELECT * FROM LIQUIDADA('01.01.2015','31.12.2015')"},
};

struct Medida
{
    double segundos = 0;
    qint64 linhas = 0;
    double soma = 0;  // of what was read, so that nothing is optimised away
};

// The clock starts before the query is built, so the time covers exec, every fetch and every value
// conversion. Forward-only keeps the query from holding rows already read.
Medida le(const QSqlDatabase &db, const char *sql)
{
    QElapsedTimer relogio;
    relogio.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(sql)))
        throw SiopeError(q.lastError().text());
    const int colunas = q.record().count();
    Medida m;
    while (q.next()) {
        ++m.linhas;
        for (int c = 0; c < colunas; ++c) {
            const QVariant v = q.value(c);
            m.soma += v.typeId() == QMetaType::QString ? double(v.toString().size()) : v.toDouble();
        }
    }
    // A fetch that fails ends next() like the end of the rows would, so the error is checked after
    // the loop.
    if (q.lastError().isValid())
        throw SiopeError(q.lastError().text());
    m.segundos = relogio.nsecsElapsed() / 1e9;
    return m;
}

// v is taken by value, so sorting it leaves the caller's list alone. For an even count this picks
// the upper middle: {3,1,4,2} sorts to {1,2,3,4} and gives 3. An empty list gives 0.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QSqlDatabase conecta(const QString &driver, const QString &nome, const QString &path)
{
    // The connection is registered under nome. main does not keep the handle it returns and later
    // reaches the connection by name.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, nome);
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    if (!db.open())
        throw SiopeError(db.lastError().text());
    return db;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each progress line appear as soon as it is printed, even when stdout is
    // a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    LinhaDeComando linha(QStringLiteral("Reads the large municipality's movement through Qt's QIBASE driver and "
                                        "through ours, side by side; the figures are medians of the rounds."));
    const QCommandLineOption pastaOpcao(QStringLiteral("folder"),
                                        QStringLiteral("Program folder of the municipality: built when it holds no "
                                                       "ZEDO.INI, reused otherwise (default: a temporary folder)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption rodadasOpcao(QStringLiteral("rounds"), QStringLiteral("Rounds (default 5)."),
                                          QStringLiteral("N"));
    const QCommandLineOption driverOpcao(QStringLiteral("driver"),
                                         QStringLiteral("Only this driver reads, one pass after a warm-up: qibase or nosso."),
                                         QStringLiteral("NAME"));
    linha.parser().addOptions({pastaOpcao, rodadasOpcao, driverOpcao});
    linha.analisa(app.arguments());
    std::unique_ptr<QTemporaryDir> temporaria;
    QString pasta = linha.parser().value(pastaOpcao);
    if (pasta.isEmpty()) {
        temporaria = std::make_unique<QTemporaryDir>();
        pasta = temporaria->path();
    }
    pasta = QDir(pasta).absolutePath();
    const int rodadas = linha.parser().isSet(rodadasOpcao)
                            ? linha.inteiro(linha.parser().value(rodadasOpcao), QStringLiteral("--rounds"), 1, 1000)
                            : 5;
    const QString so = linha.parser().value(driverOpcao);
    if (!so.isEmpty() && so != QLatin1String("qibase") && so != QLatin1String("nosso"))
        linha.recusa(QStringLiteral("--driver takes qibase or nosso, not %1").arg(so));

    try {
        BuildOptions options;
        options.folder = pasta;
        options.large = true;
        BuiltExercise built;
        // A folder holding ZEDO.INI is taken as built, and its database is expected at the fixed
        // path ZEDO_8/ARQ2015/ZEDO2015.FDB.
        if (!QFileInfo::exists(pasta + QStringLiteral("/ZEDO.INI"))) {
            std::printf("building the large municipality in %s ...\n", qPrintable(pasta));
            built = buildExercise(options);
        } else {
            built.currentDb = pasta + QStringLiteral("/ZEDO_8/ARQ2015/ZEDO2015.FDB");
        }

        const QString nosso = registerFirebirdDriver();
        // Each pair is {Qt driver name, connection name}. The connection names are the values
        // --driver takes, so the filter compares d.second with so.
        std::vector<std::pair<QString, QString>> drivers = {{QStringLiteral("QIBASE"), QStringLiteral("qibase")},
                                                            {nosso, QStringLiteral("nosso")}};
        if (!so.isEmpty()) {
            drivers.erase(std::remove_if(drivers.begin(), drivers.end(), [&](const auto &d) { return d.second != so; }),
                          drivers.end());
            if (drivers.empty())
                throw SiopeError(QStringLiteral("--driver qibase or --driver nosso"));
        }
        for (const auto &[driver, nome] : drivers)
            conecta(driver, nome, built.currentDb);

        // Once through everything first: the pages are then in memory for every round.
        for (const auto &[driver, nome] : drivers) {
            for (const auto &instrucao : kInstrucoes)
                le(QSqlDatabase::database(nome, false), instrucao[1]);
        }
        // In single-driver mode one more pass runs and nothing is printed. The figure is the whole
        // process's time, measured from outside.
        if (!so.isEmpty()) {
            for (const auto &instrucao : kInstrucoes)
                le(QSqlDatabase::database(so, false), instrucao[1]);
            return 0;
        }

        // tempos holds the seconds of each round, keyed by connection name and statement index.
        // totais holds one sum per round for each connection.
        std::map<std::pair<QString, int>, std::vector<double>> tempos;
        std::map<QString, std::vector<double>> totais;
        std::vector<qint64> linhas(std::size(kInstrucoes));
        for (int r = 0; r < rodadas; ++r) {
            std::vector<std::pair<QString, QString>> ordem = drivers;
            // With two drivers, even rounds read QIBASE first and odd rounds read ours first. Each
            // driver leads equally often when the round count is even.
            if (r % 2)
                std::reverse(ordem.begin(), ordem.end());
            for (const auto &[driver, nome] : ordem) {
                double total = 0;
                for (size_t i = 0; i < std::size(kInstrucoes); ++i) {
                    const Medida m = le(QSqlDatabase::database(nome, false), kInstrucoes[i][1]);
                    tempos[{nome, int(i)}].push_back(m.segundos);
                    // The row count is overwritten on every pass. It is taken from the last pass
                    // to run.
                    linhas[i] = m.linhas;
                    total += m.segundos;
                }
                totais[nome].push_back(total);
            }
        }

        std::printf("medians of %d rounds, seconds (rows per second)\n", rodadas);
        std::printf("%-28s %10s %22s %22s %8s\n", "statement", "rows", "QIBASE", "ours", "ours/QIBASE");
        qint64 todas = 0;
        for (size_t i = 0; i < std::size(kInstrucoes); ++i) {
            // These keys are the connection names "qibase" and "nosso", not the driver names.
            const double q = mediana(tempos[{QStringLiteral("qibase"), int(i)}]);
            const double n = mediana(tempos[{QStringLiteral("nosso"), int(i)}]);
            todas += linhas[i];
            // The last column is ours divided by QIBASE, so below 1.00 means ours was faster. Rows
            // per second are the rows divided by the median seconds.
            std::printf("%-28s %10lld %9.3f (%10.0f) %9.3f (%10.0f) %8.2f\n", kInstrucoes[i][0], (long long)linhas[i], q,
                        linhas[i] / q, n, linhas[i] / n, n / q);
        }
        // The "all" row uses the median of the per-round totals, not the sum of the statements'
        // medians.
        const double q = mediana(totais[QStringLiteral("qibase")]);
        const double n = mediana(totais[QStringLiteral("nosso")]);
        std::printf("%-28s %10lld %9.3f (%10.0f) %9.3f (%10.0f) %8.2f\n", "all", (long long)todas, q, todas / q, n,
                    todas / n, n / q);
    } catch (const SiopeError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
