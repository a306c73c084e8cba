// siope-dbbuilder --out DIR [--year N] [--large | --realistic] [--size PERCENT] [--no-following] [--minimal]
//                 [--charset-none] [--char-codes] [--shape NAME]...
// Writes a program folder with ZEDO.INI, the exercise databases and the SIOPE code lists.
#include "DatabaseBuilder.h"

#include "base/Errors.h"
#include "base/LinhaDeComando.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("siope-dbbuilder"));

    LinhaDeComando linha(QStringLiteral("Builds the exercise databases of the demo municipality."));
    QCommandLineParser &parser = linha.parser();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Program folder to write (ZEDO.INI, ZEDO_8/)."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption year(QStringLiteral("year"), QStringLiteral("Reported exercise (default 2015)."),
                                  QStringLiteral("N"), QStringLiteral("2015"));
    const QCommandLineOption large(QStringLiteral("large"), QStringLiteral("Add the bulk data of a large municipality."));
    const QCommandLineOption realistic(
        QStringLiteral("realistic"),
        QStringLiteral("The large municipality as a suite's database holds it: movement in date order, "
                       "DESPESA_NIVEL summed ficha by ficha."));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("The large municipality at PERCENT of its size, 25 to 400 (default 100): fichas and "
                       "movement alike. Implies --large unless --realistic is given."),
        QStringLiteral("PERCENT"));
    const QCommandLineOption noFollowing(QStringLiteral("no-following"), QStringLiteral("Leave out the following exercise."));
    const QCommandLineOption minimal(QStringLiteral("minimal"),
                                     QStringLiteral("Only the tables, columns, procedures and view the program names."));
    const QCommandLineOption charsetNone(
        QStringLiteral("charset-none"),
        QStringLiteral("An older installation's databases: character set NONE holding Windows-1252 bytes."));
    const QCommandLineOption charCodes(QStringLiteral("char-codes"),
                                       QStringLiteral("CONTA_SIOPE as CHAR(20) and the other codes CHAR."));
    const QCommandLineOption shape(QStringLiteral("shape"),
                                   QStringLiteral("With --minimal, another suite's column types or objects (repeatable): ")
                                       + databaseShapes().join(QStringLiteral(", ")) + QLatin1Char('.'),
                                   QStringLiteral("NAME"));
    parser.addOptions({out, year, large, realistic, size, noFollowing, minimal, charsetNone, charCodes, shape});
    linha.analisa(QCoreApplication::arguments());

    QTextStream err(stderr);
    QTextStream cout(stdout);
    BuildOptions options;
    options.folder = parser.value(out);
    options.year = linha.inteiro(parser.value(year), QStringLiteral("--year"), 1900, 9998);
    options.realistic = parser.isSet(realistic);
    options.large = parser.isSet(large) || (parser.isSet(size) && !options.realistic);
    if (parser.isSet(size))
        options.size = linha.inteiro(parser.value(size), QStringLiteral("--size"), 25, 400);
    options.withFollowing = !parser.isSet(noFollowing);
    options.minimal = parser.isSet(minimal);
    options.charsetNone = parser.isSet(charsetNone);
    options.charCodes = parser.isSet(charCodes);
    options.shapes = parser.values(shape);
    if (options.folder.isEmpty())
        linha.recusa(QStringLiteral("--out DIR is required"));
    if (options.minimal && (options.large || options.realistic))
        linha.recusa(QStringLiteral("--minimal is built without the large municipality"));

    QElapsedTimer timer;
    timer.start();
    try {
        const BuiltExercise built = buildExercise(options);
        cout << "ZEDO.INI:            " << built.iniPath << '\n'
             << "reported exercise:   " << built.currentDb << '\n';
        if (options.withFollowing)
            cout << "following exercise:  " << built.followingDb << '\n';
        cout << "data folder (D):     " << built.dataFolder << '\n'
             << "code lists (TD):     " << built.codeListFolder << '\n'
             << "built in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n";
    } catch (const SiopeError &e) {
        err << "siope-dbbuilder: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
