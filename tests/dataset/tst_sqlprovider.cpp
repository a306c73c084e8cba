#include "dataset/ClientDataSet.h"
#include "dataset/SqlProvider.h"
#include "dataset/TextoSql.h"
#include "base/Errors.h"
#include "firebird/Firebird.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The revenue grid's statement, with a parameter used twice.
const QString revenueStatement = QStringLiteral(R"(
SELECT
  RECDIS.CONTA_SIOPE,
  RECDIS.FICHA,
  RECDIS.CODRE,
  RECTAB.NOMRE,
  RECDIS.EXTRA
FROM RECDIS
INNER JOIN RECTAB ON RECTAB.CODRE = RECDIS.CODRE
WHERE (RECDIS.EXTRA = :EXTRA) AND (RECDIS.FICHA BETWEEN :MINIMA AND :MINIMA + 100)
ORDER BY RECDIS.FICHA)");

} // namespace

// Every test gets a fresh embedded Firebird database with a small copy of the revenue tables.
class TstSqlProvider : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    int m_serial = 0;

    void exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text() + " in " + sql));
    }

    QVariant dbValue(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql) || !query.next())
            return QStringLiteral("<erro: %1>").arg(query.lastError().text());
        return query.isNull(0) ? QVariant() : query.value(0);
    }

    QStringList codesInDatabase(const QString &table = QStringLiteral("RECDIS"))
    {
        QStringList codes;
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("SELECT FICHA, CONTA_SIOPE FROM %1 ORDER BY FICHA").arg(table));
        while (query.next())
            codes << query.value(0).toString() + u'=' + (query.isNull(1) ? QStringLiteral("~") : query.value(1).toString());
        return codes;
    }

    void loadRevenues(ClientDataSet &ds, SqlProvider &provider)
    {
        provider.open(ds, revenueStatement, {{"EXTRA", "N"}, {"MINIMA", 1}});
    }

    static void setCode(ClientDataSet &ds, int ficha, const QVariant &code)
    {
        QVERIFY(ds.locate({"FICHA"}, {ficha}));
        QVERIFY(ds.edit());
        ds.setValue("CONTA_SIOPE", code);
        ds.post();
    }

    static SqlProvider revenueProvider(const QSqlDatabase &db)
    {
        SqlProvider provider(db);
        provider.setUpdateTable("RECDIS");
        provider.setKeyFields({"FICHA"});
        provider.setUpdatableFields({"CONTA_SIOPE"});
        return provider;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        const QString path = m_dir.filePath(QStringLiteral("PROVEDOR%1.FDB").arg(++m_serial));
        QProcess isql;
        isql.start("isql-fb", {"-q"});
        QVERIFY2(isql.waitForStarted(), "isql-fb is needed (firebird3.0-utils)");
        isql.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n").arg(path).toUtf8());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        QCOMPARE(isql.exitCode(), 0);

        m_db = QSqlDatabase::addDatabase(registerFirebirdDriver(), QStringLiteral("provedor%1").arg(m_serial));
        m_db.setDatabaseName(path);
        m_db.setUserName("SYSDBA");
        QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
        exec("CREATE TABLE RECTAB (CODRE VARCHAR(25) NOT NULL PRIMARY KEY, NOMRE VARCHAR(60) NOT NULL)");
        exec("CREATE TABLE RECDIS (FICHA INTEGER NOT NULL PRIMARY KEY, CODRE VARCHAR(25) NOT NULL, "
             "CONTA_SIOPE VARCHAR(25), EXTRA CHAR(1), "
             "CONSTRAINT SIOPE_VALIDA CHECK (CONTA_SIOPE IS NULL OR CONTA_SIOPE <> 'RECUSADO'))");
        exec("CREATE TABLE RECORC_DEDUCOES (FICHA INTEGER NOT NULL, CODRE_REF VARCHAR(25) NOT NULL, "
             "CONTA_SIOPE VARCHAR(25), PRIMARY KEY (FICHA, CODRE_REF))");
        exec("INSERT INTO RECTAB VALUES ('1112.01', 'Imposto Predial')");
        exec("INSERT INTO RECTAB VALUES ('1112.02', 'Educação Básica')");
        exec("INSERT INTO RECTAB VALUES ('1113  ', 'Taxas')");
        exec("INSERT INTO RECDIS VALUES (1, '1112.01', NULL, 'N')");
        exec("INSERT INTO RECDIS VALUES (2, '1112.02', '411', 'N')");
        exec("INSERT INTO RECDIS VALUES (3, '1113  ', NULL, 'N')");
        exec("INSERT INTO RECDIS VALUES (4, '1112.01', NULL, 'S')");
        exec("INSERT INTO RECORC_DEDUCOES VALUES (7, '9510.01', NULL)");
        exec("INSERT INTO RECORC_DEDUCOES VALUES (7, '9510.02', NULL)");
    }

    void cleanup()
    {
        const QString name = m_db.connectionName();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void loadsFieldsAndRows()
    {
        ClientDataSet ds;
        SqlProvider provider(m_db);
        loadRevenues(ds, provider);

        QStringList fields;
        for (const FieldDef &f : ds.fields())
            fields << QStringLiteral("%1:%2:%3%4").arg(f.name).arg(int(f.type)).arg(f.size).arg(f.required ? ":R" : "");
        QCOMPARE(fields, QStringList({"CONTA_SIOPE:0:25", "FICHA:4:0:R", "CODRE:0:25:R", "NOMRE:0:60:R", "EXTRA:1:1"}));
        QCOMPARE(ds.rowCount(), 3);  // FICHA 4 is extra-budgetary
        QCOMPARE(ds.text("EXTRA"), QString("N"));
        QVERIFY(ds.locate({"FICHA"}, {2}));
        QCOMPARE(ds.text("NOMRE"), QString::fromUtf8("Educação Básica"));
        QCOMPARE(ds.text("CONTA_SIOPE"), QString("411"));
        QVERIFY(ds.locate({"FICHA"}, {3}));
        QCOMPARE(ds.text("CODRE"), QString("1113  "));
        QVERIFY(ds.isNull("CONTA_SIOPE"));
        QCOMPARE(ds.changeCount(), 0);

        provider.setTrimmedFields({"codre"});
        loadRevenues(ds, provider);
        QVERIFY(ds.locate({"FICHA"}, {3}));
        QCOMPARE(ds.text("CODRE"), QString("1113"));
    }

    // A column's width is its characters, whatever its set's bytes per character: the
    // year of a NONE VARCHAR(4) keeps its four digits.
    // A CHAR column comes padded to its width in characters, whatever its set, and
    // keeps the padding through a declared fixed-width field too.
    void charValuesKeepTheirPadding_data()
    {
        QTest::addColumn<QString>("set");
        for (const char *set : {"NONE", "WIN1252", "ISO8859_1", "UTF8"})
            QTest::newRow(set) << QString::fromLatin1(set);
    }

    void charValuesKeepTheirPadding()
    {
        QFETCH(QString, set);
        exec(QStringLiteral("CREATE TABLE CODIGOS (FICHA INTEGER NOT NULL PRIMARY KEY, CODIGO CHAR(8) CHARACTER SET %1)")
                 .arg(set));
        QSqlQuery insert(m_db);
        QVERIFY(insert.prepare("INSERT INTO CODIGOS VALUES (1, ?)"));
        insert.bindValue(0, QString::fromUtf8("ÇÃ1"));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        for (const FieldDefs &fields : {FieldDefs{}, FieldDefs{FieldDef::integer("FICHA"), FieldDef::fixedText("CODIGO", 8)}}) {
            ClientDataSet ds;
            SqlProvider provider(m_db);
            provider.setFieldDefs(fields);
            provider.open(ds, QStringLiteral("SELECT FICHA, CODIGO FROM CODIGOS"));
            QCOMPARE(int(ds.fieldDef(1).type), int(FieldType::FixedText));
            QCOMPARE(ds.valueAt(0, 1).toString(), QString::fromUtf8("ÇÃ1     "));
            QCOMPARE(ds.fieldDef(1).characterSet.name, set);
        }
    }

    // Each column's character set, learned with the rows, decides what a save may write
    // into it: a row whose new text the set cannot hold is refused with a message naming
    // the character, the field and the row, and no row of the save is sent, not even the
    // ones that could go (the statements below run without a transaction, each
    // committed at once).
    void aSaveChecksEveryValueAgainstItsColumnFirst_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("recusa");  // the message; empty when the save goes
        const QString semLugar = QStringLiteral("Não é possível gravar o caractere %1 no campo CONTA_SIOPE (FICHA 2): o "
                                                "conjunto de caracteres %2 do banco de dados não o contém.");
        QTest::newRow("NONE, Windows-1252 letters") << "NONE" << QString::fromUtf8("Ç€É") << QString();
        QTest::newRow("NONE, a letter Windows-1252 lacks")
            << "NONE" << QString::fromUtf8("Çā") << semLugar.arg(QString::fromUtf8("\"ā\" (U+0101)"), "NONE");
        QTest::newRow("WIN1252, the euro") << "WIN1252" << QString::fromUtf8("4€") << QString();
        QTest::newRow("WIN1252, a Chinese letter")
            << "WIN1252" << QString::fromUtf8("41中") << semLugar.arg(QString::fromUtf8("\"中\" (U+4E2D)"), "WIN1252");
        QTest::newRow("ISO8859_1, Latin letters") << "ISO8859_1" << QString::fromUtf8("ÇÃ") << QString();
        QTest::newRow("ISO8859_1, the euro Latin-1 lacks")
            << "ISO8859_1" << QString::fromUtf8("4€") << semLugar.arg(QString::fromUtf8("\"€\" (U+20AC)"), "ISO8859_1");
        QTest::newRow("UTF8, any letter") << "UTF8" << QString::fromUtf8("ā中😀") << QString();
    }

    void aSaveChecksEveryValueAgainstItsColumnFirst()
    {
        QFETCH(QString, set);
        QFETCH(QString, texto);
        QFETCH(QString, recusa);
        exec(QStringLiteral("CREATE TABLE CODIGOS (FICHA INTEGER NOT NULL PRIMARY KEY, CONTA_SIOPE VARCHAR(10) CHARACTER SET %1)")
                 .arg(set));
        exec("INSERT INTO CODIGOS VALUES (1, 'A')");
        exec("INSERT INTO CODIGOS VALUES (2, 'B')");
        exec("INSERT INTO CODIGOS VALUES (3, 'C')");
        ClientDataSet ds;
        SqlProvider provider(m_db);
        provider.setUpdateTable("CODIGOS");
        provider.setKeyFields({"FICHA"});
        QStringList erros;
        provider.setReconcileHandler([&](ClientDataSet &, int, const QString &erro) {
            erros << erro;
            return SqlProvider::ReconcileAction::KeepPending;
        });
        provider.open(ds, QStringLiteral("SELECT FICHA, CONTA_SIOPE FROM CODIGOS ORDER BY FICHA"));
        QCOMPARE(ds.fieldDef(1).characterSet.name, set);
        for (const auto &[ficha, codigo] : {std::pair{1, QStringLiteral("X")}, std::pair{2, texto}}) {
            QVERIFY(ds.locate({"FICHA"}, {ficha}));
            QVERIFY(ds.edit());
            ds.setValue("CONTA_SIOPE", codigo);
            ds.post();
        }
        const int recusadas = provider.applyUpdates(ds);
        if (recusa.isEmpty()) {
            QCOMPARE(recusadas, 0);
            QCOMPARE(erros, QStringList());
            QCOMPARE(codesInDatabase("CODIGOS"), (QStringList{"1=X", "2=" + texto, "3=C"}));
        } else {
            QCOMPARE(recusadas, 1);
            QCOMPARE(erros, QStringList{recusa});
            QCOMPARE(codesInDatabase("CODIGOS"), (QStringList{"1=A", "2=B", "3=C"}));
            QVERIFY(provider.acceptedRecords().isEmpty());
            QCOMPARE(ds.changeCount(), 2);
        }
    }

    // A value pasted into a statement selects its row in a column of any set: the
    // statement goes as Windows-1252 on a connection with no set, so a plain literal
    // holds other letters only for NONE and Windows-1252 columns.
    void literalsSelectTheirRowInEveryColumnSet_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("texto");
        QTest::newRow("NONE") << "NONE" << QString::fromUtf8("Ç'É");
        QTest::newRow("WIN1252") << "WIN1252" << QString::fromUtf8("Ç'€");
        QTest::newRow("ISO8859_1") << "ISO8859_1" << QString::fromUtf8("Ç'É");
        QTest::newRow("UTF8, Windows-1252 letters") << "UTF8" << QString::fromUtf8("Ç'€");
        QTest::newRow("UTF8, other letters") << "UTF8" << QString::fromUtf8("ā'中");
        QTest::newRow("UTF8, plain") << "UTF8" << QStringLiteral("20'1");
    }

    void literalsSelectTheirRowInEveryColumnSet()
    {
        QFETCH(QString, set);
        QFETCH(QString, texto);
        exec(QStringLiteral("CREATE TABLE VINCULOS (V VARCHAR(10) CHARACTER SET %1, C CHAR(6) CHARACTER SET %1)").arg(set));
        QSqlQuery insert(m_db);
        QVERIFY(insert.prepare("INSERT INTO VINCULOS VALUES (?, ?)"));
        insert.bindValue(0, texto);
        insert.bindValue(1, texto);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        exec("INSERT INTO VINCULOS VALUES ('x', 'x')");
        const QStringList condicoes{
            QStringLiteral("V = ") + literalSql(texto),
            QStringLiteral("C = ") + literalSql(texto),
            QStringLiteral("C = ") + literalSql(texto + QStringLiteral("  ")),
            QStringLiteral("V LIKE ") + literalSql(texto.left(2) + QLatin1Char('%')),
            QStringLiteral("(V||C) IN (") + literalSql(QStringLiteral("y")) + QLatin1Char(',')
                + literalSql(texto + texto) + QLatin1Char(')'),
        };
        for (const QString &condicao : condicoes)
            QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM VINCULOS WHERE ") + condicao).toString(),
                     QStringLiteral("1"));
    }

    // Plain text goes as the statements have always written it; the list reader gives
    // back every value whatever form its literal took.
    void literalForms_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "2010001" << "'2010001'";
        QTest::newRow("apostrophe") << "4'1%" << "'4''1%'";
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("Windows-1252") << QString::fromUtf8("2Ç7'") << QString::fromUtf8("_WIN1252 '2Ç7'''");
        QTest::newRow("beyond Windows-1252") << QString::fromUtf8("ā'") << "_UTF8 x'C48127'";
    }

    void literalForms()
    {
        QFETCH(QString, texto);
        QFETCH(QString, literal);
        QCOMPARE(literalSql(texto), literal);
        const QString lista = literalSql(QStringLiteral("a")) + QLatin1Char(',') + literal + QLatin1Char(',')
                              + literalSql(QString::fromUtf8("€"));
        QCOMPARE(valoresDaListaSql(lista), (QStringList{"a", texto, QString::fromUtf8("€")}));
    }

    void widthsInCharacters_data()
    {
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<int>("type");
        QTest::newRow("NONE VARCHAR") << QStringLiteral("VARCHAR(4) CHARACTER SET NONE") << int(FieldType::Text);
        QTest::newRow("NONE CHAR") << QStringLiteral("CHAR(4) CHARACTER SET NONE") << int(FieldType::FixedText);
        QTest::newRow("WIN1252 VARCHAR") << QStringLiteral("VARCHAR(4)") << int(FieldType::Text);
        QTest::newRow("UTF8 VARCHAR") << QStringLiteral("VARCHAR(4) CHARACTER SET UTF8") << int(FieldType::Text);
        QTest::newRow("UTF8 CHAR") << QStringLiteral("CHAR(4) CHARACTER SET UTF8") << int(FieldType::FixedText);
    }

    void widthsInCharacters()
    {
        QFETCH(QString, declaration);
        QFETCH(int, type);
        exec(QStringLiteral("CREATE TABLE EXERCICIO (ANO %1)").arg(declaration));
        exec("INSERT INTO EXERCICIO VALUES ('2015')");
        ClientDataSet ds;
        SqlProvider(m_db).open(ds, QStringLiteral("SELECT ANO FROM EXERCICIO"));
        QCOMPARE(int(ds.fieldDef(0).type), type);
        QCOMPARE(ds.fieldDef(0).size, 4);
        QCOMPARE(ds.valueAt(0, 0).toString(), QStringLiteral("2015"));
    }

    void declaredFieldsWin()
    {
        ClientDataSet ds;
        SqlProvider provider(m_db);
        provider.setFieldDefs({FieldDef::integer("FICHA", true), FieldDef::fixedText("CODRE", 4), FieldDef::text("CONTA_SIOPE", 25)});
        provider.setReadOnly(true);
        loadRevenues(ds, provider);
        QCOMPARE(ds.fieldCount(), 3);
        QCOMPARE(ds.fieldDef(1).name, QString("CODRE"));
        QCOMPARE(ds.valueAt(0, 1).toString(), QString("1112"));  // cut to the declared width
        QVERIFY(!ds.edit());

        provider.setFieldDefs({FieldDef::integer("NAO_HA")});
        QVERIFY_THROWS_EXCEPTION(SiopeError, loadRevenues(ds, provider));
        QCOMPARE(ds.fieldCount(), 3);
    }

    void failingStatementLeavesTheDataSet()
    {
        ClientDataSet ds;
        SqlProvider provider(m_db);
        loadRevenues(ds, provider);
        setCode(ds, 1, "4111");
        try {
            provider.open(ds, "SELECT * FROM RECDISX");
            QFAIL("the statement ran");
        } catch (const SiopeError &error) {
            QVERIFY2(error.message().contains("RECDISX"), qPrintable(error.message()));
        }
        QCOMPARE(ds.rowCount(), 3);
        QCOMPARE(ds.changeCount(), 1);
    }

    // A save whose transaction is rolled back keeps every row pending; the next save sends them all.
    void refusedRowRollbackThenSaveAgain()
    {
        ClientDataSet ds;
        SqlProvider provider = revenueProvider(m_db);
        QStringList refusals;
        provider.setReconcileHandler([&](ClientDataSet &data, int record, const QString &error) {
            refusals << data.recordValue(record, data.field("FICHA")).toString() + u':' + error;
            return SqlProvider::ReconcileAction::KeepPending;
        });
        loadRevenues(ds, provider);
        setCode(ds, 1, "4111");
        setCode(ds, 2, "RECUSADO");
        setCode(ds, 3, "4'1%");  // bound, never pasted into the statement
        QCOMPARE(ds.changeCount(), 3);

        QVERIFY(m_db.transaction());
        QCOMPARE(provider.applyUpdates(ds), 1);
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith("2:") && refusals.first().contains("SIOPE_VALIDA"), qPrintable(refusals.first()));
        QCOMPARE(provider.acceptedRecords().size(), 2);
        QVERIFY(m_db.rollback());

        QCOMPARE(ds.changeCount(), 3);
        QCOMPARE(codesInDatabase(), QStringList({"1=~", "2=411", "3=~", "4=~"}));

        setCode(ds, 2, "4112");
        QVERIFY(m_db.transaction());
        QCOMPARE(provider.applyUpdates(ds), 0);
        QVERIFY(m_db.commit());
        ds.mergeChangeLog();
        QCOMPARE(ds.changeCount(), 0);
        QCOMPARE(codesInDatabase(), QStringList({"1=4111", "2=4112", "3=4'1%", "4=~"}));
        QCOMPARE(refusals.size(), 1);
    }

    void reconcileChoice_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("codeAfter");
        QTest::addColumn<int>("pendingAfter");
        QTest::newRow("keep pending") << int(SqlProvider::ReconcileAction::KeepPending) << "RECUSADO" << 2;
        QTest::newRow("cancel the change") << int(SqlProvider::ReconcileAction::CancelChange) << "411" << 1;
    }
    void reconcileChoice()
    {
        QFETCH(int, action);
        QFETCH(QString, codeAfter);
        QFETCH(int, pendingAfter);
        ClientDataSet ds;
        SqlProvider provider = revenueProvider(m_db);
        provider.setReconcileHandler([&](ClientDataSet &, int, const QString &) { return SqlProvider::ReconcileAction(action); });
        loadRevenues(ds, provider);
        setCode(ds, 1, "4111");
        setCode(ds, 2, "RECUSADO");
        QCOMPARE(provider.applyUpdates(ds), 1);  // no transaction: the accepted row is committed at once
        QVERIFY(ds.locate({"FICHA"}, {2}));
        QCOMPARE(ds.text("CONTA_SIOPE"), codeAfter);
        QCOMPARE(ds.changeCount(), pendingAfter);
    }

    // Only the changed column is written, and the row is found by its key alone.
    void whereKeyOnly()
    {
        ClientDataSet ds;
        SqlProvider provider = revenueProvider(m_db);
        loadRevenues(ds, provider);
        exec("UPDATE RECDIS SET CODRE = '1112.02' WHERE FICHA = 1");  // someone else, meanwhile
        setCode(ds, 1, "4111");
        setCode(ds, 2, QVariant());  // "Limpar Campo": written as NULL
        QVERIFY(ds.locate({"FICHA"}, {3}));
        ds.edit();
        ds.setValue("NOMRE", "mudado só aqui");  // not updatable: nothing to send for this row
        ds.post();
        QCOMPARE(ds.changeCount(), 3);

        QCOMPARE(provider.applyUpdates(ds), 0);
        QCOMPARE(provider.acceptedRecords().size(), 3);
        QCOMPARE(codesInDatabase(), QStringList({"1=4111", "2=~", "3=~", "4=~"}));
        QCOMPARE(dbValue("SELECT CODRE FROM RECDIS WHERE FICHA = 1").toString(), QString("1112.02"));
        QCOMPARE(dbValue("SELECT NOMRE FROM RECTAB WHERE CODRE = '1113'").toString(), QString("Taxas"));
    }

    // Rows changed in the grid's order reach the database in the order of their keys
    // when asked: a trigger numbers the updates as they arrive.
    void applyInKeyOrder_data()
    {
        QTest::addColumn<bool>("inKeyOrder");
        QTest::addColumn<QStringList>("arrival");
        QTest::newRow("record order") << false << QStringList{"4", "3", "1"};
        QTest::newRow("key order") << true << QStringList{"1", "3", "4"};
    }

    void applyInKeyOrder()
    {
        QFETCH(bool, inKeyOrder);
        QFETCH(QStringList, arrival);
        exec("CREATE TABLE CHEGADA (N INTEGER, FICHA INTEGER)");
        exec("CREATE SEQUENCE GEN_CHEGADA");
        exec("CREATE TRIGGER TAU_RECDIS FOR RECDIS AFTER UPDATE AS BEGIN "
             "INSERT INTO CHEGADA VALUES (NEXT VALUE FOR GEN_CHEGADA, NEW.FICHA); END");
        ClientDataSet ds;
        SqlProvider provider = revenueProvider(m_db);
        provider.setApplyInKeyOrder(inKeyOrder);
        provider.open(ds, "SELECT FICHA, CODRE, CONTA_SIOPE FROM RECDIS ORDER BY FICHA DESC");
        for (int ficha : {3, 1, 4})
            setCode(ds, ficha, "4111");
        QCOMPARE(provider.applyUpdates(ds), 0);
        QStringList chegada;
        QSqlQuery query(m_db);
        QVERIFY(query.exec("SELECT FICHA FROM CHEGADA ORDER BY N"));
        while (query.next())
            chegada << query.value(0).toString();
        QCOMPARE(chegada, arrival);
        QCOMPARE(codesInDatabase(), QStringList({"1=4111", "2=411", "3=4111", "4=4111"}));
    }

    void compositeKeyAndVanishedRow()
    {
        ClientDataSet ds;
        SqlProvider provider(m_db);
        provider.setUpdateTable("RECORC_DEDUCOES");
        provider.setKeyFields({"FICHA", "CODRE_REF"});
        provider.setUpdatableFields({"CONTA_SIOPE"});
        QString refusal;
        provider.setReconcileHandler([&](ClientDataSet &, int, const QString &error) {
            refusal = error;
            return SqlProvider::ReconcileAction::KeepPending;
        });
        provider.open(ds, "SELECT FICHA, CODRE_REF, CONTA_SIOPE FROM RECORC_DEDUCOES ORDER BY CODRE_REF");
        exec("DELETE FROM RECORC_DEDUCOES WHERE CODRE_REF = '9510.01'");
        for (const char *ref : {"9510.01", "9510.02"}) {
            QVERIFY(ds.locate({"FICHA", "CODRE_REF"}, {7, ref}));
            ds.edit();
            ds.setValue("CONTA_SIOPE", "4951");
            ds.post();
        }
        QCOMPARE(provider.applyUpdates(ds), 1);
        QVERIFY2(refusal.contains(QStringLiteral("não encontrado")), qPrintable(refusal));
        QCOMPARE(dbValue("SELECT CONTA_SIOPE FROM RECORC_DEDUCOES WHERE FICHA = 7 AND CODRE_REF = '9510.02'").toString(), QString("4951"));
    }

    // An insert needs no key fields: a table may have none.
    void insertedRowBecomesInsert_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("with key fields") << QStringList{"FICHA"};
        QTest::newRow("without key fields") << QStringList{};
    }

    void insertedRowBecomesInsert()
    {
        QFETCH(QStringList, keys);
        ClientDataSet ds;
        SqlProvider provider(m_db);
        provider.setUpdateTable("RECDIS");
        provider.setKeyFields(keys);
        provider.open(ds, "SELECT FICHA, CODRE, CONTA_SIOPE, EXTRA FROM RECDIS");
        ds.append();
        ds.setValue("FICHA", 9);
        ds.setValue("CODRE", "1112.01");
        ds.setValue("EXTRA", "N");
        ds.post();
        QCOMPARE(provider.applyUpdates(ds), 0);
        QCOMPARE(dbValue("SELECT CODRE || '/' || EXTRA || '/' || COALESCE(CONTA_SIOPE, '~') FROM RECDIS WHERE FICHA = 9").toString(),
                 QString("1112.01/N/~"));
    }

    void unknownTableRefusesEveryRow()
    {
        ClientDataSet ds;
        SqlProvider provider = revenueProvider(m_db);
        provider.setUpdateTable("RECDIS_VELHA");
        QStringList errors;
        provider.setReconcileHandler([&](ClientDataSet &, int, const QString &error) {
            errors << error;
            return SqlProvider::ReconcileAction::KeepPending;
        });
        loadRevenues(ds, provider);
        setCode(ds, 1, "4111");
        setCode(ds, 3, "4113");
        QCOMPARE(provider.applyUpdates(ds), 2);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.first().contains("RECDIS_VELHA"), qPrintable(errors.first()));
        QCOMPARE(ds.changeCount(), 2);
    }

    void missingSettingsAreRefused()
    {
        ClientDataSet ds;
        SqlProvider provider(m_db);
        provider.open(ds, "SELECT FICHA, CONTA_SIOPE FROM RECDIS");
        QVERIFY_THROWS_EXCEPTION(SiopeError, provider.applyUpdates(ds));
        provider.setUpdateTable("RECDIS");
        provider.setKeyFields({"NAO_HA"});
        QVERIFY_THROWS_EXCEPTION(SiopeError, provider.applyUpdates(ds));
        // A changed row cannot be found without key fields: nothing is sent.
        provider.setKeyFields({});
        QVERIFY(ds.locate({"FICHA"}, {1}));
        ds.edit();
        ds.setValue("CONTA_SIOPE", "4111");
        ds.post();
        QVERIFY_THROWS_EXCEPTION(SiopeError, provider.applyUpdates(ds));
        QVERIFY(dbValue("SELECT CONTA_SIOPE FROM RECDIS WHERE FICHA = 1").isNull());
    }
};

QTEST_GUILESS_MAIN(TstSqlProvider)
#include "tst_sqlprovider.moc"
