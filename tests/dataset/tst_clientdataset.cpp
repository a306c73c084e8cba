#include "dataset/ClientDataSet.h"
#include "base/Errors.h"
#include "dataset/TextoSql.h"

#include <QSignalSpy>
#include <QtTest>

// Rows in the tables below are written "CODIGO:NOME" and a Null value as "~".
class TstClientDataSet : public QObject
{
    Q_OBJECT

private:
    static QVariant parsed(const QString &text) { return text == u"~" ? QVariant() : QVariant(text); }

    // CODIGO text 5 required, NOME text 10, EMPRESA integer.
    static void fillThree(ClientDataSet &ds)
    {
        ds.setFields({FieldDef::text("CODIGO", 5, true), FieldDef::text("NOME", 10), FieldDef::integer("EMPRESA")});
        const char *rows[][2] = {{"A", "alfa"}, {"B", "beta"}, {"C", "gama"}};
        for (auto &row : rows) {
            QVERIFY(ds.append());
            ds.setValue("CODIGO", row[0]);
            ds.setValue("NOME", row[1]);
            ds.post();
        }
        ds.mergeChangeLog();
    }

    static QString rowsOf(const ClientDataSet &ds)
    {
        QStringList rows;
        for (int record = 0; record < ds.recordCount(); ++record) {
            const QVariant name = ds.recordValue(record, 1);
            rows << ds.recordValue(record, 0).toString() + u':' + (name.isNull() ? QStringLiteral("~") : name.toString());
        }
        return rows.join(u'|');
    }

    static QString statusesOf(const ClientDataSet &ds)
    {
        QString result;
        for (int record = 0; record < ds.recordCount(); ++record) {
            switch (ds.recordStatus(record)) {
            case ClientDataSet::RowStatus::Unchanged: result += u'U'; break;
            case ClientDataSet::RowStatus::Modified: result += u'M'; break;
            case ClientDataSet::RowStatus::Inserted: result += u'I'; break;
            }
        }
        return result;
    }

    // Steps: "edit <position> <value of NOME>", "editcancel <position> <value>",
    // "append <CODIGO> <NOME>", "appendcancel <CODIGO>", "merge", "cancelupdates", "revert <record>".
    static void run(ClientDataSet &ds, const QString &step)
    {
        const QStringList words = step.split(u' ');
        const QString &verb = words.at(0);
        if (verb == u"edit" || verb == u"editcancel") {
            QVERIFY(ds.setPosition(words.at(1).toInt()));
            QVERIFY(ds.edit());
            ds.setValue("NOME", parsed(words.value(2)));
            verb == u"edit" ? ds.post() : ds.cancel();
        } else if (verb == u"append" || verb == u"appendcancel") {
            QVERIFY(ds.append());
            ds.setValue("CODIGO", words.at(1));
            ds.setValue("NOME", parsed(words.value(2, "~")));
            verb == u"append" ? ds.post() : ds.cancel();
        } else if (verb == u"merge") {
            ds.mergeChangeLog();
        } else if (verb == u"cancelupdates") {
            ds.cancelUpdates();
        } else if (verb == u"revert") {
            ds.revertRecord(words.at(1).toInt());
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Codes and descriptions for the filter and look-up tables.
    static void fillCodes(ClientDataSet &ds)
    {
        ds.setFields({FieldDef::fixedText("CODIGO", 30), FieldDef::text("DESCRICAO", 80), FieldDef::fixedText("CHAVE", 30),
                      FieldDef::integer("EMPRESA")});
        const struct { const char *code, *description, *key; int company; } rows[] = {
            {"4112", "Educação Infantil", "#1", 1},
            {"411", "EDUCAÇÃO especial", "N", 2},
            {"41'2", "d'Ávila 100%", "#", 2},
            {"4%12", "cem por cento", "", 3},
            {"52", "educacao basica", "#2", 0},
            {"a41", nullptr, nullptr, -1},
            {"4113", "Saúde", "#", 1},
        };
        for (const auto &row : rows) {
            QVERIFY(ds.append());
            ds.setValue("CODIGO", QString::fromUtf8(row.code));
            ds.setValue("DESCRICAO", row.description ? QVariant(QString::fromUtf8(row.description)) : QVariant());
            ds.setValue("CHAVE", row.key ? QVariant(QString::fromUtf8(row.key)) : QVariant());
            ds.setValue("EMPRESA", row.company >= 0 ? QVariant(row.company) : QVariant());
            ds.post();
        }
    }

    static QStringList viewCodes(ClientDataSet &ds)
    {
        QStringList codes;
        for (ds.first(); !ds.eof(); ds.next())
            codes << ds.text("CODIGO");
        return codes;
    }

private Q_SLOTS:
    void changeLog_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("statuses");

        QTest::newRow("edit and post") << QStringList{"edit 1 x"} << 1 << "A:alfa|B:x|C:gama" << "UMU";
        QTest::newRow("two edits of one row count once") << QStringList{"edit 1 x", "edit 1 y"} << 1 << "A:alfa|B:y|C:gama" << "UMU";
        QTest::newRow("edit cancelled") << QStringList{"editcancel 1 x"} << 0 << "A:alfa|B:beta|C:gama" << "UUU";
        QTest::newRow("post without a change") << QStringList{"edit 1 beta"} << 0 << "A:alfa|B:beta|C:gama" << "UUU";
        QTest::newRow("edited back to the original") << QStringList{"edit 1 x", "edit 1 beta"} << 0 << "A:alfa|B:beta|C:gama" << "UUU";
        QTest::newRow("set to Null") << QStringList{"edit 2 ~"} << 1 << "A:alfa|B:beta|C:~" << "UUM";
        QTest::newRow("text cut to the width") << QStringList{"edit 0 abcdefghijklmn"} << 1 << "A:abcdefghij|B:beta|C:gama" << "MUU";
        QTest::newRow("append goes to the end") << QStringList{"append D delta"} << 1 << "A:alfa|B:beta|C:gama|D:delta" << "UUUI";
        QTest::newRow("append cancelled") << QStringList{"appendcancel D"} << 0 << "A:alfa|B:beta|C:gama" << "UUU";
        QTest::newRow("edit of an appended row stays an insert") << QStringList{"append D delta", "edit 3 d2"} << 1 << "A:alfa|B:beta|C:gama|D:d2" << "UUUI";
        QTest::newRow("merge keeps the values") << QStringList{"edit 0 x", "append D", "merge"} << 0 << "A:x|B:beta|C:gama|D:~" << "UUUU";
        QTest::newRow("cancel updates restores all") << QStringList{"edit 0 x", "edit 2 y", "append D"} + QStringList{"cancelupdates"} << 0 << "A:alfa|B:beta|C:gama" << "UUU";
        QTest::newRow("revert one record") << QStringList{"edit 0 x", "edit 2 y", "revert 0"} << 1 << "A:alfa|B:beta|C:y" << "UUM";
        QTest::newRow("revert an inserted record") << QStringList{"append D", "append E", "revert 3"} << 1 << "A:alfa|B:beta|C:gama|E:~" << "UUUI";
    }
    void changeLog()
    {
        QFETCH(QStringList, steps);
        ClientDataSet ds;
        fillThree(ds);
        for (const QString &step : steps) {
            run(ds, step);
            if (QTest::currentTestFailed())
                return;
        }
        QFETCH(int, changes);
        QFETCH(QString, rows);
        QFETCH(QString, statuses);
        QCOMPARE(ds.changeCount(), changes);
        QCOMPARE(rowsOf(ds), rows);
        QCOMPARE(statusesOf(ds), statuses);
    }

    void originalValuesKeptUntilMerge()
    {
        ClientDataSet ds;
        fillThree(ds);
        run(ds, "edit 1 x");
        run(ds, "edit 1 y");
        QCOMPARE(ds.originalValue(1, 1).toString(), QString("beta"));
        ds.mergeChangeLog();
        QCOMPARE(ds.originalValue(1, 1).toString(), QString("y"));
    }

    void misuseIsRefused()
    {
        ClientDataSet ds;
        fillThree(ds);
        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.setValue("NOME", "x"));  // not editing
        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.value("NAO_EXISTE"));
        QVERIFY(ds.append());
        ds.setValue("NOME", "sem codigo");
        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.post());  // CODIGO is required
        QCOMPARE(ds.state(), ClientDataSet::State::Insert);
        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.setValue("EMPRESA", "doze"));
        ds.cancel();
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.changeCount(), 0);

        ds.setInsertAllowed(false);
        QVERIFY(!ds.append());
        ds.setReadOnly(true);
        QVERIFY(!ds.edit());
        QCOMPARE(ds.state(), ClientDataSet::State::Browse);

        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.setFields({FieldDef::text("A", 1), FieldDef::text("a", 1)}));
        QCOMPARE(ds.fieldCount(), 3);

        ClientDataSet empty;
        empty.setFields({FieldDef::integer("FICHA", true)});
        QVERIFY(!empty.edit());  // no row to edit, and none is added
        QCOMPARE(empty.recordCount(), 0);
        QVERIFY(empty.value("FICHA").isNull());
        QCOMPARE(empty.text("FICHA"), QString());
    }

    void fieldNamesIgnoreCase()
    {
        ClientDataSet ds;
        fillThree(ds);
        ds.first();
        QCOMPARE(ds.text("nome"), QString("alfa"));
        QCOMPARE(ds.fieldIndex("Empresa"), 2);
        QCOMPARE(ds.fieldIndex("EMPRESA_X"), -1);
    }

    // A CHAR value is held as the database gives it, padding included (cut only at the
    // field's width); an exact look-up needs the padding, one as the database compares
    // does not.
    void fixedTextKeepsItsPadding()
    {
        ClientDataSet ds;
        ds.setFields({FieldDef::fixedText("CATEC", 13), FieldDef::text("NOME", 10)});
        QVERIFY(ds.append());
        ds.setValue("CATEC", "3.1.90.11    ");
        ds.setValue("NOME", "nome  ");
        ds.post();
        QVERIFY(ds.append());
        ds.setValue("CATEC", "3.1.90.11.00  x");
        ds.post();
        QCOMPARE(ds.valueAt(0, 0).toString(), QString("3.1.90.11    "));
        QCOMPARE(ds.valueAt(0, 1).toString(), QString("nome  "));
        QCOMPARE(ds.valueAt(1, 0).toString(), QString("3.1.90.11.00 "));
        QCOMPARE(ds.find({"CATEC"}, {"3.1.90.11"}), -1);
        QCOMPARE(ds.find({"CATEC"}, {"3.1.90.11    "}), 0);
        QCOMPARE(ds.findAsDatabase({"CATEC"}, {"3.1.90.11"}), 0);
        QCOMPARE(ds.findAsDatabase({"CATEC", "NOME"}, {"3.1.90.11 ", "nome"}), 0);
        QCOMPARE(ds.findAsDatabase({"CATEC", "NOME"}, {"3.1.90.11", "nom"}), -1);
        QCOMPARE(ds.findAsDatabase({"CATEC"}, {"3.1.90.11.00"}), 1);
    }

    // The look-up as the database compares returns the first row of the view whose
    // texts equal the values but for trailing blanks, also where the index orders other
    // texts between two such rows (a tab sorts before the blank).
    void findAsDatabase_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("position");
        QTest::newRow("record order, without blanks") << QString() << "A" << 0;
        QTest::newRow("record order, with blanks") << QString() << "A  " << 0;
        QTest::newRow("by the code, without blanks") << "CODIGO" << "A" << 0;
        QTest::newRow("by the code, with blanks") << "CODIGO" << "A  " << 0;
        QTest::newRow("by the code, the tab is another code") << "CODIGO" << "A\t" << 1;
        QTest::newRow("by the code, missing") << "CODIGO" << "B" << -1;
    }

    void findAsDatabase()
    {
        QFETCH(QString, index);
        QFETCH(QString, wanted);
        QFETCH(int, position);
        ClientDataSet ds;
        ds.setFields({FieldDef::text("CODIGO", 5)});
        for (const char *codigo : {"A", "A\t", "A  "}) {
            QVERIFY(ds.append());
            ds.setValue("CODIGO", QString::fromLatin1(codigo));
            ds.post();
        }
        ds.setIndexFieldNames(index);
        QCOMPARE(ds.findAsDatabase({"CODIGO"}, {wanted}), position);
        if (position >= 0)
            QVERIFY(igualNoBanco(ds.valueAt(position, 0).toString(), wanted));
    }

    void navigation()
    {
        ClientDataSet ds;
        ds.setFields({FieldDef::text("CODIGO", 5)});
        QVERIFY(ds.eof() && ds.bof());
        QCOMPARE(ds.recordNumber(), 0);
        fillThree(ds);
        QStringList seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds.text("CODIGO") + QString::number(ds.recordNumber());
        QCOMPARE(seen, QStringList({"A1", "B2", "C3"}));
        QCOMPARE(ds.recordNumber(), 3);  // eof stays on the last row
        ds.prior();
        QCOMPARE(ds.text("CODIGO"), QString("B"));
        ds.last();
        QVERIFY(ds.eof());
        QVERIFY(!ds.setPosition(3));
        QCOMPARE(ds.rowCount(), 3);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("codes");

        const int begins = int(Filter::Kind::BeginsWith);
        const int contains = int(Filter::Kind::ContainsNoCase);
        const int equals = int(Filter::Kind::IntEquals);
        QTest::newRow("prefix") << "CODIGO" << begins << "41" << QStringList{"4112", "411", "41'2", "4113"};
        QTest::newRow("prefix with apostrophe") << "CODIGO" << begins << "41'" << QStringList{"41'2"};
        QTest::newRow("percent is no wildcard") << "CODIGO" << begins << "4%" << QStringList{"4%12"};
        QTest::newRow("prefix is case-sensitive") << "CODIGO" << begins << "A4" << QStringList{};
        QTest::newRow("empty prefix keeps every value") << "CODIGO" << begins << "" << QStringList{"4112", "411", "41'2", "4%12", "52", "a41", "4113"};
        QTest::newRow("prefix longer than the values") << "CODIGO" << begins << "41123" << QStringList{};
        QTest::newRow("contains regardless of a-z case") << "DESCRICAO" << contains << "EDUCA" << QStringList{"4112", "411", "52"};
        QTest::newRow("accented letters keep their case") << "DESCRICAO" << contains << QString::fromUtf8("ação") << QStringList{"4112"};
        QTest::newRow("accented upper case") << "DESCRICAO" << contains << QString::fromUtf8("AÇÃO") << QStringList{"411"};
        QTest::newRow("contains percent") << "DESCRICAO" << contains << "100%" << QStringList{"41'2"};
        QTest::newRow("contains apostrophe") << "DESCRICAO" << contains << "d'" << QStringList{"41'2"};
        QTest::newRow("percent alone is a character") << "DESCRICAO" << contains << "%" << QStringList{"41'2"};
        QTest::newRow("Null description never matches") << "DESCRICAO" << contains << "" << QStringList{"4112", "411", "41'2", "4%12", "52", "4113"};
        QTest::newRow("whole number") << "EMPRESA" << equals << "2" << QStringList{"411", "41'2"};
        QTest::newRow("zero is not Null") << "EMPRESA" << equals << "0" << QStringList{"52"};
    }
    void filters()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, codes);
        ClientDataSet ds;
        fillCodes(ds);
        Filter filter{field, Filter::Kind(kind), value, value.toLongLong()};
        ds.setFilter(filter);
        QVERIFY(ds.isFiltered());
        QCOMPARE(viewCodes(ds), codes);
        QCOMPARE(ds.rowCount(), codes.size());
        QCOMPARE(ds.recordCount(), 7);
        ds.clearFilter();
        QCOMPARE(ds.rowCount(), 7);
    }

    void postKeepsViewInStep()
    {
        ClientDataSet ds;
        fillCodes(ds);
        ds.setIndexFieldNames("CODIGO");
        ds.setFilter(Filter::beginsWith("CODIGO", "41"));
        QCOMPARE(viewCodes(ds), QStringList({"41'2", "411", "4112", "4113"}));

        // Moves within the index: the current row follows it.
        QVERIFY(ds.locate({"CODIGO"}, {"411"}));
        ds.edit();
        ds.setValue("CODIGO", "4114");
        ds.post();
        QCOMPARE(ds.text("CODIGO"), QString("4114"));
        QCOMPARE(ds.recordNumber(), 4);

        // Leaves the filter: the row disappears from the view.
        QVERIFY(ds.locate({"CODIGO"}, {"4112"}));
        ds.edit();
        ds.setValue("CODIGO", "9");
        ds.post();
        QCOMPARE(viewCodes(ds), QStringList({"41'2", "4113", "4114"}));
        ds.clearFilter();
        QCOMPARE(viewCodes(ds), QStringList({"4%12", "41'2", "4113", "4114", "52", "9", "a41"}));
    }

    void indexOrder_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("none: arrival order") << "" << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("text compared as text") << "PLANILHA" << QStringList{"6", "2", "5", "3", "4", "1"};
        QTest::newRow("three fields") << "PLANILHA;SUBFUNCAO;CODIGO" << QStringList{"6", "5", "2", "4", "3", "1"};
        QTest::newRow("whole numbers by value") << "EMPRESA;PLANILHA" << QStringList{"6", "4", "2", "3", "5", "1"};
        QTest::newRow("equal keys keep arrival order") << "SUBFUNCAO" << QStringList{"6", "5", "2", "3", "4", "1"};
        QTest::newRow("blank parts ignored") << ";PLANILHA; ;" << QStringList{"6", "2", "5", "3", "4", "1"};
    }
    void indexOrder()
    {
        QFETCH(QString, index);
        QFETCH(QStringList, order);
        ClientDataSet ds;
        ds.setFields({FieldDef::text("ID", 2), FieldDef::text("PLANILHA", 6), FieldDef::text("SUBFUNCAO", 3),
                      FieldDef::text("CODIGO", 20), FieldDef::integer("EMPRESA")});
        const struct { const char *id, *sheet, *sub, *code; int company; } rows[] = {
            {"1", "664", "361", "3319011", 10}, {"2", "10", "122", "3319011", 2}, {"3", "217", "122", "331", 2},
            {"4", "217", "122", "3", 1},         {"5", "10", "", "3319013", 10}, {"6", nullptr, nullptr, "1", -1},
        };
        for (const auto &row : rows) {
            ds.append();
            ds.setValue("ID", row.id);
            ds.setValue("PLANILHA", row.sheet ? QVariant(row.sheet) : QVariant());
            ds.setValue("SUBFUNCAO", row.sub ? QVariant(row.sub) : QVariant());
            ds.setValue("CODIGO", row.code);
            ds.setValue("EMPRESA", row.company >= 0 ? QVariant(row.company) : QVariant());
            ds.post();
        }
        ds.setIndexFieldNames(index);
        QStringList seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds.text("ID");
        QCOMPARE(seen, order);
    }

    void unknownIndexFieldIsRefused()
    {
        ClientDataSet ds;
        fillThree(ds);
        QVERIFY_THROWS_EXCEPTION(SiopeError, ds.setIndexFieldNames("CODIGO;NADA"));
    }

    void lookUp_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("found");  // CODIGO of the row found, "-" for none

        QTest::newRow("whole code") << QStringList{"CODIGO"} << QStringList{"411"} << false << "411";
        QTest::newRow("prefix only where asked") << QStringList{"CODIGO"} << QStringList{"41"} << false << "-";
        QTest::newRow("partial single key: first in view order") << QStringList{"CODIGO"} << QStringList{"411"} << true << "@first411";
        QTest::newRow("valid code: key begins with #") << QStringList{"CODIGO", "CHAVE"} << QStringList{"4112", "#"} << true << "4112";
        QTest::newRow("heading is no valid code") << QStringList{"CODIGO", "CHAVE"} << QStringList{"411", "#"} << true << "-";
        QTest::newRow("partial applies to the last key only") << QStringList{"CODIGO", "CHAVE"} << QStringList{"411", "N"} << true << "411";
        QTest::newRow("first key stays whole") << QStringList{"CODIGO", "CHAVE"} << QStringList{"41", "#"} << true << "-";
        QTest::newRow("apostrophe in a key") << QStringList{"CODIGO", "CHAVE"} << QStringList{"41'2", "#"} << true << "41'2";
        QTest::newRow("exact key without partial") << QStringList{"CODIGO", "CHAVE"} << QStringList{"4112", "#"} << false << "-";
        QTest::newRow("empty key finds the empty one") << QStringList{"CODIGO", "CHAVE"} << QStringList{"4%12", ""} << false << "4%12";
        QTest::newRow("empty matches Null text") << QStringList{"CODIGO", "CHAVE"} << QStringList{"a41", ""} << false << "a41";
        QTest::newRow("whole number key") << QStringList{"EMPRESA", "CODIGO"} << QStringList{"1", "411"} << true << "4112";
        QTest::newRow("case matters") << QStringList{"CODIGO"} << QStringList{"A41"} << false << "-";
    }
    void lookUp()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(bool, partial);
        QFETCH(QString, found);
        QVariantList keys;
        for (const QString &v : values)
            keys << v;

        // The same answers with and without an index on the first key (which takes a shortcut).
        for (const QString &index : {QString(), fields.first()}) {
            ClientDataSet ds;
            fillCodes(ds);
            ds.setIndexFieldNames(index);
            QString expected = found;
            if (found == u"@first411")
                expected = index.isEmpty() ? "4112" : "411";
            ds.last();
            const int before = ds.position();
            const int position = ds.find(fields, keys, partial);
            QCOMPARE(ds.position(), before);  // find() does not move
            QCOMPARE(position < 0 ? QString("-") : ds.valueAt(position, 0).toString(), expected);
            QCOMPARE(ds.locate(fields, keys, partial), expected != u"-");
            if (expected != u"-")
                QCOMPARE(ds.text("CODIGO"), expected);
            else
                QCOMPARE(ds.position(), before);
        }
    }

    void lookUpInFilteredView()
    {
        ClientDataSet ds;
        fillCodes(ds);
        ds.setFilter(Filter::beginsWith("CODIGO", "5"));
        QCOMPARE(ds.find({"CODIGO"}, {"411"}), -1);
        QCOMPARE(ds.find({"CODIGO"}, {"52"}), 0);
    }

    void displayUpdatesSwitchedOff()
    {
        ClientDataSet ds;
        fillThree(ds);
        QSignalSpy resets(&ds, &ClientDataSet::dataSetChanged);
        QSignalSpy rows(&ds, &ClientDataSet::rowChanged);
        QSignalSpy moves(&ds, &ClientDataSet::currentChanged);
        ds.disableControls();
        ds.disableControls();  // nested, as a bulk edit inside another
        ds.setFilter(Filter::beginsWith("CODIGO", ""));
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.setValue("NOME", "novo");
            ds.post();
        }
        ds.append();
        ds.setValue("CODIGO", "D");
        ds.post();
        ds.enableControls();
        QVERIFY(ds.controlsDisabled());
        QCOMPARE(resets.count() + rows.count() + moves.count(), 0);
        ds.enableControls();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows.count() + moves.count(), 0);
        QCOMPARE(ds.changeCount(), 4);

        ds.setPosition(1);
        ds.edit();
        ds.setValue("NOME", "outro");
        ds.post();
        QCOMPARE(rows.count(), 1);
        QCOMPARE(moves.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"
