// Times the relation editor on a revenue sub-page of 50,000 fichas: opening the
// window (load, colours), scrolling through the grid and one automatic relation.
// Usage: bench_relacionar [fichas] [picture.png]
#include "DatabaseBuilder.h"
#include "base/LinhaDeComando.h"
#include "frame/Configuracao.h"
#include "base/Dialogs.h"
#include "base/Errors.h"
#include "frame/Udm.h"
#include "relations/RelacaoAutomatica.h"
#include "relations/URelacionar.h"

#include "ui_URelacionar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include "../common/SilentDialogs.h"

#include <functional>

namespace {

// Runs the work once, prints the label with the elapsed milliseconds and also returns the
// milliseconds to the caller.
double cronometra(const char *oQue, const std::function<void()> &trabalho)
{
    QElapsedTimer relogio;
    relogio.start();
    trabalho();
    const double ms = relogio.nsecsElapsed() / 1e6;
    std::printf("%-52s %10.1f ms\n", oQue, ms);
    return ms;
}

// Revenue fichas without a code, spread over 2,000 accounts below level-7 accounts of
// the demo; one posting per account gives each its own proposal, and one account in
// ten lies below a code the list does not hold as valid, so it stays empty.
const char *const kFichas = R"SQL(EXECUTE BLOCK AS
    DECLARE I INTEGER;
    DECLARE J INTEGER;
    DECLARE CONTA VARCHAR(25);
BEGIN
    I = 0;
    WHILE (I < {FICHAS}) DO
    BEGIN
        J = MOD(I, 2000);
        CONTA = CASE MOD(J, 10) WHEN 0 THEN '1112.02.00.00' WHEN 1 THEN '1113.05.01.00' WHEN 2 THEN '1721.35.01.00'
                                WHEN 3 THEN '1724.01.00.00' WHEN 4 THEN '1722.01.01.00' WHEN 5 THEN '1721.35.02.00'
                                WHEN 6 THEN '1325.01.05.07' WHEN 7 THEN '1721.35.04.00' WHEN 8 THEN '1922.10.00.00'
                                ELSE '1325.01.05.15' END || '.' || LPAD(J, 4, '0');
        IF (I = J) THEN
            INSERT INTO RECTAB (CODRE, NOMRE, VALIDO) VALUES (:CONTA, 'CONTA DE TESTE ' || :J, 'S');
        INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, EXTRA, VINGRUPO, VINCODIGO, CONTA_SIOPE, VLPREV)
        VALUES (100000 + :I, :CONTA, 1, 'N', '001', '0001', NULL, 1000.00);
        IF (I = J) THEN
            INSERT INTO RECEIT (FICHA, FICHADEDUZ, VAREC, DTLAN) VALUES (100000 + :I, NULL, 10.00, '2015-05-05');
        I = I + 1;
    END
END)SQL";

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LinhaDeComando linha(QStringLiteral("Times the relation editor on a revenue sub-page of fichas (default "
                                        "50,000); the picture, when named, shows the editor."),
                         QStringLiteral("[fichas] [picture.png]"));
    linha.analisa(QCoreApplication::arguments(), 0, 2);
    const QStringList argumentos = linha.parser().positionalArguments();
    // With no arguments the count is 50,000; a given count is read with the bounds 1 and
    // 10,000,000.
    const int fichas = argumentos.isEmpty() ? 50000 : linha.inteiro(argumentos.at(0), QStringLiteral("fichas"), 1, 10000000);
    // value(1) yields an empty string when no second argument is given, which later means no
    // picture is saved.
    const QString imagem = argumentos.value(1);

    SilentDialogs dialogos;
    defineDialogs(&dialogos);
    QTemporaryDir pasta;
    try {
        BuildOptions opcoes;
        opcoes.folder = pasta.path();
        opcoes.year = 2015;
        BuiltExercise built;
        // built is filled inside the lambda through its reference capture, so the build is timed
        // while its result stays available.
        cronometra("build the demo databases", [&] { built = buildExercise(opcoes); });
        cronometra("add the fichas", [&] {
            DatabaseConnection banco(built.currentDb);
            banco.exec(QString::fromUtf8(kFichas).replace(QStringLiteral("{FICHAS}"), QString::number(fichas)));
        });
        definePastaPrograma(pasta.path() + QLatin1Char('/'));

        Tdm tdm;
        if (!tdm.DataModuleCreate())
            return 1;
        TFRelacionar janela(tdm);
        janela.preparaAbertura(TipoRelacao::Receita);
        QTableView *grade = janela.form()->DBGridR_BIM;

        std::printf("fichas on the sub-page: %d\n", fichas + 20);
        cronometra("open the editor (load, first paint)", [&] {
            janela.show();
            // grab renders the widget right away, so the first paint falls inside the timing even
            // on the offscreen platform.
            janela.grab();
        });
        std::printf("rows loaded: %d\n", janela.relacionamento().cdsRECEITA.rowCount());
        cronometra("repaint the visible rows (colours)", [&] { grade->viewport()->grab(); });
        cronometra("scroll to the last row and paint", [&] {
            grade->scrollToBottom();
            grade->viewport()->grab();
        });
        double paginas = 0;
        const int passos = 50;
        for (int passo = 0; passo < passos; ++passo) {
            QElapsedTimer relogio;
            relogio.start();
            // Step p sets the bar to maximum * p / 50, so the 50 positions are evenly spaced from
            // the top to just below the bottom; only the move and the paint are timed.
            grade->verticalScrollBar()->setValue(grade->verticalScrollBar()->maximum() * passo / passos);
            grade->viewport()->grab();
            paginas += relogio.nsecsElapsed() / 1e6;
        }
        std::printf("%-52s %10.1f ms\n", "scroll one page and paint (mean of 50)", paginas / passos);
        cronometra("move the current row down 1,000 times", [&] {
            // Starts from the top so the 1,000 moves of the current row run over the same rows
            // each time.
            grade->scrollToTop();
            for (int passo = 0; passo < 1000; ++passo)
                janela.relacionamento().cdsRECEITA.next();
            grade->viewport()->grab();
        });

        cronometra("automatic relation (statement and fill)", [&] {
            // The temporary object runs once and is discarded; what it fills stays in cdsRECEITA,
            // whose change count is printed next.
            RelacaoAutomatica(janela.relacionamento()).BitRelacionarClick();
        });
        std::printf("fichas filled: %d\n", janela.relacionamento().cdsRECEITA.changeCount());
        cronometra("repaint after the automatic relation", [&] { grade->viewport()->grab(); });
        // The picture shows the editor after the automatic relation and before the save.
        if (!imagem.isEmpty())
            janela.grab().save(imagem);
        cronometra("save the relation", [&] { janela.relacionamento().btnOKClick(); });
        // Joins every message gathered by the silent dialogs during the run, so the save's outcome
        // shows up here.
        std::printf("messages: %s\n", qPrintable(dialogos.messages.join(QStringLiteral(" | "))));
        janela.hide();
    } catch (const SiopeError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // Clears the global dialogs before dialogos goes out of scope at the end of main.
    defineDialogs(nullptr);
    return 0;
}
