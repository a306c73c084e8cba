// The database builder: layout, schema objects, demo data and code lists that the
// rest of the program and its tests rely on.
#include "DatabaseBuilder.h"
#include "base/Errors.h"
#include "common/BytesGravados.h"
#include "firebird/Firebird.h"
#include "frame/DatabaseSettings.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QString text(DatabaseConnection &c, const QString &sql)
{
    // Trimmed so CHAR padding never decides a comparison.
    return c.scalar(sql).toString().trimmed();
}

// One ROW of a code list, each attribute as read and empty when absent.
struct CodeListRow
{
    QString codigo, chave, descricao;
};

// Reads every ROW element of a code list. The whole file is decoded as Windows-1252 before
// parsing, matching the lists' declaration without an encoding. An unopenable file or any XML
// error gives an empty list, which codeListsHoldHeadingsAndValidCodes rejects.
QList<CodeListRow> readCodeList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("windows-1252");
    // The reader parses a QString, so it decodes no bytes itself.
    QXmlStreamReader xml(QString(decoder.decode(f.readAll())));
    QList<CodeListRow> rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("ROW")) {
            const QXmlStreamAttributes a = xml.attributes();
            rows.append({a.value(QLatin1String("CODIGO")).toString(), a.value(QLatin1String("CHAVE")).toString(),
                         a.value(QLatin1String("DESCRICAO")).toString()});
        }
    }
    return xml.hasError() ? QList<CodeListRow>{} : rows;
}

// Every row of a statement, its columns joined by "|", Null as "<null>".
QStringList rows(DatabaseConnection &c, const QString &sql)
{
    QSqlQuery q(c.db());
    // A refused statement becomes a single "<refused>" entry with the driver's text, so a failed
    // QCOMPARE shows why instead of comparing empty lists.
    if (!q.exec(sql))
        return {QStringLiteral("<refused> ") + q.lastError().text()};
    QStringList out;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString().trimmed());
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}

// The user tables of a database with their columns in order.
QMap<QString, QString> tablesAndColumns(DatabaseConnection &c)
{
    QMap<QString, QString> tables;
    // System relations and views are left out; ordering by relation and field position gives each
    // table's columns in declaration order.
    for (const QString &row : rows(c, QStringLiteral(
                                          "SELECT TRIM(F.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS F "
                                          "INNER JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                          "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
                                          "ORDER BY F.RDB$RELATION_NAME, F.RDB$FIELD_POSITION"))) {
        // Each row is "TABLE|COLUMN": the part before the bar picks the entry, created empty on
        // first use, and the rest is appended after a space, so CADCLI|CLNT1 then CADCLI|MEXER
        // give "CLNT1 MEXER".
        QString &columns = tables[row.section(QLatin1Char('|'), 0, 0)];
        columns += (columns.isEmpty() ? QString() : QStringLiteral(" ")) + row.section(QLatin1Char('|'), 1);
    }
    return tables;
}

// A column's declared type as SQL writes it, text with its character set and a
// collation other than the set's own ("CHAR(20) NONE", "NUMERIC(15,2)"); a column of a
// view is "view " + its type.
QString declaredType(DatabaseConnection &c, const QString &relation, const QString &column)
{
    QSqlQuery q(c.db());
    // The collation is the column's own, else the domain's, else 0, looked up within the field's
    // character set; the left joins keep numeric columns, which have neither.
    q.prepare(QStringLiteral(
        "SELECT F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, "
        "TRIM(S.RDB$CHARACTER_SET_NAME), TRIM(K.RDB$COLLATION_NAME), R.RDB$VIEW_BLR IS NOT NULL "
        "FROM RDB$RELATION_FIELDS RF INNER JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "INNER JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "LEFT JOIN RDB$CHARACTER_SETS S ON S.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        "LEFT JOIN RDB$COLLATIONS K ON K.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        " AND K.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0) "
        "WHERE RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ?"));
    q.addBindValue(relation);
    q.addBindValue(column);
    // An unknown relation or column prints a marker that shows in the failed comparison.
    if (!q.exec() || !q.next())
        return QStringLiteral("<no column %1.%2>").arg(relation, column);
    const int type = q.value(0).toInt();
    // The scale is stored negative: NUMERIC(18,4) has -4, so scale becomes 4.
    const int scale = -q.value(3).toInt();
    QString text;
    // Type codes 14 and 37 print as CHAR and VARCHAR, with the length in characters followed by
    // the set's name.
    if (type == 14 || type == 37) {
        text = QStringLiteral("%1(%2) %3")
                   .arg(type == 14 ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR"))
                   .arg(q.value(1).toInt())
                   .arg(q.value(4).toString());
        // The collation is printed only when it differs from the set's name, so a set's default
        // collation adds nothing: "VARCHAR(25) WIN1252", but "VARCHAR(25) WIN1252 WIN_PTBR".
        if (q.value(5).toString() != q.value(4).toString())
            text += QLatin1Char(' ') + q.value(5).toString();
    } else if (scale > 0) {
        text = QStringLiteral("NUMERIC(%1,%2)").arg(q.value(2).toInt()).arg(scale);
    } else {
        const QMap<int, QString> names{{7, "SMALLINT"}, {8, "INTEGER"}, {12, "DATE"}, {16, "BIGINT"},
                                       {27, "DOUBLE PRECISION"}, {35, "TIMESTAMP"}};
        // Unmapped codes print as "type N", so an unexpected type fails visibly instead of
        // matching a name.
        text = names.value(type, QStringLiteral("type %1").arg(type));
    }
    return q.value(6).toBool() ? QStringLiteral("view ") + text : text;
}

// The rows of every table of the minimal form, counted.
QStringList rowCounts(DatabaseConnection &c, const QStringList &tables)
{
    QStringList counts;
    for (const QString &table : tables)
        counts << table + QLatin1Char(' ') + text(c, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return counts;
}

// A connection as another login than the owner; closed and removed on destruction.
struct LoginConnection
{
    QString name;
    QSqlDatabase db;
    // One connection name per login, derived from it.
    LoginConnection(const QString &path, const QString &login) : name(QStringLiteral("login_") + login)
    {
        db = QSqlDatabase::addDatabase(registerFirebirdDriver(), name);
        db.setDatabaseName(path);
        // Only the user name is set, so the connection opens as that login instead of the owner.
        db.setUserName(login);
    }
    // The handle is dropped before removeDatabase, because removing a connection that a
    // QSqlDatabase still refers to draws a Qt warning and leaves that handle unusable.
    ~LoginConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

} // namespace

class TstDbBuilder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The full schema, built once in initTestCase and shared; some tests write into it, and QtTest
    // runs the slots in declaration order.
    BuiltExercise m_built;
    QTemporaryDir m_dirMinimal;
    // The minimal form, built with the same options but minimal; several tests use it as the
    // reference for tables, row counts and the year.
    BuiltExercise m_minimal;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        BuildOptions o;
        o.folder = m_dir.path();
        // Default options; the tests expect its exercises to be 2015 and 2016.
        m_built = buildExercise(o);
        o.folder = m_dirMinimal.path();
        o.minimal = true;
        m_minimal = buildExercise(o);
    }

    // The minimal form: the columns the program's statements name and, for the
    // procedures and the view, the forecast, the posting's ficha, and the forecast
    // changes, liquidations and payments. Nothing of our own besides.
    void minimalFormHoldsOnlyWhatIsNamed()
    {
        DatabaseConnection c(m_minimal.currentDb);
        // The exact map of tables to columns in declaration order, so any table or column added to
        // the minimal form fails here.
        const QMap<QString, QString> expected{
            {"CADCLI", "CLNT1 MEXER SIOPE_VINCULO BLOQBANCO BLOQNOME BLOQMSG"},
            {"TABEMPRESA", "EMPRESA NOME CODAUDESP"},
            {"PARAMORC", "EXECUCAO DIA"},
            {"PARAMEDU", "RD"},
            {"VINGRUPO", "VINGRUPO VINGRUPONOME"},
            {"VINCODIGO", "VINGRUPO VINCODIGO TIPO"},
            {"RECTAB", "CODRE NOMRE VALIDO"},
            {"RECDIS", "FICHA CODRE CONTA_SIOPE EMPRESA EXTRA VINGRUPO VINCODIGO VLPREV"},
            {"RECALD", "FICHA VALOR DTLAN"},
            {"RECORC_DEDUCOES", "FICHA CODRE CODRE_REF CONTA_SIOPE VALOR"},
            {"RECEIT", "FICHA FICHADEDUZ VAREC DTLAN"},
            {"TABCATEC", "CATEC NOME"},
            {"TABPROGRAMA", "PROGRAMA NOME"},
            {"TABPROJATIV", "PROJATIV NOME"},
            {"DESDIS", "FICHA CONTA_SIOPE EXTRA FUNCAO SUBFUNCAO CFPRO CATEC TIPO EMPRESA VINGRUPO VINCODIGO EDCRECHE "
                       "EDPREESCOLA PROGRAMA PROJATIV ELEMENTO"},
            {"DESORC", "FICHA DOTAC CATEC TIPO FUNCAO SUBFUNCAO EMPRESA VINGRUPO VINCODIGO"},
            {"DESALD", "FICHA VALOR DTLAN"},
            {"DESPES", "PKEMP PKEMPA FICHA TPEM VADEM DATAE VINGRUPO VINCODIGO"},
            {"DESLIQ", "PKEMP VALOR DATAL"},
            {"DESPAG", "PKEMP VALOR DTPAG"},
        };
        QCOMPARE(tablesAndColumns(c), expected);
        // User generators, triggers and column defaults must all count 0; a NULL system flag
        // counts as a user object.
        QCOMPARE(rows(c, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(rows(c, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(rows(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS F INNER JOIN RDB$RELATIONS R ON "
                                        "R.RDB$RELATION_NAME = F.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                                        "AND F.RDB$DEFAULT_SOURCE IS NOT NULL")),
                 QStringList{QStringLiteral("0")});
        // NOT NULL constraints are left out; of the rest only four primary keys may exist, listed
        // by table.
        QCOMPARE(rows(c, QStringLiteral("SELECT TRIM(C.RDB$RELATION_NAME) || ' ' || TRIM(C.RDB$CONSTRAINT_TYPE) FROM "
                                        "RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                                        "C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND "
                                        "C.RDB$CONSTRAINT_TYPE <> 'NOT NULL' ORDER BY C.RDB$RELATION_NAME")),
                 (QStringList{QStringLiteral("DESDIS PRIMARY KEY"), QStringLiteral("RECDIS PRIMARY KEY"),
                              QStringLiteral("RECORC_DEDUCOES PRIMARY KEY"), QStringLiteral("TABEMPRESA PRIMARY KEY")}));
    }

    // Every column of the minimal form holds in both exercises what the full schema holds.
    void minimalFormHasTheDemoRows_data()
    {
        QTest::addColumn<bool>("following");
        QTest::newRow("reported") << false;
        QTest::newRow("following") << true;
    }

    void minimalFormHasTheDemoRows()
    {
        QFETCH(bool, following);
        DatabaseConnection minimal(following ? m_minimal.followingDb : m_minimal.currentDb);
        DatabaseConnection full(following ? m_built.followingDb : m_built.currentDb);
        const QMap<QString, QString> tables = tablesAndColumns(minimal);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
            // "CLNT1 MEXER" becomes "CLNT1, MEXER" for both the select list and ORDER BY, so both
            // databases return rows sorted on every column, in the same order.
            const QString columns = QString(it.value()).replace(QLatin1Char(' '), QStringLiteral(", "));
            const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(columns, it.key());
            const QStringList expected = rows(full, sql);
            QCOMPARE(rows(minimal, sql), expected);
            // These two must hold rows, so the comparison cannot pass on two empty tables.
            if (it.key() == QLatin1String("DESORC") || it.key() == QLatin1String("RECDIS"))
                QVERIFY(!expected.isEmpty());
        }
    }

    // The procedures and the view written plainly give the rows of the one-pass ones,
    // in the columns the program reads.
    void plainProceduresAgreeWithOurs_data()
    {
        QTest::addColumn<QString>("statement");
        // The whole year, a half, the following year, and an inverted range in which no date falls
        // between the bounds.
        const QStringList ranges{"'01.01.2015','31.12.2015'", "'01.01.2015','30.06.2015'", "'01.01.2016','31.12.2016'",
                                 "'31.12.2015','01.01.2015'"};
        for (const QString &r : ranges) {
            // Amounts are cast to VARCHAR so they compare as the database prints them, decimals
            // included.
            QTest::addRow("RECEITA_NIVEL(%s)", qPrintable(r))
                << QStringLiteral("SELECT FICHA, N7, NOME7, CAST(ORCADA_INICIAL AS VARCHAR(30)), "
                                  "CAST(ORCADA_ATUAL AS VARCHAR(30)), CAST(MES AS VARCHAR(30)) FROM RECEITA_NIVEL(%1) "
                                  "ORDER BY FICHA").arg(r);
            QTest::addRow("DESPESA_NIVEL(%s)", qPrintable(r))
                << QStringLiteral("SELECT FICHA, CATEC FROM DESPESA_NIVEL(%1) ORDER BY FICHA").arg(r);
            QTest::addRow("LIQUIDADA(%s)", qPrintable(r))
                << QStringLiteral("SELECT PKEMP, FICHA, CAST(VADEM AS VARCHAR(30)), DATAE, TPEM FROM LIQUIDADA(%1) "
                                  "ORDER BY PKEMP, DATAE, VADEM").arg(r);
        }
        QTest::newRow("VIEWVAPAG") << QStringLiteral("SELECT PKEMP, FICHA, CAST(VAPAG AS VARCHAR(30)), DTPAG FROM VIEWVAPAG "
                                                     "ORDER BY PKEMP, DTPAG, VAPAG");
    }

    void plainProceduresAgreeWithOurs()
    {
        QFETCH(QString, statement);
        DatabaseConnection minimal(m_minimal.currentDb);
        DatabaseConnection full(m_built.currentDb);
        // The same statement runs on both; the full schema's result is the expectation.
        const QStringList expected = rows(full, statement);
        QCOMPARE(rows(minimal, statement), expected);
    }

    // The minimal form grants to the program's login alone, and only what it reads and
    // the columns it writes.
    void minimalGrantsOnlyTheProgramsLogin_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        // The program's login name, granted on the minimal form.
        const QString programa = usuarioBanco();
        QTest::newRow("another login reads nothing")
            << QStringLiteral("OUTRO") << QStringLiteral("SELECT COUNT(*) FROM CADCLI") << false;
        QTest::newRow("reads the entity") << programa << QStringLiteral("SELECT COUNT(*) FROM CADCLI") << true;
        QTest::newRow("runs the procedures")
            << programa
            << QStringLiteral("SELECT COUNT(*) FROM DESPESA_NIVEL('01.01.2015','31.12.2015') A INNER JOIN "
                              "RECEITA_NIVEL('01.01.2015','31.12.2015') R ON R.FICHA = A.FICHA INNER JOIN "
                              "LIQUIDADA('01.01.2015','31.12.2015') L ON L.FICHA = A.FICHA INNER JOIN VIEWVAPAG P ON "
                              "P.FICHA = A.FICHA")
            << true;
        // The procedures read DESLIQ, yet the login itself may not.
        QTest::newRow("not the movement the procedures read")
            << programa << QStringLiteral("SELECT COUNT(*) FROM DESLIQ") << false;
        // Setting a column to itself changes nothing but still needs the update grant on that
        // column.
        QTest::newRow("writes a SIOPE code") << programa
                                             << QStringLiteral("UPDATE DESDIS SET CONTA_SIOPE = CONTA_SIOPE") << true;
        QTest::newRow("not another column") << programa << QStringLiteral("UPDATE DESDIS SET CATEC = CATEC") << false;
        QTest::newRow("adds the budget parameters")
            << programa << QStringLiteral("INSERT INTO PARAMORC (EXECUCAO, DIA) VALUES ('M', 30)") << true;
        QTest::newRow("deletes nothing") << programa << QStringLiteral("DELETE FROM PARAMORC") << false;
    }

    void minimalGrantsOnlyTheProgramsLogin()
    {
        QFETCH(QString, login);
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        // Connects as the row's login, not as the owner.
        LoginConnection c(m_minimal.currentDb, login);
        QVERIFY2(c.db.open(), qPrintable(c.db.lastError().text()));
        // Every statement runs in a transaction that is rolled back, so allowed writes leave the
        // shared minimal database as it was.
        QVERIFY(c.db.transaction());
        QSqlQuery q(c.db);
        const bool ran = q.exec(statement);
        c.db.rollback();
        QVERIFY2(ran == allowed, qPrintable(q.lastError().text()));
        // A refusal must be a permission error, so a statement that fails for another reason is
        // not taken as a denial.
        if (!ran)
            QVERIFY2(q.lastError().text().contains(QLatin1String("no permission")), qPrintable(q.lastError().text()));
    }

    void layoutConfigurationAndYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("2015") << 2015;
        QTest::newRow("2014") << 2014;
    }

    void layoutConfigurationAndYears()
    {
        QFETCH(int, year);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.year = year;
        const BuiltExercise b = buildExercise(o);
        // Everything lives under ZEDO_8 in the chosen folder, with one ARQ<year> folder per
        // exercise.
        const QString root = dir.path() + QStringLiteral("/ZEDO_8/");
        QCOMPARE(b.iniPath, dir.path() + QStringLiteral("/ZEDO.INI"));
        QCOMPARE(b.currentDb, root + QStringLiteral("ARQ%1/ZEDO%1.FDB").arg(year));
        QCOMPARE(b.followingDb, root + QStringLiteral("ARQ%1/ZEDO%1.FDB").arg(year + 1));
        QCOMPARE(b.dataFolder, root + QStringLiteral("ARQ%1/").arg(year));
        QCOMPARE(b.codeListFolder, root + QStringLiteral("VUDIVE/"));

        QFile ini(b.iniPath);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The file must match byte for byte, CR LF line ends included, with the root path written
        // twice.
        const QByteArray expected = QStringLiteral("[ZEDO]\r\nano=%1\r\nSO_Servidor=LINUX\r\nServidor=\r\n"
                                                   "Caminho_Base_Dados=%2\r\nDiretorio_Servidor=%2\r\nDLL=\r\n"
                                                   "TERMINAL_SERVICES=N\r\n")
                                        .arg(year)
                                        .arg(root)
                                        .toUtf8();
        QCOMPARE(ini.readAll(), expected);

        DatabaseConnection current(b.currentDb);
        // CADCLI.MEXER holds the exercise year.
        QCOMPARE(text(current, QStringLiteral("SELECT MEXER FROM CADCLI")), QString::number(year));
        // Movement dates follow the year.
        QCOMPARE(text(current, QStringLiteral("SELECT EXTRACT(YEAR FROM MIN(DATAE)) FROM DESPES")), QString::number(year));
        DatabaseConnection following(b.followingDb);
        QCOMPARE(text(following, QStringLiteral("SELECT MEXER FROM CADCLI")), QString::number(year + 1));
        // The following exercise has exactly one entity row, carrying the next year.
        QCOMPARE(text(following, QStringLiteral("SELECT COUNT(*) FROM CADCLI")), QStringLiteral("1"));
    }

    void partialBuildsKeepWhatIsThere()
    {
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        // Only the current exercise is built at first.
        o.withFollowing = false;
        const BuiltExercise b = buildExercise(o);
        QVERIFY(QFile::exists(b.currentDb));
        QVERIFY(!QFile::exists(b.followingDb));

        // Building only the following exercise leaves the configuration file alone.
        QFile ini(b.iniPath);
        // A marker line appended by hand; it must still end the file after a second build into the
        // same folder, so that build did not rewrite the configuration.
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("; kept\r\n");
        ini.close();
        o.withFollowing = true;
        o.withCurrent = false;
        buildExercise(o);
        QVERIFY(QFile::exists(b.followingDb));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().endsWith("; kept\r\n"));
    }

    // The suite's login is not the owner of the objects: it must still read them.
    void anotherLoginReadsEverything()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(registerFirebirdDriver(), QStringLiteral("suiteLogin"));
        db.setDatabaseName(m_built.currentDb);
        // A login that does not own the objects.
        db.setUserName(QStringLiteral("ATYOJTR4"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM DESPESA_NIVEL('01.01.2015','31.12.2015') A "
                                           "INNER JOIN VIEWVAPAG P ON P.FICHA = A.FICHA")),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            // At least one row, so the login truly reads through the procedure and the view.
            QVERIFY(q.value(0).toInt() > 0);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("suiteLogin"));
    }

    void receitaNivelSumsTheExercise_data()
    {
        QTest::addColumn<int>("ficha");
        QTest::addColumn<QString>("n7");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("mes");
        // Ficha 1: a change and a posting dated in the next year are left out.
        QTest::newRow("IPTU") << 1 << "1112.02.00.00" << "500000.00" << "520000.00" << "525000.00";
        // A deeper account reports its level-7 account; deduction postings are not revenue.
        QTest::newRow("FPM 1%") << 4 << "1721.01.02.00" << "40000.00" << "40000.00" << "42000.00";
        // Ficha 20 has no postings: MES is 0.00, not Null.
        QTest::newRow("no postings") << 20 << "1112.04.31.00" << "60000.00" << "60000.00" << "0.00";
    }

    void receitaNivelSumsTheExercise()
    {
        QFETCH(int, ficha);
        QFETCH(QString, n7);
        QFETCH(QString, inicial);
        QFETCH(QString, atual);
        QFETCH(QString, mes);
        DatabaseConnection c(m_built.currentDb);
        QSqlQuery q(c.db());
        // Dates are given as day.month.year, as in every call of the procedures here.
        QVERIFY(q.exec(QStringLiteral("SELECT N7, NOME7, CAST(ORCADA_INICIAL AS VARCHAR(30)), CAST(ORCADA_ATUAL AS VARCHAR(30)), "
                                      "CAST(MES AS VARCHAR(30)) FROM RECEITA_NIVEL('01.01.2015','31.12.2015') WHERE FICHA = %1")
                           .arg(ficha)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), n7);
        // NOME7 must be RECTAB's name for the reported N7 code.
        QCOMPARE(q.value(1).toString(),
                 text(c, QStringLiteral("SELECT NOMRE FROM RECTAB WHERE CODRE = '%1'").arg(n7)));
        QCOMPARE(q.value(2).toString(), inicial);
        QCOMPARE(q.value(3).toString(), atual);
        QCOMPARE(q.value(4).toString(), mes);
        // Exactly one row per ficha.
        QVERIFY(!q.next());
    }

    void despesaNivelListsBudgetedFichas()
    {
        DatabaseConnection c(m_built.currentDb);
        const QString nivel = QStringLiteral("DESPESA_NIVEL('01.01.2015','31.12.2015')");
        // Concatenated into one line: category, current appropriation and committed amount of
        // ficha 101.
        QCOMPARE(text(c, QStringLiteral("SELECT CATEC || ' ' || CAST(DOTACAO_ATUAL AS VARCHAR(30)) || ' ' || "
                                        "CAST(EMPENHADO AS VARCHAR(30)) FROM %1 WHERE FICHA = 101").arg(nivel)),
                 QStringLiteral("3.1.90.11.00 1230000.00 1150000.00"));
        // Ficha 114 has no appropriation.
        QCOMPARE(text(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FICHA = 114").arg(nivel)), QStringLiteral("0"));
    }

    // The procedure sums each movement table in one pass; asked ficha by ficha, as below,
    // the values must be the same, over ranges that cut the movement and with the
    // movement's awkward rows: a liquidation and a payment of a commitment dated outside
    // the range, rows without date, a second appropriation and a change on a ficha without
    // appropriation.
    void despesaNivelAgreesWithFichaByFicha_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        // Each range runs twice, with the built procedure and with the plain one.
        QTest::addColumn<bool>("plain");  // the realistic form's procedure, summing ficha by ficha
        for (const bool plain : {false, true}) {
            const char *forma = plain ? "plain, " : "";
            QTest::addRow("%swhole year", forma) << "01.01.2015" << "31.12.2015" << plain;
            QTest::addRow("%sfirst half", forma) << "01.01.2015" << "30.06.2015" << plain;
            QTest::addRow("%sone month", forma) << "01.04.2015" << "30.04.2015" << plain;
            QTest::addRow("%snext year", forma) << "01.01.2016" << "31.12.2016" << plain;
            QTest::addRow("%sempty range", forma) << "31.12.2015" << "01.01.2015" << plain;
        }
    }

    void despesaNivelAgreesWithFichaByFicha()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(bool, plain);
        // A fresh build for each data row, since the rows inserted below would otherwise change
        // the shared m_built.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BuildOptions o;
        o.folder = dir.path();
        o.withFollowing = false;
        const BuiltExercise built = buildExercise(o);
        DatabaseConnection c(built.currentDb);
        // Replaces DESPESA_NIVEL with the script's ficha-by-ficha version before the comparison.
        if (plain)
            runSqlScript(c.db(), QString::fromUtf8(builderResource(QStringLiteral("despesa_nivel_plain.sql"))), 2015);
        // A commitment dated before every range, whose liquidations and payment fall inside some
        // ranges.
        c.exec(QStringLiteral("INSERT INTO DESPES (PKEMP, PKEMPA, FICHA, TPEM, VADEM, DATAE) "
                              "VALUES (990001, 990001, 101, 'OR', 700.00, '2014-12-30')"));
        // A commitment without a date, with a liquidation also without a date: BETWEEN never
        // matches NULL, so neither counts in any range.
        c.exec(QStringLiteral("INSERT INTO DESPES (PKEMP, PKEMPA, FICHA, TPEM, VADEM, DATAE) "
                              "VALUES (990002, 990002, 102, 'OR', 55.55, NULL)"));
        c.exec(QStringLiteral("INSERT INTO DESLIQ (ID, PKEMP, VALOR, DATAL) VALUES (990001, 990001, 300.00, '2015-04-10')"));
        // A negative liquidation, which the sums must include as it is.
        c.exec(QStringLiteral("INSERT INTO DESLIQ (ID, PKEMP, VALOR, DATAL) VALUES (990002, 990001, -0.01, '2015-04-11')"));
        c.exec(QStringLiteral("INSERT INTO DESLIQ (ID, PKEMP, VALOR, DATAL) VALUES (990003, 990002, 55.55, NULL)"));
        c.exec(QStringLiteral("INSERT INTO DESPAG (ID, PKEMP, VALOR, DTPAG) VALUES (990001, 990001, 299.99, '2015-06-30')"));
        // A second appropriation for ficha 101, so the initial amount must sum both rows.
        c.exec(QStringLiteral("INSERT INTO DESORC (ID, FICHA, DOTAC) VALUES (990001, 101, 0.05)"));
        // A change on ficha 114, which has no appropriation; the EXISTS below leaves that ficha
        // out entirely.
        c.exec(QStringLiteral("INSERT INTO DESALD (ID, FICHA, VALOR, DTLAN) VALUES (990001, 114, 10.00, '2015-04-20')"));
        // A change without a date, which counts in no range.
        c.exec(QStringLiteral("INSERT INTO DESALD (ID, FICHA, VALOR, DTLAN) VALUES (990002, 102, 10.00, NULL)"));

        const QString valores = QStringLiteral(
            "FICHA, EMPRESA, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV, CFPRO, CATEC, TIPO, "
            "CAST(DOTACAO_INICIAL AS VARCHAR(30)), CAST(ALTERACOES AS VARCHAR(30)), CAST(DOTACAO_ATUAL AS VARCHAR(30)), "
            "CAST(EMPENHADO AS VARCHAR(30)), CAST(LIQUIDADO AS VARCHAR(30)), CAST(PAGO AS VARCHAR(30))");
        const QString periodo = QStringLiteral("BETWEEN '%1' AND '%2'").arg(inicio, fim);
        // The reference: one subquery per amount and ficha. Appropriations ignore the range;
        // changes, commitments, liquidations and payments are limited by their own dates, so a
        // liquidation counts by DATAL even when its commitment lies outside the range. The current
        // appropriation is the initial one minus the changes, and COALESCE turns an empty sum into
        // 0.
        const QString fichaAFicha = QStringLiteral(
            "SELECT %1 FROM (SELECT D.FICHA, D.EMPRESA, D.FUNCAO, D.SUBFUNCAO, D.PROGRAMA, D.PROJATIV, D.CFPRO, D.CATEC, D.TIPO, "
            " (SELECT SUM(O.DOTAC) FROM DESORC O WHERE O.FICHA = D.FICHA) AS DOTACAO_INICIAL, "
            " (SELECT COALESCE(SUM(S.VALOR), 0) FROM DESALD S WHERE S.FICHA = D.FICHA AND S.DTLAN %2) AS ALTERACOES, "
            " (SELECT SUM(O.DOTAC) FROM DESORC O WHERE O.FICHA = D.FICHA) "
            "   - (SELECT COALESCE(SUM(S.VALOR), 0) FROM DESALD S WHERE S.FICHA = D.FICHA AND S.DTLAN %2) AS DOTACAO_ATUAL, "
            " (SELECT COALESCE(SUM(E.VADEM), 0) FROM DESPES E WHERE E.FICHA = D.FICHA AND E.DATAE %2) AS EMPENHADO, "
            " (SELECT COALESCE(SUM(L.VALOR), 0) FROM DESPES E INNER JOIN DESLIQ L ON L.PKEMP = E.PKEMP "
            "   WHERE E.FICHA = D.FICHA AND L.DATAL %2) AS LIQUIDADO, "
            " (SELECT COALESCE(SUM(P.VALOR), 0) FROM DESPES E INNER JOIN DESPAG P ON P.PKEMP = E.PKEMP "
            "   WHERE E.FICHA = D.FICHA AND P.DTPAG %2) AS PAGO "
            " FROM DESDIS D WHERE EXISTS (SELECT 1 FROM DESORC O WHERE O.FICHA = D.FICHA)) ORDER BY FICHA")
                                        .arg(valores, periodo);
        // No ORDER BY: the procedure's rows are compared in the order it returns them with the
        // reference, which is ordered by FICHA.
        const QString procedimento =
            QStringLiteral("SELECT %1 FROM DESPESA_NIVEL('%2','%3')").arg(valores, inicio, fim);

        QSqlQuery esperado(c.db());
        QSqlQuery obtido(c.db());
        QVERIFY2(esperado.exec(fichaAFicha), qPrintable(esperado.lastError().text()));
        QVERIFY2(obtido.exec(procedimento), qPrintable(obtido.lastError().text()));
        int linhas = 0;
        while (esperado.next()) {
            // The reference drives the loop; if the procedure runs out first, the message names
            // the ficha it lacks.
            QVERIFY2(obtido.next(), qPrintable(QStringLiteral("missing ficha %1").arg(esperado.value(0).toInt())));
            for (int col = 0; col < esperado.record().count(); ++col)
                QCOMPARE(obtido.value(col).toString(), esperado.value(col).toString());
            ++linhas;
        }
        // The procedure may return no ficha beyond the reference.
        QVERIFY(!obtido.next());
        // More than 20 fichas, so the comparison cannot pass on two empty results; even the
        // inverted range lists every budgeted ficha, only with zero movement.
        QVERIFY(linhas > 20);
    }

    void movementRestrictedToTheRange_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        // COUNT and SUM in one line, "42 7369500.00" for the whole year.
        QTest::newRow("liquidations, whole year")
            << "SELECT COUNT(*) || ' ' || SUM(VADEM) FROM LIQUIDADA('01.01.2015','31.12.2015')" << "42 7369500.00";
        QTest::newRow("liquidations, first half")
            << "SELECT COUNT(*) || ' ' || SUM(VADEM) FROM LIQUIDADA('01.01.2015','30.06.2015')" << "23 1466000.00";
        // No liquidation falls in the following year.
        QTest::newRow("liquidations, next year")
            << "SELECT COUNT(*) FROM LIQUIDADA('01.01.2016','31.12.2016')" << "0";
        // The only RD liquidation in April, with its commitment, ficha, amount and date in one
        // line.
        QTest::newRow("RD liquidation carries its type")
            << "SELECT PKEMP || ' ' || FICHA || ' ' || VADEM || ' ' || DATAE FROM LIQUIDADA('01.04.2015','30.04.2015') "
               "WHERE TPEM = 'RD'"
            << "1022 102 15000.00 2015-04-15";
        // Ficha 103: one dated payment and one without date.
        QTest::newRow("payments of a ficha")
            << "SELECT COUNT(*) || ' ' || SUM(VAPAG) || ' ' || COUNT(DTPAG) FROM VIEWVAPAG WHERE FICHA = 103"
            << "2 25000.00 1";
    }

    void movementRestrictedToTheRange()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        DatabaseConnection c(m_built.currentDb);
        // COUNT(DTPAG) counts only dated rows, which is why ficha 103 gives 2 rows but 1 date.
        QCOMPARE(text(c, statement), expected);
    }

    // The counts that stop a generation run are all zero on both exercises.
    void everyFichaIsRelatedAndClassified_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<QString>("statement");
        // Accounts starting 9510 are left out here; they are checked as deductions below.
        const QString revenue = QStringLiteral(
            "SELECT COUNT(*) FROM RECDIS INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE WHERE (RECDIS.EXTRA='N') "
            "AND (SUBSTRING(RECDIS.CODRE FROM 1 FOR 4) <> '9510') AND (RECDIS.CONTA_SIOPE IS NULL)");
        // The range is built from CADCLI.MEXER, so the same statement serves both exercises.
        const QString expense = QStringLiteral(
            "SELECT COUNT(*) FROM DESDIS AS D INNER JOIN DESPESA_NIVEL('01.01.'||(SELECT MEXER FROM CADCLI),"
            "'31.12.'||(SELECT MEXER FROM CADCLI)) AS A ON D.FICHA = A.FICHA INNER JOIN TABCATEC T ON T.CATEC = A.CATEC "
            "WHERE (NOT D.EXTRA = 'S') AND (D.FUNCAO LIKE '12%') AND (D.CONTA_SIOPE IS NULL)");
        const QString deduction = QStringLiteral(
            "SELECT COUNT(*) FROM RECORC_DEDUCOES D INNER JOIN RECDIS R ON R.FICHA = D.FICHA INNER JOIN RECTAB T ON "
            "T.CODRE = D.CODRE WHERE (R.EXTRA = 'N') AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510') AND "
            "(D.CONTA_SIOPE is NULL)");
        // Fichas of 12.365 with the listed types and both the day-care and pre-school flags Null.
        // The LEFT JOINs keep fichas without commitments, whose VINCODIGO.TIPO is then Null and
        // counts.
        const QString infant = QStringLiteral(
            "SELECT COUNT(*) FROM DESDIS INNER JOIN TABPROGRAMA ON TABPROGRAMA.PROGRAMA = DESDIS.PROGRAMA INNER JOIN "
            "TABPROJATIV ON TABPROJATIV.PROJATIV = DESDIS.PROJATIV LEFT JOIN DESPES ON DESDIS.FICHA=DESPES.FICHA LEFT JOIN "
            "VINCODIGO ON VINCODIGO.VINGRUPO=DESPES.VINGRUPO AND VINCODIGO.VINCODIGO=DESPES.VINCODIGO WHERE "
            "(DESDIS.CFPRO LIKE '12.365%') AND ((DESDIS.TIPO LIKE 'FM' OR DESDIS.TIPO LIKE 'FO') OR ((DESDIS.TIPO LIKE "
            "'EI' OR DESDIS.TIPO LIKE 'ED') AND (VINCODIGO.TIPO = 'R' OR VINCODIGO.TIPO IS NULL))) AND "
            "((DESDIS.EDCRECHE IS NULL) AND (DESDIS.EDPREESCOLA IS NULL))");
        for (bool following : {false, true}) {
            const char *year = following ? "following" : "reported";
            QTest::addRow("%s revenue", year) << following << revenue;
            QTest::addRow("%s expense", year) << following << expense;
            QTest::addRow("%s deduction", year) << following << deduction;
        }
        // This check runs on the reported exercise only.
        QTest::addRow("reported function 365") << false << infant;
    }

    void everyFichaIsRelatedAndClassified()
    {
        QFETCH(bool, following);
        QFETCH(QString, statement);
        DatabaseConnection c(following ? m_built.followingDb : m_built.currentDb);
        QCOMPARE(text(c, statement), QStringLiteral("0"));
    }

    void codeListsHoldHeadingsAndValidCodes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("accented");
        QTest::newRow("revenues") << "SIOPE_RECEITA.XML" << "TRANSFERÊNCIAS CORRENTES";
        QTest::newRow("expenses 2015") << "SIOPE_DESPESA_2015.XML" << "Obrigações Patronais";
        QTest::newRow("expenses 2014") << "SIOPE_DESPESA_2014.XML" << "Obrigações Patronais";
    }

    void codeListsHoldHeadingsAndValidCodes()
    {
        QFETCH(QString, file);
        QFETCH(QString, accented);
        const QString path = m_built.codeListFolder + file;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The suite's form: a declaration with no encoding, so the bytes must be Windows-1252.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
        QVERIFY(!bytes.contains("encoding"));
        QStringEncoder encoder("windows-1252");
        // The accented heading must appear as Windows-1252 bytes, which a UTF-8 file would not
        // contain.
        QVERIFY(bytes.contains(QByteArray(encoder.encode(accented))));

        const QList<CodeListRow> rows = readCodeList(path);
        QVERIFY(!rows.isEmpty());
        int headings = 0, valid = 0;
        for (const CodeListRow &r : rows) {
            // Every code has 11 characters.
            QCOMPARE(r.codigo.size(), 11);
            // An empty or N key marks a heading, and a key starting with # an accepted code; at
            // least 3 headings and 5 accepted codes are required.
            headings += r.chave.isEmpty() || r.chave == QLatin1String("N");
            valid += r.chave.startsWith(QLatin1Char('#'));
        }
        QVERIFY(headings >= 3);
        QVERIFY(valid >= 5);
    }

    // The demo relates a few fichas on purpose to codes the lists do not accept, so the
    // not-imported lists have rows; every other code is accepted.
    void demoCodesAgainstTheLists_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("onlyValid");
        QTest::addColumn<QStringList>("refused");
        // UNION drops duplicate codes, as DISTINCT does for the expenses.
        const QString revenue = QStringLiteral(
            "SELECT CONTA_SIOPE FROM RECDIS WHERE EXTRA = 'N' AND CONTA_SIOPE IS NOT NULL "
            "UNION SELECT CONTA_SIOPE FROM RECORC_DEDUCOES");
        const QString expense = QStringLiteral(
            "SELECT DISTINCT CONTA_SIOPE FROM DESDIS WHERE EXTRA = 'N' AND CONTA_SIOPE IS NOT NULL");
        // Revenue codes count as accepted whenever listed; expense codes only with a # key.
        QTest::newRow("revenues") << "SIOPE_RECEITA.XML" << revenue << false
                                  << QStringList{"41990990000", "42114010000", "47210290000", "49722010100"};
        QTest::newRow("expenses 2015") << "SIOPE_DESPESA_2015.XML" << expense << true
                                       << QStringList{"33350430000", "33390320000", "33390360000"};
        QTest::newRow("expenses 2014") << "SIOPE_DESPESA_2014.XML" << expense << true
                                       << QStringList{"33350430000", "33390360000"};
    }

    void demoCodesAgainstTheLists()
    {
        QFETCH(QString, file);
        QFETCH(QString, statement);
        QFETCH(bool, onlyValid);
        QFETCH(QStringList, refused);
        QSet<QString> accepted;
        // An unreadable list accepts nothing, so every demo code would show as missing.
        for (const CodeListRow &r : readCodeList(m_built.codeListFolder + file))
            if (!onlyValid || r.chave.startsWith(QLatin1Char('#')))
                accepted.insert(r.codigo);
        QStringList missing;
        DatabaseConnection c(m_built.currentDb);
        QSqlQuery q(c.db());
        QVERIFY(q.exec(statement));
        while (q.next())
            if (!accepted.contains(q.value(0).toString()))
                missing << q.value(0).toString();
        // Sorted, since the statements promise no order.
        missing.sort();
        QCOMPARE(missing, refused);
    }

    void accentedTextRoundTrips()
    {
        DatabaseConnection c(m_built.currentDb);
        // The entity name written by the builder reads back with its accents.
        QCOMPARE(text(c, QStringLiteral("SELECT CLNT1 FROM CADCLI")),
                 QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"));
        const QString message = QStringLiteral("Manutenção às 18h - ç, ã, é, ô, ü");
        QSqlQuery q(c.db());
        // Bound as a parameter, the message crosses the connection's character set and must read
        // back unchanged. It stays in the shared m_built; minimalFormHasTheDemoRows, which
        // compares CADCLI's columns, runs earlier.
        QVERIFY(q.prepare(QStringLiteral("UPDATE CADCLI SET BLOQMSG = ?")));
        q.addBindValue(message);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QCOMPARE(text(c, QStringLiteral("SELECT BLOQMSG FROM CADCLI")), message);
        // WIN1252 has no room for characters outside it.
        QVERIFY(!q.exec(QStringLiteral("UPDATE CADCLI SET BLOQMSG = '%1'").arg(QChar(0x4E2D))));
    }

    // Older installations' databases: character set NONE holding the Windows-1252
    // bytes the suite's programs write, and codes declared CHAR; both exercises hold the
    // demo's rows, in either schema.
    void formsOfOlderSuites_data()
    {
        QTest::addColumn<bool>("charsetNone");
        QTest::addColumn<bool>("charCodes");
        QTest::addColumn<bool>("minimal");
        QTest::newRow("NONE") << true << false << false;
        QTest::newRow("NONE, minimal") << true << false << true;
        QTest::newRow("CHAR codes") << false << true << false;
        QTest::newRow("CHAR codes, minimal") << false << true << true;
        QTest::newRow("NONE and CHAR codes, minimal") << true << true << true;
    }

    void formsOfOlderSuites()
    {
        QFETCH(bool, charsetNone);
        QFETCH(bool, charCodes);
        QFETCH(bool, minimal);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = minimal;
        o.charsetNone = charsetNone;
        o.charCodes = charCodes;
        const BuiltExercise b = buildExercise(o);
        // A leading space so the set can follow a type; it is trimmed when compared with the
        // database's default set.
        const QString set = charsetNone ? QStringLiteral(" NONE") : QStringLiteral(" WIN1252");
        // Picks the CHAR or VARCHAR spelling of a code column and adds the set:
        // code("VARCHAR(25)", "CHAR(20)") gives "CHAR(20) NONE" for CHAR codes on NONE.
        const auto code = [&](const char *varchar, const char *asChar) {
            return QLatin1String(charCodes ? asChar : varchar) + set;
        };
        QStringEncoder windows1252("windows-1252");
        for (const bool following : {false, true}) {
            DatabaseConnection c(following ? b.followingDb : b.currentDb);
            // m_minimal is the reference in every row, also for full-schema builds.
            DatabaseConnection reference(following ? m_minimal.followingDb : m_minimal.currentDb);
            QCOMPARE(text(c, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")), set.trimmed());
            QCOMPARE(declaredType(c, QStringLiteral("CADCLI"), QStringLiteral("CLNT1")), QStringLiteral("VARCHAR(80)") + set);
            // CONTA_SIOPE changes width too: CHAR(20) against VARCHAR(25).
            for (const char *table : {"RECDIS", "RECORC_DEDUCOES", "DESDIS"})
                QCOMPARE(declaredType(c, QLatin1String(table), QStringLiteral("CONTA_SIOPE")),
                         code("VARCHAR(25)", "CHAR(20)"));
            QCOMPARE(declaredType(c, QStringLiteral("RECTAB"), QStringLiteral("CODRE")), code("VARCHAR(25)", "CHAR(25)"));
            QCOMPARE(declaredType(c, QStringLiteral("DESDIS"), QStringLiteral("CFPRO")), code("VARCHAR(30)", "CHAR(30)"));
            QCOMPARE(declaredType(c, QStringLiteral("DESORC"), QStringLiteral("SUBFUNCAO")), code("VARCHAR(3)", "CHAR(3)"));
            QCOMPARE(declaredType(c, QStringLiteral("DESPES"), QStringLiteral("VINCODIGO")), code("VARCHAR(4)", "CHAR(4)"));
            QCOMPARE(declaredType(c, QStringLiteral("TABCATEC"), QStringLiteral("CATEC")), code("VARCHAR(12)", "CHAR(12)"));
            QCOMPARE(declaredType(c, QStringLiteral("CADCLI"), QStringLiteral("SIOPE_VINCULO")),
                     code("VARCHAR(90)", "CHAR(90)"));
            // Flags and types stay as the suite has them.
            QCOMPARE(declaredType(c, QStringLiteral("DESDIS"), QStringLiteral("TIPO")), QStringLiteral("CHAR(2)") + set);

            // Accented texts as the Windows programs store them, one byte per letter.
            QCOMPARE(bytesGravados(c.db(), QStringLiteral("CADCLI"), QStringLiteral("CLNT1"), QStringLiteral("1 = 1")),
                     QByteArray(windows1252.encode(QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"))));
            // bytesGravados gives the stored bytes of a column in the rows its condition selects;
            // on NONE and on WIN1252 alike they must be the Windows-1252 encoding.
            QCOMPARE(bytesGravados(c.db(), QStringLiteral("TABEMPRESA"), QStringLiteral("NOME"), QStringLiteral("EMPRESA = 2")),
                     QByteArray(windows1252.encode(QStringLiteral("CÂMARA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"))));
            QCOMPARE(text(c, QStringLiteral("SELECT MEXER FROM CADCLI")), QString::number(following ? 2016 : 2015));

            // Every row of the demo, and codes that compare as they did without padding.
            const QStringList tables = tablesAndColumns(reference).keys();
            // Only the minimal form's tables are counted, so a full build is compared over the
            // tables both have.
            QCOMPARE(rowCounts(c, tables), rowCounts(reference, tables));
            // Comparisons with unpadded codes must find the same rows whether the column is CHAR
            // or VARCHAR; RDB$DATABASE supplies exactly one row to select from.
            const QString porCodigo = QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM DESDIS WHERE CONTA_SIOPE = '33390300000') || ' ' || "
                "(SELECT COUNT(*) FROM RECDIS WHERE CONTA_SIOPE = '41721010200' AND CODRE LIKE '1721.01.02%') "
                "FROM RDB$DATABASE");
            QCOMPARE(text(c, porCodigo), text(reference, porCodigo));
        }
    }

    // Shapes that other suites' databases have, each on the minimal form with the demo's
    // rows, in both exercises.
    void shapesOfOtherSuites_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        // Each call adds a data row named after the shape.
        const auto shape = [](const char *name, const char *relation, const char *column, const char *type) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(relation)
                                << QString::fromLatin1(column) << QString::fromLatin1(type);
        };
        shape("amounts-double", "DESPES", "VADEM", "DOUBLE PRECISION");
        shape("amounts-numeric-18-4", "DESORC", "DOTAC", "NUMERIC(18,4)");
        shape("dates-timestamp", "DESPES", "DATAE", "TIMESTAMP");
        shape("keys-smallint", "DESDIS", "FICHA", "SMALLINT");
        shape("keys-bigint", "RECEIT", "FICHADEDUZ", "BIGINT");
        shape("keys-varchar", "TABEMPRESA", "EMPRESA", "VARCHAR(10) WIN1252");
        shape("year-char", "CADCLI", "MEXER", "CHAR(4) WIN1252");
        shape("year-integer", "CADCLI", "MEXER", "INTEGER");
        shape("year-varchar-10", "CADCLI", "MEXER", "VARCHAR(10) WIN1252");
        shape("names-char", "RECTAB", "NOMRE", "CHAR(80) WIN1252");
        shape("codes-char", "DESDIS", "CFPRO", "CHAR(30) WIN1252");
        shape("collation-win-ptbr", "RECDIS", "CONTA_SIOPE", "VARCHAR(25) WIN1252 WIN_PTBR");
        // TABCATEC becomes a view, so declaredType prefixes its column with "view".
        shape("views", "TABCATEC", "NOME", "view VARCHAR(80) WIN1252");
    }

    void shapesOfOtherSuites()
    {
        QFETCH(QString, shape);
        QFETCH(QString, relation);
        QFETCH(QString, column);
        QFETCH(QString, type);
        // The name must be one that databaseShapes offers.
        QVERIFY(databaseShapes().contains(shape));
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        // One shape per build, always on the minimal form.
        o.shapes = QStringList{shape};
        const BuiltExercise b = buildExercise(o);
        for (const bool following : {false, true}) {
            DatabaseConnection c(following ? b.followingDb : b.currentDb);
            DatabaseConnection reference(following ? m_minimal.followingDb : m_minimal.currentDb);
            // The collation shape may change CONTA_SIOPE, so the control check on DESDIS below is
            // skipped for it.
            QCOMPARE(declaredType(c, relation, column), type);
            // Only what the shape names changes.
            if (shape != QLatin1String("collation-win-ptbr"))
                QCOMPARE(declaredType(c, QStringLiteral("DESDIS"), QStringLiteral("CONTA_SIOPE")),
                         QStringLiteral("VARCHAR(25) WIN1252"));
            const QStringList tables = tablesAndColumns(reference).keys();
            QCOMPARE(rowCounts(c, tables), rowCounts(reference, tables));
            QCOMPARE(text(c, QStringLiteral("SELECT MEXER FROM CADCLI")), QString::number(following ? 2016 : 2015));
        }
    }

    // Rows written as the suite's programs write them: on NONE the Windows-1252 bytes;
    // a character the code page lacks is refused before anything is written.
    void scriptsAsTheSuiteWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/x.fdb");
        DatabaseForm none;
        // An empty minimal database on the NONE character set.
        none.minimal = true;
        none.charsetNone = true;
        createEmptyDatabase(path, none);
        // {ANO} is replaced by the year, 2015 here, and the text is stored as Windows-1252 bytes.
        runScriptAsTheSuite(path, QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('Educação € {ANO}', '{ANO}');"),
                            2015, true);
        // A character outside the code page makes the script fail with SiopeError; the bytes
        // checked below show the earlier INSERT's value is still there.
        QVERIFY_THROWS_EXCEPTION(
            SiopeError, runScriptAsTheSuite(path, QStringLiteral("UPDATE CADCLI SET CLNT1 = 'x%1';").arg(QChar(0x4E2D)),
                                            2015, true));
        DatabaseConnection c(path);
        QCOMPARE(bytesGravados(c.db(), QStringLiteral("CADCLI"), QStringLiteral("CLNT1"), QStringLiteral("1 = 1")),
                 QByteArray("Educa\xe7\xe3o \x80 2015"));
    }

    void dayCareAndPreSchoolTogetherAreRefused()
    {
        DatabaseConnection c(m_built.currentDb);
        QSqlQuery q(c.db());
        // Starting from N and S, so the next update would set both to S.
        QVERIFY(q.exec(QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'N', EDPREESCOLA = 'S' WHERE FICHA = 104")));
        QVERIFY(!q.exec(QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'S' WHERE FICHA = 104")));
        // The error names the constraint.
        QVERIFY(q.lastError().text().contains(QLatin1String("CHK_DESDIS_CRECHE_PREESCOLA")));
        // Swapping to S and N is allowed, and ficha 104 stays so in the shared m_built.
        QVERIFY(q.exec(QStringLiteral("UPDATE DESDIS SET EDCRECHE = 'S', EDPREESCOLA = 'N' WHERE FICHA = 104")));
    }

    void scriptSplitting_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "A; B;\n  C" << QStringList{"A", "B", "C"};
        // Terminators inside quotes, double-quoted identifiers and comments do not split; a
        // comment after a terminator stays at the head of the next statement.
        QTest::newRow("terminator in text and comments")
            << "INSERT INTO T VALUES ('a;b'); -- x;y\nSELECT \"c;\" FROM T /* ; */;"
            << QStringList{"INSERT INTO T VALUES ('a;b')", "-- x;y\nSELECT \"c;\" FROM T /* ; */"};
        // SET TERM lines change the terminator and are not returned; the procedure body keeps its
        // inner semicolons.
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;"
            << QStringList{"CREATE P AS BEGIN X; Y; END", "Z"};
        // Comments and an empty statement alone give no statements.
        QTest::newRow("comments only") << "-- nothing\n/* here */ ;" << QStringList{};
    }

    void scriptSplitting()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlScript(script), statements);
    }

    void failuresNameTheirCause()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/x.fdb");
        createEmptyDatabase(path);
        DatabaseConnection c(path);
        try {
            runSqlScript(c.db(), QStringLiteral("INSERT INTO NOWHERE VALUES ({ANO});"), 2015);
            QFAIL("a refused statement was accepted");
        } catch (const SiopeError &e) {
            // The error quotes the statement after {ANO} became 2015.
            QVERIFY(e.message().contains(QLatin1String("INSERT INTO NOWHERE VALUES (2015)")));
        }
        QVERIFY_THROWS_EXCEPTION(SiopeError, DatabaseConnection(dir.path() + QStringLiteral("/missing.fdb")));
        // Default options are refused.
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(BuildOptions{}));
        // The bulk data needs the full schema.
        BuildOptions minimalLarge;
        minimalLarge.folder = dir.path();
        minimalLarge.minimal = true;
        minimalLarge.large = true;
        // The bulk data is refused on the minimal form, and below on NONE.
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(minimalLarge));
        BuildOptions noneLarge;
        noneLarge.folder = dir.path();
        noneLarge.charsetNone = true;
        noneLarge.large = true;
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(noneLarge));
        // Shapes are known by name, built on the minimal form, and a WIN1252 collation
        // needs that character set.
        BuildOptions shape;
        shape.folder = dir.path();
        shape.minimal = true;
        shape.shapes = QStringList{QStringLiteral("no-such-shape")};
        // Unknown shape names are refused.
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(shape));
        shape.shapes = QStringList{QStringLiteral("views")};
        shape.minimal = false;
        // A shape on the full schema is refused.
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(shape));
        shape.minimal = true;
        shape.charsetNone = true;
        shape.shapes = QStringList{QStringLiteral("collation-win-ptbr")};
        // The collation shape on NONE is refused.
        QVERIFY_THROWS_EXCEPTION(SiopeError, buildExercise(shape));
    }

    // The bulk data of the benchmarks: sizes, completeness and repeatability, in the
    // fixture's form and in the realistic one, whose movement is the same rows in date order.
    void largeMunicipality_data()
    {
        QTest::addColumn<bool>("realistic");
        QTest::newRow("large") << false;
        QTest::newRow("realistic") << true;
    }

    void largeMunicipality()
    {
        QFETCH(bool, realistic);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        // Each row sets exactly one of large and realistic.
        o.large = !realistic;
        o.realistic = realistic;
        const BuiltExercise b = buildExercise(o);
        DatabaseConnection c(b.currentDb);
        // Five counts in one line: RECDIS, DESDIS, DESPES, DESLIQ and DESPAG.
        QCOMPARE(text(c, QStringLiteral("SELECT (SELECT COUNT(*) FROM RECDIS) || ' ' || (SELECT COUNT(*) FROM DESDIS) "
                                        "|| ' ' || (SELECT COUNT(*) FROM DESPES) || ' ' || (SELECT COUNT(*) FROM DESLIQ) "
                                        "|| ' ' || (SELECT COUNT(*) FROM DESPAG) FROM RDB$DATABASE")),
                 QStringLiteral("2022 5037 200041 400042 400042"));
        // The fixed seed gives the same amounts at every build.
        QCOMPARE(text(c, QStringLiteral("SELECT CAST(SUM(VADEM) AS VARCHAR(30)) FROM DESPES")), QStringLiteral("2002950736.80"));
        // PKEMP above 1000000 marks the bulk rows apart from the demo's; their liquidations cover
        // 200000 distinct commitments.
        QCOMPARE(text(c, QStringLiteral("SELECT CAST(SUM(VALOR) AS VARCHAR(30)) || ' ' || COUNT(DISTINCT PKEMP) "
                                        "FROM DESLIQ WHERE PKEMP > 1000000")),
                 QStringLiteral("1995111236.80 200000"));
        QCOMPARE(text(c, QStringLiteral("SELECT CAST(SUM(VALOR) AS VARCHAR(30)) FROM DESPAG WHERE PKEMP > 1000000")),
                 QStringLiteral("1945680993.66"));
        // Every bulk function-12 ficha has a SIOPE code.
        QCOMPARE(text(c, QStringLiteral("SELECT COUNT(*) FROM DESDIS WHERE FUNCAO = '12' AND CONTA_SIOPE IS NULL "
                                        "AND FICHA > 20000")),
                 QStringLiteral("0"));
        // Stored in date order: the later of two rows never has an earlier date.
        const QString foraDeOrdem = QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT %3 AS DATA, LAG(%3) OVER (ORDER BY %2) AS ANTERIOR FROM %1 "
            "WHERE PKEMP > 1000000) WHERE DATA < ANTERIOR");
        // Table, key column and date column fill the %1, %2 and %3 of the statement, where LAG
        // gives each row the previous row's date in key order, and a row dated earlier than that
        // is out of order.
        for (const auto &[tabela, chave, data] : {std::tuple{"DESPES", "PKEMP", "DATAE"}, std::tuple{"DESLIQ", "ID", "DATAL"},
                                                  std::tuple{"DESPAG", "ID", "DTPAG"}}) {
            const int linhas = text(c, foraDeOrdem.arg(QLatin1String(tabela), QLatin1String(chave), QLatin1String(data))).toInt();
            // The realistic form must have none; the fixture's form must have over 1000, so the
            // check tells the two forms apart.
            QVERIFY2(realistic ? linhas == 0 : linhas > 1000, tabela);
        }
        // No table whose name starts with ESTAGIO remains after the build.
        QCOMPARE(text(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING 'ESTAGIO'")),
                 QStringLiteral("0"));
        DatabaseConnection next(b.followingDb);
        // The following exercise holds the bulk appropriations, 5000 above ficha 20000, but no
        // commitments.
        QCOMPARE(text(next, QStringLiteral("SELECT COUNT(*) FROM DESORC WHERE FICHA > 20000")), QStringLiteral("5000"));
        QCOMPARE(text(next, QStringLiteral("SELECT COUNT(*) FROM DESPES")), QStringLiteral("0"));
        // The realistic form's DESPESA_NIVEL sums ficha by ficha, in both exercises.
        for (DatabaseConnection *banco : {&c, &next}) {
            const QString fonte = text(*banco, QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                                              "WHERE RDB$PROCEDURE_NAME = 'DESPESA_NIVEL'"));
            // Only the realistic form's procedure source limits each movement sum to the current
            // ficha.
            QCOMPARE(fonte.contains(QLatin1String("WHERE E.FICHA = :FICHA")), realistic);
        }
    }
};

QTEST_GUILESS_MAIN(TstDbBuilder)
#include "tst_dbbuilder.moc"
