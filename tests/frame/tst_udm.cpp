// The two exercise connections over real embedded databases from the builder.
#include "common/ServidorDosTestes.h"
#include "DatabaseBuilder.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/IniFile.h"
#include "frame/Udm.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Each test builds exercise databases in a fresh temporary folder, points the program folder at it
// and checks Tdm's two connections, while ScriptedDialogs records every dialog that would have
// been shown.
class TstUdm : public QObject
{
    Q_OBJECT

private:
    // Returns "<no row>" when the query fails or finds no row, so a comparison fails with a
    // readable value instead of stopping the test; the trim lets a padded CHAR(4) or VARCHAR
    // column compare equal to "2015".
    static QString mexer(QSqlDatabase db)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT MEXER FROM CADCLI")) || !q.next())
            return QStringLiteral("<no row>");
        return q.value(0).toString().trimmed();
    }

    // Rewrites one key of section ZEDO in the folder's ZEDO.INI and saves it at once, so the next
    // connect reads the new value.
    static void setKey(const QString &folder, const QString &key, const QString &value)
    {
        IniFile ini(folder + QStringLiteral("/ZEDO.INI"));
        ini.writeString(QStringLiteral("ZEDO"), key, value);
        ini.save();
    }

    // Builds year 2015 and, unless withFollowing is false, year 2016 too, then points the program
    // folder at dir with a trailing slash; the build must come first so the files exist when Tdm
    // looks for them.
    BuiltExercise build(QTemporaryDir &dir, bool withFollowing = true)
    {
        BuildOptions o;
        o.folder = dir.path();
        o.year = 2015;
        o.withFollowing = withFollowing;
        BuiltExercise built = buildExercise(o);
        definePastaPrograma(dir.path() + QLatin1Char('/'));
        return built;
    }

private Q_SLOTS:
    // Resets AppControl so an end requested by one test, as reportedMissingEndsTheProgram does,
    // does not carry into the next.
    void init() { AppControl::reset(); }
    void cleanup() { definePastaPrograma(QString()); }

    void bothDatabasesOpenAtTheirLocations()
    {
        QTemporaryDir dir;
        const BuiltExercise built = build(dir);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        QCOMPARE(tdm.clienteCampo(QStringLiteral("MEXER")), QStringLiteral("2015"));
        QCOMPARE(tdm.Conexao.database().databaseName(), built.currentDb);
        // The reported year's database sits at ZEDO_8/ARQ<year>/ZEDO<year>.FDB under the program
        // folder, and the following year's database takes the same shape with year plus one.
        QCOMPARE(tdm.Conexao.database().databaseName(), dir.path() + QStringLiteral("/ZEDO_8/ARQ2015/ZEDO2015.FDB"));
        QSqlDatabase seg = tdm.ConexaoSeg.database();
        QCOMPARE(seg.databaseName(), dir.path() + QStringLiteral("/ZEDO_8/ARQ2016/ZEDO2016.FDB"));
        QCOMPARE(mexer(seg), QStringLiteral("2016"));
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(!AppControl::endRequested());
    }

    // The entity's settings row as older installations and other suites hold it: the
    // year and the name read whole, the name's letters as the suite's programs wrote them.
    void entitySettingsOfOtherDatabases_data()
    {
        // charsetNone builds the databases with character set NONE, and shapes names the column
        // variants the builder applies to the settings row.
        QTest::addColumn<bool>("charsetNone");
        QTest::addColumn<QStringList>("shapes");
        QTest::newRow("NONE") << true << QStringList();
        QTest::newRow("MEXER CHAR(4)") << false << QStringList{QStringLiteral("year-char")};
        QTest::newRow("MEXER INTEGER") << false << QStringList{QStringLiteral("year-integer")};
        QTest::newRow("NONE, MEXER VARCHAR(10)") << true << QStringList{QStringLiteral("year-varchar-10")};
    }

    void entitySettingsOfOtherDatabases()
    {
        QFETCH(bool, charsetNone);
        QFETCH(QStringList, shapes);
        QTemporaryDir dir;
        BuildOptions o;
        o.folder = dir.path();
        o.minimal = true;
        o.charsetNone = charsetNone;
        o.shapes = shapes;
        buildExercise(o);
        definePastaPrograma(dir.path() + QLatin1Char('/'));
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        QCOMPARE(tdm.clienteCampo(QStringLiteral("MEXER")), QStringLiteral("2015"));
        // The accented name must come back intact whichever charset and MEXER shape the row was
        // built with.
        QCOMPARE(tdm.clienteCampo(QStringLiteral("CLNT1")), QStringLiteral("PREFEITURA MUNICIPAL DE SÃO JOÃO DAS ÁGUAS"));
        QCOMPARE(mexer(tdm.ConexaoSeg.database()), QStringLiteral("2016"));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void followingMissingWarnsAndCancelsOnlyTheOperation()
    {
        QTemporaryDir dir;
        build(dir, false);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        // Only the following connection fails: it throws OperationCancelled after one warning,
        // while the reported connection stays open and no end is requested.
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, tdm.ConexaoSeg.database());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(dialogs.shown[0].text,
                 QStringLiteral("Não foi encontrado a Base de dados do Exercicio Seguinte (2016)\r\n\r\n"
                                "Para gerar os Arquivos do SIOPE Anual será necessário o acesso ao Exercicio Seguinte \r\n"
                                "Afim de encontrar os valores do Orçamento!\r\n\r\nOperação Cancelada!"));
        QVERIFY(!tdm.ConexaoSeg.connected());
        QVERIFY(!AppControl::endRequested());
        QVERIFY(tdm.Conexao.connected());

        // The next attempt tests again and finds the database once it is there.
        BuildOptions next;
        next.folder = dir.path();
        next.year = 2015;
        next.withCurrent = false;
        buildExercise(next);
        // The earlier failure is not remembered: this call looks for the file again, opens it and
        // shows no second warning.
        QCOMPARE(mexer(tdm.ConexaoSeg.database()), QStringLiteral("2016"));
        QCOMPARE(dialogs.shown.size(), 1);
    }

    void reportedMissingEndsTheProgram_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("file missing") << "remove";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("a database of Firebird 2.5 (on-disk structure 11.2)") << "ods11";
        QTest::newRow("year not a number") << "year";
        QTest::newRow("no configuration file") << "noini";
    }

    void reportedMissingEndsTheProgram()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const BuiltExercise built = build(dir);
        // Each damage leads to the same single error dialog: remove deletes the reported database,
        // garbage puts 8192 bytes of 'x' in its place, ods11 patches its header, year writes a
        // non-number and noini deletes the configuration.
        if (damage == QLatin1String("remove") || damage == QLatin1String("garbage")) {
            QVERIFY(QFile::remove(built.currentDb));
            if (damage == QLatin1String("garbage")) {
                QFile f(built.currentDb);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(8192, 'x'));
            }
        } else if (damage == QLatin1String("ods11")) {
            // The header page names the on-disk structure: major 11 with the Firebird
            // flag (0x800B) at byte 18, minor 2 at byte 64, as Firebird 2.5 writes them.
            QFile f(built.currentDb);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(18) && f.write("\x0b\x80", 2) == 2);
            QVERIFY(f.seek(64) && f.write("\x02\x00", 2) == 2);
        } else if (damage == QLatin1String("year")) {
            setKey(dir.path(), QStringLiteral("ano"), QStringLiteral("dois mil"));
        } else {
            QVERIFY(QFile::remove(dir.path() + QStringLiteral("/ZEDO.INI")));
        }
        ScriptedDialogs dialogs;
        Tdm tdm;
        // Creation returns false, requests the program's end and leaves the reported connection
        // closed.
        QVERIFY(!tdm.DataModuleCreate());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, QStringLiteral("Base de Dados do Sistema não encontrada !!! O Sistema será finalizado."));
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("Erro na Base de Dados"));
        QCOMPARE(dialogs.shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(AppControl::endRequested());
        QVERIFY(!tdm.Conexao.connected());
    }

    void followingYearNotANumberIsAConversionError()
    {
        QTemporaryDir dir;
        build(dir);
        ScriptedDialogs dialogs;
        Tdm tdm;
        // The key changes after Tdm exists, and the following connection reads the year only when
        // it connects, so "20x5" surfaces there as a SiopeError naming the value, without a
        // dialog.
        setKey(dir.path(), QStringLiteral("ano"), QStringLiteral("20x5"));
        try {
            tdm.ConexaoSeg.database();
            QFAIL("connected with a year that is not a number");
        } catch (const SiopeError &e) {
            QVERIFY(e.message().contains(QStringLiteral("20x5")));
        }
        QVERIFY(dialogs.shown.isEmpty());
    }

    void reconnectReadsTheConfigurationAfresh()
    {
        QTemporaryDir dir;
        build(dir);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        // After a disconnect, database() connects again on demand.
        tdm.Conexao.disconnect();
        QVERIFY(!tdm.Conexao.connected());
        QCOMPARE(mexer(tdm.Conexao.database()), QStringLiteral("2015"));

        // Pointing the configuration at the following year makes the next connect open that database.
        tdm.Conexao.disconnect();
        // Setting ano to 2016 makes the reported connection open ARQ2016/ZEDO2016.FDB, which shows
        // the configuration is read at each connect.
        setKey(dir.path(), QStringLiteral("ano"), QStringLiteral("2016"));
        QCOMPARE(mexer(tdm.Conexao.database()), QStringLiteral("2016"));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void verificaBaseDados_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        // Kind "D" searches the reported year's folder and "DS" the following year's, so
        // ZEDO2016.FDB opens under "DS" but not under "D", and ZEDO2014.FDB was never built.
        QTest::newRow("reported") << "ZEDO2015.FDB" << "D" << true;
        QTest::newRow("following") << "ZEDO2016.FDB" << "DS" << true;
        QTest::newRow("following looked for in the reported folder") << "ZEDO2016.FDB" << "D" << false;
        QTest::newRow("missing file") << "ZEDO2014.FDB" << "D" << false;
    }

    void verificaBaseDados()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        build(dir);
        ScriptedDialogs dialogs;
        // A negative answer here is only returned; it never brings up a dialog.
        QCOMPARE(VerificaBaseDados(fileName, kind), opens);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // The "host:path" form, as when the configuration names a server.
    void connectsThroughAFirebirdServer()
    {
        // The macro declares server, which is used below as the Servidor key and as the host
        // prefix of the database name.
        SERVIDOR_DOS_TESTES(server)
        QTemporaryDir dir;
        const BuiltExercise built = build(dir);
        // The server runs as user firebird and must own the files and their folders.
        QCOMPARE(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("firebird:firebird"), dir.path()}), 0);
        // QTemporaryDir creates its folder for the owner only, so 755 lets the server's user
        // traverse it to reach the files.
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("755"), dir.path()}), 0);
        setKey(dir.path(), QStringLiteral("Servidor"), server);
        ScriptedDialogs dialogs;
        Tdm tdm;
        QVERIFY(tdm.DataModuleCreate());
        // With a server configured, the database name becomes "host:path": the server name, a
        // colon, then the same local path as with the embedded database.
        QCOMPARE(tdm.Conexao.database().databaseName(), server + QLatin1Char(':') + built.currentDb);
        QCOMPARE(tdm.clienteCampo(QStringLiteral("MEXER")), QStringLiteral("2015"));
        QCOMPARE(mexer(tdm.ConexaoSeg.database()), QStringLiteral("2016"));
        QVERIFY(dialogs.shown.isEmpty());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstUdm)
#include "tst_udm.moc"
