// Times the packet work of the relation editor and the generation on a list of
// 50,000 rows: load, filter by prefix and by description, order, look up, save.
// Usage: bench_dataset [rows]
#include "base/LinhaDeComando.h"
#include "dataset/ClientDataSet.h"
#include "dataset/XmlPacket.h"
#include "base/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

double timed(const char *what, const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%-40s %10.1f ms\n", what, ms);
    return ms;
}

// Codes spread over "31" to "39", like the SIOPE expense codes.
QString codeOf(int i)
{
    // Worked example: i = 0 gives "31000000" and i = 1 gives "3" + 1007919 = "31007919". The
    // modulo keeps the number between 1000000 and 9999999, so every code is "3" followed by seven
    // digits, and its second digit runs from 1 to 9.
    return QStringLiteral("3") + QString::number(1000000 + (i * 7919) % 9000000);
}

// On Linux, ru_maxrss is the process's peak resident size so far, in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LinhaDeComando linha(QStringLiteral("Times the data packet work on a list of rows (default 50,000)."),
                         QStringLiteral("[rows]"));
    linha.analisa(QCoreApplication::arguments(), 0, 1);
    const QStringList argumentos = linha.parser().positionalArguments();
    // Without an argument the list has 50,000 rows. An argument goes through linha.inteiro with
    // the bounds 1 and 10,000,000.
    const int rows = argumentos.isEmpty() ? 50000 : linha.inteiro(argumentos.at(0), QStringLiteral("rows"), 1, 10000000);
    // Both XML files live in this folder. QTemporaryDir deletes it with its contents when main
    // returns.
    QTemporaryDir folder;
    const QString source = folder.filePath("LISTA.XML");
    const QString copy = folder.filePath("LISTA_COPIA.XML");

    try {
        ClientDataSet built;
        built.setFields({FieldDef::fixedText("TIPO", 30), FieldDef::fixedText("CODIGO", 30),
                         FieldDef::fixedText("DESCRICAO", 255), FieldDef::fixedText("CHAVE", 30),
                         FieldDef::fixedText("TAG", 30), FieldDef::floating("VALOR1")});
        timed("build rows", [&] {
            built.disableControls();
            for (int i = 0; i < rows; ++i) {
                built.append();
                built.setValue(0, QStringLiteral("D"));
                built.setValue(1, codeOf(i));
                built.setValue(2, QStringLiteral("Descrição da conta nº %1 — Educação & Saúde").arg(i));
                // Every tenth row gets CHAVE "N" and the others get "#1". Column 4 (TAG) is never
                // set.
                built.setValue(3, i % 10 == 0 ? QStringLiteral("N") : QStringLiteral("#1"));
                built.setValue(5, i * 1.25);
                built.post();
            }
            built.enableControls();
        });
        timed("save (first)", [&] { XmlPacket::save(built, source); });

        ClientDataSet list;
        timed("load", [&] { XmlPacket::load(list, source); });
        // The index is set before the filters and look-ups, so those run on the list in CODIGO
        // order.
        timed("index by CODIGO", [&] { list.setIndexFieldNames("CODIGO"); });
        int found = 0;
        timed("filter CODIGO begins with \"31\"", [&] {
            list.setFilter(Filter::beginsWith("CODIGO", "31"));
            // The count is taken inside the timed work, but it is printed outside it.
            found = list.rowCount();
        });
        std::printf("%-40s %10d rows\n", "  matched", found);
        // With 50,000 rows this matches 11 descriptions: row 4999 and rows 49990 to 49999.
        timed("filter DESCRICAO contains \"nº 4999\"", [&] {
            list.setFilter(Filter::containsNoCase("DESCRICAO", QStringLiteral("nº 4999")));
            found = list.rowCount();
        });
        std::printf("%-40s %10d rows\n", "  matched", found);
        // The filter is cleared so that the look-ups and the edit loop see every row.
        list.clearFilter();
        timed("1000 look-ups CODIGO + CHAVE \"#\"", [&] {
            for (int i = 0; i < 1000; ++i)
                list.find({"CODIGO", "CHAVE"}, {codeOf(i * 37), "#"}, true);
        });
        timed("edit every row (controls off)", [&] {
            list.disableControls();
            for (list.first(); !list.eof(); list.next()) {
                list.edit();
                list.setValue(5, list.value(5).toDouble() + 1);
                list.post();
            }
            list.enableControls();
        });
        timed("save", [&] { XmlPacket::save(list, copy); });
    } catch (const SiopeError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // This is printed only when every step succeeded, because the error path returns before it.
    std::printf("%-40s %10ld KiB\n", "peak memory", peakKilobytes());
    return 0;
}
