// A full generation run (revenues and expenses, all entities) over the large
// municipality of the database builder: wall time, statements of the expense part
// and peak memory. Usage: bench_geracao [--folder DIR] (DIR is built when it holds
// no ZEDO.INI, and reused otherwise).
#include "DatabaseBuilder.h"
#include "base/LinhaDeComando.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "generation/GeracaoAnual.h"
#include "generation/ValoresDespesa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../common/SilentDialogs.h"
#include "../common/SilentGeracaoUi.h"

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// Prints each block as it completes, with the time since the run began.
class SilentUi : public SilentGeracaoUi
{
public:
    // Stays null while GeracaoAnual is being built with this object as its interface, so any
    // processaMensagens call made before the assignment in main just returns.
    GeracaoAnual *run = nullptr;
    QElapsedTimer clock;
    // Index of the next status row to print, kept across calls so each finished row is printed
    // exactly once.
    int printed = 0;
    SilentUi() { nome = QStringLiteral("MUNICÍPIO GRANDE"); }
    void processaMensagens() override
    {
        if (!run)
            return;
        const auto &rows = run->lstStatus().rows();
        // Stops at the first row still being filled, even if later rows are already done, so rows
        // come out in list order and a row appears only once its occurrence text is final.
        for (; printed < rows.size() && rows.at(printed).state != StatusList::SendoPreenchido; ++printed)
            std::printf("  %8.1f s  %-62s %6s\n", clock.nsecsElapsed() / 1e9, qPrintable(rows.at(printed).caption),
                        qPrintable(rows.at(printed).ocorrencia));
    }
};

// The value is printed as KiB, which matches ru_maxrss on Linux, where the peak resident size is
// given in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Returns -1 when the file cannot be opened; counts newline characters, so a last line without a
// trailing newline is not counted.
int linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each progress line appear at once, even when stdout is a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString folder;
    // Owns the folder when no --folder is given and deletes it when main returns; it is declared
    // outside the try so it lasts through the whole run.
    std::unique_ptr<QTemporaryDir> temporary;
    LinhaDeComando linha(QStringLiteral("A full generation run over the large municipality of the database builder."));
    const QCommandLineOption pasta(QStringLiteral("folder"),
                                   QStringLiteral("Program folder of the municipality: built when it holds no "
                                                  "ZEDO.INI, reused otherwise (default: a temporary folder)."),
                                   QStringLiteral("DIR"));
    linha.parser().addOption(pasta);
    linha.analisa(app.arguments());
    if (linha.parser().isSet(pasta)) {
        folder = QDir(linha.parser().value(pasta)).absolutePath();
        QDir().mkpath(folder);
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }

    try {
        // A reused folder skips the build and its timing line, so only the generation is measured.
        if (!QFileInfo::exists(folder + QStringLiteral("/ZEDO.INI"))) {
            BuildOptions o;
            o.folder = folder;
            o.year = 2015;
            o.large = true;
            QElapsedTimer build;
            build.start();
            buildExercise(o);
            std::printf("%-34s %10.1f s\n", "build large municipality", build.nsecsElapsed() / 1e9);
        }
        definePastaPrograma(folder + QLatin1Char('/'));

        SilentDialogs dialogs;
        // Installed before the run so every message goes to the silent dialogs; it is reset before
        // the local object goes away.
        defineDialogs(&dialogs);
        SilentUi ui;
        ui.path = folder + QStringLiteral("/SIOPE.csv");
        Tdm tdm;
        GeracaoAnual run(tdm, ui);
        ui.run = &run;

        // The counter is cumulative, so the statements of this run are the difference between its
        // value after the run and its value here.
        const quint64 before = instrucoesDespesa();
        QElapsedTimer timer;
        timer.start();
        // Started right before the run, so the times printed by the interface count from the start
        // of generation, not from the build.
        ui.clock.start();
        run.btnGeraArqClick();
        const double seconds = timer.nsecsElapsed() / 1e9;
        defineDialogs(nullptr);

        std::printf("%-34s %10.1f s\n", "full run (revenues and expenses)", seconds);
        std::printf("%-34s %10llu\n", "statements of the expense part",
                    static_cast<unsigned long long>(instrucoesDespesa() - before));
        std::printf("%-34s %10d\n", "output lines", linesOf(ui.path));
        std::printf("%-34s %10ld KiB\n", "peak memory (ru_maxrss)", peakKilobytes());
        // value() returns an empty string when there are no messages, so an empty list prints an
        // empty final message.
        std::printf("%-34s %s\n", "final message", qPrintable(dialogs.messages.value(dialogs.messages.size() - 1)));
    } catch (const SiopeError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
