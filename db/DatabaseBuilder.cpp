#include "DatabaseBuilder.h"

#include "base/Errors.h"
#include "base/Windows1252.h"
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
#include <QTemporaryFile>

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

// isql reading a file of Windows-1252 bytes on a connection with no character set:
// the bytes of every text reach the database as they stand. Read from standard input,
// isql's line editor drops the bytes that are not UTF-8.
void runIsqlBytes(const QString &database, const QByteArray &script)
{
    const QString isql = firebirdTool({QStringLiteral("isql-fb"), QStringLiteral("isql")});
    if (isql.isEmpty())
        throw SiopeError(QStringLiteral("isql-fb não encontrado: instale firebird3.0-utils"));
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/siope-dbbuilder-XXXXXX.sql"));
    if (!file.open() || file.write(script) != script.size() || !file.flush())
        throw SiopeError(QStringLiteral("Não foi possível gravar ") + file.fileName());
    runTool(isql,
            {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("NONE"),
             QStringLiteral("-user"), kOwner, QStringLiteral("-i"), file.fileName(), database},
            {});
}

// The script's text as the suite's Windows programs store it; a character the code
// page lacks is refused rather than written as something else.
QByteArray windows1252Bytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = Windows1252::toByte(c.unicode());
        if (b < 0)
            throw SiopeError(QStringLiteral("Caractere sem lugar em Windows-1252: ") + c);
        bytes.append(char(b));
    }
    return bytes;
}

QString withTokens(const QString &script, int year)
{
    QString text = script;
    text.replace(QLatin1String("{ANO_SEGUINTE}"), QString::number(year + 1));
    text.replace(QLatin1String("{ANO}"), QString::number(year));
    return text;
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

// A change of declared column types in the CREATE TABLE statements of a schema.
struct ColumnTypes
{
    QStringList columns;
    const char *from;  // regular expression of the declared type
    const char *to;    // its replacement; \2 stands for the first group of from
};

// Codes of accounts, categories, classification and links, and the chosen link groups:
// CHAR of their width.
const ColumnTypes kCodesChar{{QStringLiteral("CODRE"), QStringLiteral("CODRE_REF"), QStringLiteral("CATEC"),
                              QStringLiteral("FUNCAO"), QStringLiteral("SUBFUNCAO"), QStringLiteral("CFPRO"),
                              QStringLiteral("PROGRAMA"), QStringLiteral("PROJATIV"), QStringLiteral("VINGRUPO"),
                              QStringLiteral("VINCODIGO"), QStringLiteral("SIOPE_VINCULO")},
                             R"(VARCHAR(\(\d+\)))", R"(CHAR\2)"};
const ColumnTypes kSiopeCodeChar{{QStringLiteral("CONTA_SIOPE")}, R"(VARCHAR\(25\))", "CHAR(20)"};

const QStringList kAmounts = {QStringLiteral("VLPREV"), QStringLiteral("VALOR"), QStringLiteral("VAREC"),
                              QStringLiteral("DOTAC"), QStringLiteral("VADEM")};
const QStringList kKeys = {QStringLiteral("FICHA"), QStringLiteral("FICHADEDUZ"), QStringLiteral("EMPRESA")};
const QStringList kViews = {QStringLiteral("CADCLI"), QStringLiteral("TABEMPRESA"), QStringLiteral("TABCATEC")};

// Shapes of other suites' databases that the program must read as it reads ours.
struct Shape
{
    const char *name;
    std::vector<ColumnTypes> types;
};
const Shape kShapes[] = {
    {"amounts-double", {{kAmounts, R"(NUMERIC\(15,2\))", "DOUBLE PRECISION"}}},
    {"amounts-numeric-18-4", {{kAmounts, R"(NUMERIC\(15,2\))", "NUMERIC(18,4)"}}},
    {"dates-timestamp",
     {{{QStringLiteral("DTLAN"), QStringLiteral("DATAE"), QStringLiteral("DATAL"), QStringLiteral("DTPAG")},
       "DATE",
       "TIMESTAMP"}}},
    {"keys-smallint", {{kKeys, "INTEGER", "SMALLINT"}}},
    {"keys-bigint", {{kKeys, "INTEGER", "BIGINT"}}},
    {"keys-varchar", {{kKeys, "INTEGER", "VARCHAR(10)"}}},
    {"year-char", {{{QStringLiteral("MEXER")}, R"(VARCHAR\(4\))", "CHAR(4)"}}},
    {"year-integer", {{{QStringLiteral("MEXER")}, R"(VARCHAR\(4\))", "INTEGER"}}},
    {"year-varchar-10", {{{QStringLiteral("MEXER")}, R"(VARCHAR\(4\))", "VARCHAR(10)"}}},
    {"names-char",
     {{{QStringLiteral("CLNT1"), QStringLiteral("NOME"), QStringLiteral("NOMRE"), QStringLiteral("VINGRUPONOME"),
        QStringLiteral("BLOQNOME"), QStringLiteral("BLOQMSG")},
       R"(VARCHAR(\(\d+\)))",
       R"(CHAR\2)"}}},
    {"codes-char", {kCodesChar}},
    // The two below change the database and its objects rather than column types.
    {"collation-win-ptbr", {}},
    {"views", {}},
};

const Shape &shapeNamed(const QString &name)
{
    for (const Shape &shape : kShapes) {
        if (name == QLatin1String(shape.name))
            return shape;
    }
    throw SiopeError(QStringLiteral("Forma de base desconhecida: ") + name);
}

void checkForm(const DatabaseForm &form)
{
    for (const QString &name : form.shapes)
        shapeNamed(name);
    if (!form.shapes.isEmpty() && !form.minimal)
        throw SiopeError(QStringLiteral("As outras formas de base são construídas só na forma mínima"));
    if (form.charsetNone && form.shapes.contains(QStringLiteral("collation-win-ptbr")))
        throw SiopeError(QStringLiteral("WIN_PTBR é uma ordenação de WIN1252, não de NONE"));
}

std::vector<ColumnTypes> columnTypesOf(const DatabaseForm &form)
{
    std::vector<ColumnTypes> types;
    if (form.charCodes) {
        types.push_back(kSiopeCodeChar);
        types.push_back(kCodesChar);
    }
    for (const QString &name : form.shapes) {
        const Shape &shape = shapeNamed(name);
        types.insert(types.end(), shape.types.begin(), shape.types.end());
    }
    return types;
}

// The schema script with the form's column types, and with the tables that the form
// has as views renamed and a view of the old name over each.
QString schemaOfForm(const QString &script, const DatabaseForm &form)
{
    const std::vector<ColumnTypes> types = columnTypesOf(form);
    const bool views = form.shapes.contains(QStringLiteral("views"));
    static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE\s+(\w+)\s*\(.*?\n\);)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = table.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += script.mid(done, m.capturedStart() - done);
        QString statement = m.captured();
        for (const ColumnTypes &t : types) {
            const QRegularExpression column(QStringLiteral(R"((^\s+(?:%1)\s+)%2(?!\w))")
                                                .arg(t.columns.join(QLatin1Char('|')), QLatin1String(t.from)),
                                            QRegularExpression::MultilineOption);
            statement.replace(column, QStringLiteral("\\1") + QLatin1String(t.to));
        }
        const QString name = m.captured(1);
        if (views && kViews.contains(name)) {
            const QString data = name + QStringLiteral("_DADOS");
            statement.replace(m.capturedStart(1) - m.capturedStart(), name.size(), data);
            statement += QStringLiteral("\nCREATE VIEW %1 AS SELECT * FROM %2;").arg(name, data);
        }
        out += statement;
        done = m.capturedEnd();
    }
    return out + script.mid(done);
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

// Runs script texts inside one transaction; rolled back when any statement fails.
void runTextsInTransaction(const QString &path, int year, const QStringList &texts)
{
    DatabaseConnection c(path);
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw SiopeError(QStringLiteral("Transação não iniciada em ") + path + QLatin1Char(' ') + db.lastError().text());
    try {
        for (const QString &text : texts)
            runSqlScript(db, text, year);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw SiopeError(QStringLiteral("Commit falhou em ") + path + QLatin1Char(' ') + db.lastError().text());
}

// Runs the builder's scripts of those names (the large municipality's at a size)
// inside one transaction.
void runInTransaction(const QString &path, int year, const QStringList &scripts, int size = 100)
{
    QStringList texts;
    for (const QString &name : scripts)
        texts << scriptAtSize(name, size);
    runTextsInTransaction(path, year, texts);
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

void buildDatabase(const QString &path, int year, bool following, const BuildOptions &o)
{
    createEmptyDatabase(path, o);
    fillDemoData(path, year, following, o.charsetNone);
    if (o.realistic)
        runInTransaction(path, year, {QStringLiteral("despesa_nivel_plain.sql")});
    if (o.large || o.realistic) {
        // Separate transactions keep each undo log small.
        runInTransaction(path, year, {QStringLiteral("large_fichas.sql")}, o.size);
        if (!following && o.realistic)
            fillDatedMovement(path, year, o.size);
        else if (!following)
            runInTransaction(path, year, {QStringLiteral("large_movement.sql")}, o.size);
    }
    runInTransaction(path, year, {QStringLiteral("statistics.sql")});
}

// Demo databases are built once per machine and then copied: every test builds its
// own exercise, and starting the embedded engine in isql and gfix costs seconds on a
// busy machine. The file name is a hash of everything the database is made from, so a
// changed script never meets an old copy. SIOPE_DBBUILDER_NO_CACHE=1 builds afresh.
QString cachedDemoDatabase(int year, bool following, const DatabaseForm &form)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayLiteral("siope-dbbuilder 1"));
    hash.addData(QByteArray::number(year));
    hash.addData(following ? QByteArrayLiteral("following") : QByteArrayLiteral("reported"));
    if (form.minimal) {
        // Its grants name the login.
        hash.addData(QByteArrayLiteral("minimal "));
        hash.addData(loginForGrants().toUtf8());
    }
    // The forms of the first builder hash as they always did.
    if (form.charsetNone)
        hash.addData(QByteArrayLiteral("charset NONE through isql"));
    if (form.charCodes)
        hash.addData(QByteArrayLiteral("char codes"));
    for (const QString &shape : form.shapes)
        hash.addData(QByteArrayLiteral("shape ") + shape.toUtf8());
    // And the column types they change, which live here rather than in a script.
    for (const ColumnTypes &t : columnTypesOf(form))
        hash.addData(t.columns.join(QLatin1Char(',')).toUtf8() + ' ' + t.from + ' ' + t.to);
    QStringList scripts = schemaScripts(form.minimal);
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
    BuildOptions demo;
    static_cast<DatabaseForm &>(demo) = form;
    try {
        buildDatabase(partial, year, following, demo);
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

void placeDatabase(const QString &path, int year, bool following, const BuildOptions &o)
{
    if (o.large || o.realistic || qEnvironmentVariableIntValue("SIOPE_DBBUILDER_NO_CACHE") == 1) {
        buildDatabase(path, year, following, o);
        return;
    }
    const QString cached = cachedDemoDatabase(year, following, o);
    makePath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw SiopeError(QStringLiteral("Não foi possível substituir ") + path);
    if (!QFile::copy(cached, path))
        throw SiopeError(QStringLiteral("Não foi possível copiar ") + cached + QStringLiteral(" para ") + path);
}

} // namespace

QStringList databaseShapes()
{
    QStringList names;
    for (const Shape &shape : kShapes)
        names << QLatin1String(shape.name);
    return names;
}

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
    for (const QString &statement : splitSqlScript(withTokens(script, year))) {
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

QString createEmptyDatabase(const QString &path, const DatabaseForm &form)
{
    checkForm(form);
    const QFileInfo info(path);
    makePath(info.absolutePath());
    if (info.exists() && !QFile::remove(path))
        throw SiopeError(QStringLiteral("Não foi possível substituir ") + path);
    const QString charset = form.charsetNone ? QStringLiteral("NONE")
                            : form.shapes.contains(QStringLiteral("collation-win-ptbr"))
                                ? QStringLiteral("WIN1252 COLLATION WIN_PTBR")
                                : QStringLiteral("WIN1252");
    runIsql({}, QStringLiteral("CREATE DATABASE %1 USER %2 DEFAULT CHARACTER SET %3;\n")
                    .arg(sqlQuoted(path), sqlQuoted(kOwner), charset));
    // Throw-away databases need no synchronous writes; with them every commit waits
    // for the disk, which makes building several times slower on a busy machine.
    const QString gfix = firebirdTool({QStringLiteral("gfix"), QStringLiteral("gfix-fb")});
    if (!gfix.isEmpty())
        runTool(gfix, {QStringLiteral("-write"), QStringLiteral("async"), QStringLiteral("-user"), kOwner, path}, {});
    // isql commits every DDL statement as it goes, so each object exists for the next.
    QString schema;
    for (const QString &name : schemaScripts(form.minimal))
        schema += schemaOfForm(scriptText(name), form) + QLatin1Char('\n');
    if (form.minimal)
        schema.replace(QLatin1String("{USUARIO}"), loginForGrants());
    runIsql({QStringLiteral("-user"), kOwner, path}, schema);
    return path;
}

QString createEmptyDatabase(const QString &path, bool minimal)
{
    DatabaseForm form;
    form.minimal = minimal;
    return createEmptyDatabase(path, form);
}

void fillDemoData(const QString &path, int year, bool following, bool charsetNone)
{
    const QStringList scripts = {QStringLiteral("demo_common.sql"),
                                 following ? QStringLiteral("demo_following.sql") : QStringLiteral("demo_reported.sql"),
                                 QStringLiteral("demo_defaults.sql")};
    if (!charsetNone) {
        runInTransaction(path, year, scripts);
        return;
    }
    QString all;
    for (const QString &name : scripts)
        all += scriptText(name) + QLatin1Char('\n');
    runScriptAsTheSuite(path, all, year, true);
}

void runScriptAsTheSuite(const QString &path, const QString &script, int year, bool charsetNone)
{
    if (!charsetNone) {
        runTextsInTransaction(path, year, {script});
        return;
    }
    // isql stops at the first refused statement (-b), leaving its transaction uncommitted.
    runIsqlBytes(path, windows1252Bytes(withTokens(script, year) + QStringLiteral("\nCOMMIT;\n")));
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
    checkForm(options);
    // The bulk scripts leave to the full schema's triggers what the suite fills in, and
    // write through the builder's own connection.
    if ((options.large || options.realistic)
        && (options.minimal || options.charsetNone || options.charCodes || !options.shapes.isEmpty()))
        throw SiopeError(QStringLiteral("A prefeitura grande só é construída no esquema completo, em WIN1252"));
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
        placeDatabase(built.currentDb, n, false, options);
    if (options.withFollowing)
        placeDatabase(built.followingDb, n + 1, true, options);
    return built;
}
