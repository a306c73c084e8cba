#include "DatabaseBuilder.h"

#include "base/Errors.h"
#include "firebird/Firebird.h"
#include "frame/DatabaseSettings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringEncoder>

#include <unistd.h>

namespace {

const QStringList kCodeLists = {
    QStringLiteral("SIOPE_RECEITA.XML"),
    QStringLiteral("SIOPE_DESPESA_2015.XML"),
    QStringLiteral("SIOPE_DESPESA_2014.XML"),
};

// Embedded connections are opened as SYSDBA, the owner that isql gives the new file;
// the schema grants everything to PUBLIC for the suite's own login.
const QString kOwner = QStringLiteral("SYSDBA");

QString folderWithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void makePath(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw SiopeError(QStringLiteral("Não é possível criar o diretório: ") + folder);
}

QString firebirdTool(const QStringList &names)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void runTool(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted())
        throw SiopeError(program + QStringLiteral(" não pôde ser executado"));
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !errors.isEmpty())
        throw SiopeError(QFileInfo(program).fileName() + QStringLiteral(" falhou: ") + errors);
}

// isql reading its statements from standard input, stopping at the first error.
void runIsql(const QStringList &arguments, const QString &input)
{
    const QString isql = firebirdTool({QStringLiteral("isql-fb"), QStringLiteral("isql")});
    if (isql.isEmpty())
        throw SiopeError(QStringLiteral("isql-fb não encontrado: instale firebird3.0-utils"));
    runTool(isql, QStringList{QStringLiteral("-q"), QStringLiteral("-b")} + arguments, input.toUtf8());
}

QString sqlQuoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString scriptText(const QString &fileName)
{
    return QString::fromUtf8(builderResource(fileName));
}

// A script of the large municipality with its counts at a size (percent of the
// large municipality: 2,000 revenue fichas, 5,000 education fichas, 200,000
// commitments); a script without these tokens comes back as it is.
QString scriptAtSize(const QString &fileName, int size)
{
    QString text = scriptText(fileName);
    const std::pair<const char *, int> counts[] = {
        {"{FICHAS_RECEITA}", 2000}, {"{FICHAS_DESPESA}", 5000}, {"{EMPENHOS}", 200000}};
    for (const auto &[token, atFull] : counts)
        text.replace(QLatin1String(token), QString::number(std::max(1, int(qint64(atFull) * size / 100))));
    return text;
}

// The scripts that make an empty database of each form, in their order.
QStringList schemaScripts(bool minimal)
{
    if (!minimal)
        return {QStringLiteral("schema.sql")};
    return {QStringLiteral("schema_minimal.sql"), QStringLiteral("procedures_plain.sql"),
            QStringLiteral("grants_minimal.sql")};
}

// The minimal form grants its objects to the program's login alone. The login is a
// setting: it goes into the GRANT statements only as a plain identifier.
QString loginForGrants()
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    const QString login = usuarioBanco();
    if (!identifier.match(login).hasMatch())
        throw SiopeError(QStringLiteral("Usuário do banco inválido para as permissões da base mínima: ") + login);
    return login;
}

// ZEDO.INI of a local installation whose databases and shared folders all lie in
// <folder>/ZEDO_8/, on a "LINUX" server so that database locations use "/".
void writeZedoIni(const QString &path, const QString &folder, int year)
{
    const QString root = folder + QStringLiteral("ZEDO_8/");
    const QStringList lines = {
        QStringLiteral("[ZEDO]"),
        QStringLiteral("ano=%1").arg(year),
        QStringLiteral("SO_Servidor=LINUX"),
        QStringLiteral("Servidor="),
        QStringLiteral("Caminho_Base_Dados=") + root,
        QStringLiteral("Diretorio_Servidor=") + root,
        QStringLiteral("DLL="),
        QStringLiteral("TERMINAL_SERVICES=N"),
    };
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw SiopeError(QStringLiteral("Não foi possível gravar ") + path);
}

// Runs scripts (the large municipality's at a size) inside one transaction; rolled
// back when any statement fails.
void runInTransaction(const QString &path, int year, const QStringList &scripts, int size = 100)
{
    DatabaseConnection c(path);
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw SiopeError(QStringLiteral("Transação não iniciada em ") + path + QLatin1Char(' ') + db.lastError().text());
    try {
        for (const QString &name : scripts)
            runSqlScript(db, scriptAtSize(name, size), year);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw SiopeError(QStringLiteral("Commit falhou em ") + path + QLatin1Char(' ') + db.lastError().text());
}

// The movement of large_movement.sql written into staging tables and copied from
// there in date order; each statement commits, so that the staging tables can go.
void fillDatedMovement(const QString &path, int year, int size)
{
    QString movimento = scriptAtSize(QStringLiteral("large_movement.sql"), size);
    for (const char *tabela : {"DESPES", "DESLIQ", "DESPAG"}) {
        const QString de = QStringLiteral("INSERT INTO %1 ").arg(QLatin1String(tabela));
        if (!movimento.contains(de))
            throw SiopeError(QStringLiteral("large_movement.sql não grava mais em ") + QLatin1String(tabela));
        movimento.replace(de, QStringLiteral("INSERT INTO ESTAGIO_%1 ").arg(QLatin1String(tabela)));
    }
    const QString script = scriptText(QStringLiteral("large_movement_dated.sql"))
                               .replace(QLatin1String("{MOVIMENTO_EM_ESTAGIO}"), movimento);
    DatabaseConnection c(path);
    runSqlScript(c.db(), script, year);
}

void buildDatabase(const QString &path, int year, bool following, bool large, bool realistic, bool minimal,
                   int size = 100)
{
    createEmptyDatabase(path, minimal);
    fillDemoData(path, year, following);
    if (realistic)
        runInTransaction(path, year, {QStringLiteral("despesa_nivel_plain.sql")});
    if (large || realistic) {
        // Separate transactions keep each undo log small.
        runInTransaction(path, year, {QStringLiteral("large_fichas.sql")}, size);
        if (!following && realistic)
            fillDatedMovement(path, year, size);
        else if (!following)
            runInTransaction(path, year, {QStringLiteral("large_movement.sql")}, size);
    }
    runInTransaction(path, year, {QStringLiteral("statistics.sql")});
}

// Demo databases are built once per machine and then copied: every test builds its
// own exercise, and starting the embedded engine in isql and gfix costs seconds on a
// busy machine. The file name is a hash of everything the database is made from, so a
// changed script never meets an old copy. SIOPE_DBBUILDER_NO_CACHE=1 builds afresh.
QString cachedDemoDatabase(int year, bool following, bool minimal)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayLiteral("siope-dbbuilder 1"));
    hash.addData(QByteArray::number(year));
    hash.addData(following ? QByteArrayLiteral("following") : QByteArrayLiteral("reported"));
    if (minimal) {
        // Its grants name the login.
        hash.addData(QByteArrayLiteral("minimal "));
        hash.addData(loginForGrants().toUtf8());
    }
    QStringList scripts = schemaScripts(minimal);
    scripts << QStringLiteral("demo_common.sql") << QStringLiteral("demo_reported.sql")
            << QStringLiteral("demo_following.sql") << QStringLiteral("demo_defaults.sql")
            << QStringLiteral("statistics.sql");
    for (const QString &name : std::as_const(scripts))
        hash.addData(builderResource(name));
    // One folder per user: the files of another user's cache could not be replaced.
    const QString folder = QDir::tempPath() + QStringLiteral("/siope-dbbuilder-cache-%1/").arg(getuid());
    const QString file = folder + QString::fromLatin1(hash.result().toHex().left(20)) + QStringLiteral(".fdb");
    if (QFileInfo::exists(file))
        return file;

    makePath(folder);
    static QAtomicInt counter;
    const QString partial = file + QStringLiteral(".%1.%2.tmp")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(counter.fetchAndAddRelaxed(1));
    try {
        buildDatabase(partial, year, following, false, false, minimal);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // Another process may have finished first: its copy is as good as ours.
    if (!QFile::rename(partial, file))
        QFile::remove(partial);
    if (!QFileInfo::exists(file))
        throw SiopeError(QStringLiteral("Não foi possível gravar ") + file);
    return file;
}

void placeDatabase(const QString &path, int year, bool following, bool large, bool realistic, bool minimal,
                   int size)
{
    if (large || realistic || qEnvironmentVariableIntValue("SIOPE_DBBUILDER_NO_CACHE") == 1) {
        buildDatabase(path, year, following, large, realistic, minimal, size);
        return;
    }
    const QString cached = cachedDemoDatabase(year, following, minimal);
    makePath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw SiopeError(QStringLiteral("Não foi possível substituir ") + path);
    if (!QFile::copy(cached, path))
        throw SiopeError(QStringLiteral("Não foi possível copiar ") + cached + QStringLiteral(" para ") + path);
}

} // namespace

QByteArray builderResource(const QString &fileName)
{
    for (const char *sub : {"sql/", "codelists/"}) {
        QFile f(QStringLiteral(":/siope_dbbuilder/") + QLatin1String(sub) + fileName);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    throw SiopeError(QStringLiteral("Recurso do construtor de bases ausente: ") + fileName);
}

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    bool meaningful = false; // the statement holds more than blanks and comments
    const qsizetype n = script.size();
    qsizetype i = 0;

    auto finish = [&]() {
        const QString text = current.trimmed();
        if (meaningful) {
            // "SET TERM x" only changes how the rest of the script is split.
            static const QRegularExpression setTerm(QStringLiteral("^(?:--[^\\n]*\\n|\\s)*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = setTerm.match(text);
            if (m.hasMatch())
                terminator = m.captured(1);
            else
                statements << text;
        }
        current.clear();
        meaningful = false;
    };

    while (i < n) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = script.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            current += script.mid(i, end - i);
            meaningful = true;
            i = end;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype eol = script.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = eol < 0 ? n : eol + 1;
            current += script.mid(i, end - i);
            i = end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = script.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            current += script.mid(i, end - i);
            i = end;
        } else if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
        } else {
            current += c;
            if (!c.isSpace())
                meaningful = true;
            ++i;
        }
    }
    finish();
    return statements;
}

void runSqlScript(QSqlDatabase db, const QString &script, int year)
{
    QString text = script;
    text.replace(QLatin1String("{ANO_SEGUINTE}"), QString::number(year + 1));
    text.replace(QLatin1String("{ANO}"), QString::number(year));
    for (const QString &statement : splitSqlScript(text)) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw SiopeError(QStringLiteral("Comando recusado: ") + q.lastError().text() + QStringLiteral("\n") + statement);
    }
}

DatabaseConnection::DatabaseConnection(const QString &path)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("siope_dbbuilder_%1").arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(registerFirebirdDriver(), m_name);
    db.setDatabaseName(path);
    db.setUserName(kOwner);
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SiopeError(QStringLiteral("Base de dados não abre: ") + path + QLatin1Char(' ') + error);
    }
}

DatabaseConnection::~DatabaseConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase DatabaseConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

void DatabaseConnection::exec(const QString &sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw SiopeError(QStringLiteral("Comando recusado: ") + q.lastError().text() + QStringLiteral("\n") + sql);
}

QVariant DatabaseConnection::scalar(const QString &sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw SiopeError(QStringLiteral("Consulta recusada: ") + q.lastError().text() + QStringLiteral("\n") + sql);
    return q.next() ? q.value(0) : QVariant();
}

QString createEmptyDatabase(const QString &path, bool minimal)
{
    const QFileInfo info(path);
    makePath(info.absolutePath());
    if (info.exists() && !QFile::remove(path))
        throw SiopeError(QStringLiteral("Não foi possível substituir ") + path);
    runIsql({}, QStringLiteral("CREATE DATABASE %1 USER %2 DEFAULT CHARACTER SET WIN1252;\n").arg(sqlQuoted(path), sqlQuoted(kOwner)));
    // Throw-away databases need no synchronous writes; with them every commit waits
    // for the disk, which makes building several times slower on a busy machine.
    const QString gfix = firebirdTool({QStringLiteral("gfix"), QStringLiteral("gfix-fb")});
    if (!gfix.isEmpty())
        runTool(gfix, {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"), kOwner, path}, {});
    // isql commits every DDL statement as it goes, so each object exists for the next.
    QString schema;
    for (const QString &name : schemaScripts(minimal))
        schema += scriptText(name) + QLatin1Char('\n');
    if (minimal)
        schema.replace(QLatin1String("{USUARIO}"), loginForGrants());
    runIsql({QStringLiteral("-user"), kOwner, path}, schema);
    return path;
}

void fillDemoData(const QString &path, int year, bool following)
{
    runInTransaction(path, year,
                     {QStringLiteral("demo_common.sql"),
                      following ? QStringLiteral("demo_following.sql") : QStringLiteral("demo_reported.sql"),
                      QStringLiteral("demo_defaults.sql")});
}

void writeCodeLists(const QString &folder)
{
    makePath(folder);
    for (const QString &name : kCodeLists) {
        const QByteArray bytes = builderResource(name);
        QFile f(folderWithSlash(folder) + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw SiopeError(QStringLiteral("Não foi possível gravar ") + f.fileName());
    }
}

BuiltExercise buildExercise(const BuildOptions &options)
{
    if (options.folder.isEmpty())
        throw SiopeError(QStringLiteral("Pasta do programa não informada"));
    // The bulk scripts leave to the full schema's triggers what the suite fills in.
    if (options.minimal && (options.large || options.realistic))
        throw SiopeError(QStringLiteral("A prefeitura grande só é construída no esquema completo"));
    if (options.size < 1 || options.size > 400)
        throw SiopeError(QStringLiteral("Tamanho da prefeitura grande fora de 1 a 400%: %1").arg(options.size));
    const QString folder = folderWithSlash(QDir(options.folder).absolutePath());
    const QString root = folder + QStringLiteral("ZEDO_8/");
    const int n = options.year;

    BuiltExercise built;
    built.iniPath = folder + QStringLiteral("ZEDO.INI");
    built.dataFolder = root + QStringLiteral("ARQ%1/").arg(n);
    built.currentDb = built.dataFolder + QStringLiteral("ZEDO%1.FDB").arg(n);
    built.followingDb = root + QStringLiteral("ARQ%1/ZEDO%1.FDB").arg(n + 1);
    built.codeListFolder = root + QStringLiteral("VUDIVE/");

    makePath(built.dataFolder);
    if (options.withCurrent || !QFileInfo::exists(built.iniPath))
        writeZedoIni(built.iniPath, folder, n);
    writeCodeLists(built.codeListFolder);
    if (options.withCurrent)
        placeDatabase(built.currentDb, n, false, options.large, options.realistic, options.minimal, options.size);
    if (options.withFollowing)
        placeDatabase(built.followingDb, n + 1, true, options.large, options.realistic, options.minimal, options.size);
    return built;
}
