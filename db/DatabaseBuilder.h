#pragma once

// Builds the suite's exercise databases and folders for tests, the demo and the
// benchmarks: a program folder with ZEDO.INI, the databases of the reported and the
// following exercise (schema plus the demo municipality, optionally with bulk data)
// and the SIOPE code list files. What the demo data holds is described in db/README.md.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The shape of a suite's exercise database: which schema, which character set and
// which column types (db/README.md describes each).
struct DatabaseForm
{
    // The minimal form: only the tables, columns, procedures and view that the
    // program's statements name, granted to the program's login alone.
    bool minimal = false;
    // An older installation's database: DEFAULT CHARACTER SET NONE, its texts stored
    // as the Windows-1252 bytes the suite's programs write (the rows go in through
    // isql with no character set).
    bool charsetNone = false;
    // CONTA_SIOPE declared CHAR(20) in RECDIS, RECORC_DEDUCOES and DESDIS, and the
    // other codes (accounts, categories, classification, links) CHAR of their width.
    bool charCodes = false;
    // Further shapes of other suites' databases, by name (databaseShapes()); each
    // changes column types or objects. Minimal form only.
    QStringList shapes;
};

// The names BuildOptions::shapes takes.
QStringList databaseShapes();

struct BuildOptions : DatabaseForm
{
    QString folder;            // plays the program folder (ZEDO.INI lies there)
    int year = 2015;           // the reported exercise N; the following one is N+1
    bool large = false;        // add the bulk data of a large municipality
    // The large municipality as a suite's database holds it (implies large): movement
    // stored in date order across fichas, and DESPESA_NIVEL summing ficha by ficha.
    bool realistic = false;
    // With large or realistic: the bulk's size in percent of the large municipality
    // (2,000 revenue fichas, 5,000 education fichas, 200,000 commitments at 100).
    int size = 100;
    bool withFollowing = true; // build ZEDO<N+1>.FDB
    bool withCurrent = true;   // build ZEDO<N>.FDB (and rewrite ZEDO.INI)
    // The bulk data goes only into the full schema in WIN1252 with VARCHAR codes.
};

struct BuiltExercise
{
    QString iniPath;        // <folder>/ZEDO.INI
    QString currentDb;      // <folder>/ZEDO_8/ARQ<N>/ZEDO<N>.FDB
    QString followingDb;    // <folder>/ZEDO_8/ARQ<N+1>/ZEDO<N+1>.FDB
    QString dataFolder;     // <folder>/ZEDO_8/ARQ<N>/ (location code "D")
    QString codeListFolder; // <folder>/ZEDO_8/VUDIVE/ (location code "TD")
};

// Writes the layout into options.folder, replacing databases that exist. ZEDO.INI is
// written when the current exercise is built or when it is missing. The code lists
// are always copied. Throws SiopeError on any failure.
BuiltExercise buildExercise(const BuildOptions &options);

// Creates the database file at path (replacing it) with the schema of the form and
// no rows. Returns path. Throws SiopeError.
QString createEmptyDatabase(const QString &path, const DatabaseForm &form);
QString createEmptyDatabase(const QString &path, bool minimal = false);

// Fills a database made by createEmptyDatabase with the demo municipality of the
// given exercise: following = false for the reported exercise (movement included),
// true for the following one (budget only). Throws SiopeError.
void fillDemoData(const QString &path, int year, bool following, bool charsetNone = false);

// Runs a script of rows on the database file as the suite's programs write them: on a
// NONE database (charsetNone) through isql with no character set, so that its texts
// land as their Windows-1252 bytes; otherwise through runSqlScript. One transaction;
// the tokens as in runSqlScript. Throws SiopeError, also for a character that
// Windows-1252 lacks.
void runScriptAsTheSuite(const QString &path, const QString &script, int year, bool charsetNone);

// Copies the three SIOPE code list files into folder (created when missing).
void writeCodeLists(const QString &folder);

// An open embedded connection to a database file, released on destruction.
// Throws SiopeError when the file cannot be opened.
class DatabaseConnection
{
public:
    explicit DatabaseConnection(const QString &path);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    QSqlDatabase db() const;
    // Runs one statement (autocommitted unless a transaction is open); throws SiopeError.
    void exec(const QString &sql);
    // First column of the first row, or an invalid QVariant without rows; throws SiopeError.
    QVariant scalar(const QString &sql);

private:
    QString m_name;
};

// The statements of an SQL script as isql reads it: ";" ends a statement, SET TERM
// changes the terminator, comments and quoted text are kept intact.
QStringList splitSqlScript(const QString &script);

// Runs every statement of script on db; the tokens {ANO} and {ANO_SEGUINTE} are
// replaced by year and year + 1 first. Throws SiopeError naming the statement.
void runSqlScript(QSqlDatabase db, const QString &script, int year);

// The texts of the builder's scripts and code lists, by file name ("schema.sql",
// "SIOPE_RECEITA.XML", ...). Throws SiopeError for an unknown name.
QByteArray builderResource(const QString &fileName);
