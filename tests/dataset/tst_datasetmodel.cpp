#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"

#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

class TstDataSetModel : public QObject
{
    Q_OBJECT

private:
    static void fill(ClientDataSet &ds, int rows)
    {
        ds.setFields({FieldDef::text("CONTA_SIOPE", 25), FieldDef::integer("FICHA", true), FieldDef::text("CODRE", 25),
                      FieldDef::floating("VALOR")});
        ds.disableControls();
        for (int i = 1; i <= rows; ++i) {
            ds.append();
            ds.setValue("CONTA_SIOPE", i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("41%1").arg(i)));
            ds.setValue("FICHA", i);
            ds.setValue("CODRE", QStringLiteral("1112.%1").arg(i, 2, 10, QLatin1Char('0')));
            ds.setValue("VALOR", i * 1.5);
            ds.post();
        }
        ds.mergeChangeLog();
        ds.first();
        ds.enableControls();
    }

    static QList<DataSetModel::Column> relationColumns()
    {
        return {{"CONTA_SIOPE", QString::fromUtf8("Código SIOPE [F2]"), 114, {}},
                {"FICHA", {}, 41, Qt::AlignLeft},
                {"CODRE", QString::fromUtf8("CÓDIGO"), 88, {}},
                {"VALOR", {}, 0, {}}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void columnsTitlesAndText()
    {
        ClientDataSet ds;
        fill(ds, 3);
        DataSetModel model(&ds);
        model.setColumns(relationColumns());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Código SIOPE [F2]"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("FICHA"));
        QCOMPARE(model.columnWidth(0), 114);
        QCOMPARE(model.columnWidth(3), 0);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("411"));
        QCOMPARE(model.data(model.index(2, 0)).toString(), QString());  // Null
        QCOMPARE(model.data(model.index(1, 3)).toString(), QString("3"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QString("1,5"));
        const auto alignment = [&](int column) {
            return model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(1), Qt::AlignLeft);   // asked for
        QCOMPARE(alignment(3), Qt::AlignRight);  // a number
        QCOMPARE(alignment(2), Qt::AlignLeft);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

        DataSetModel everyField(&ds);
        QCOMPARE(everyField.columnCount(), 4);
        QCOMPARE(everyField.headerData(2, Qt::Horizontal).toString(), QString("CODRE"));
    }

    // The window's rule decides each cell's colours: here the relation editor's.
    void cellColours_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("bold");
        QTest::newRow("odd record number") << 2 << 1 << QColor(223, 223, 206) << false;
        QTest::newRow("even record number") << 1 << 1 << QColor(249, 249, 247) << false;
        QTest::newRow("empty code") << 2 << 0 << QColor(255, 128, 128) << false;
        QTest::newRow("current row") << 0 << 2 << QColor(255, 177, 100) << true;
        QTest::newRow("current row keeps its code colour") << 0 << 0 << QColor(223, 223, 206) << true;
    }
    void cellColours()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QColor, background);
        QFETCH(bool, bold);
        ClientDataSet ds;
        fill(ds, 3);
        DataSetModel model(&ds);
        model.setColumns(relationColumns());
        model.setCellStyler([](const ClientDataSet &data, int position, int col, DataSetModel::CellStyle &style) {
            style.foreground = Qt::black;
            style.background = (position + 1) % 2 ? QColor(223, 223, 206) : QColor(249, 249, 247);
            if (col == 0 && data.valueAt(position, 0).toString().isEmpty())
                style.background = QColor(255, 128, 128);
            if (position == data.position()) {
                if (col != 0)
                    style.background = QColor(255, 177, 100);
                style.bold = true;
            }
        });
        const QModelIndex cell = model.index(row, column);
        QCOMPARE(model.data(cell, Qt::BackgroundRole).value<QColor>(), background);
        QCOMPARE(model.data(cell, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        QCOMPARE(model.data(cell, Qt::FontRole).value<QFont>().bold(), bold);
    }

    void currentRowRepaintsOldAndNew()
    {
        ClientDataSet ds;
        fill(ds, 5);
        DataSetModel model(&ds);
        QSignalSpy changed(&model, &DataSetModel::dataChanged);
        ds.setPosition(3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 3);
    }

    // A bulk edit between disableControls() and enableControls() reaches the grid as one reload.
    void bulkEditRepaintsOnce()
    {
        ClientDataSet ds;
        fill(ds, 200);
        DataSetModel model(&ds);
        QSignalSpy resets(&model, &DataSetModel::modelReset);
        QSignalSpy changed(&model, &DataSetModel::dataChanged);

        ds.disableControls();
        ds.setFilter(Filter::beginsWith("CODRE", "1112.1"));
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.setValue("CONTA_SIOPE", "4112");
            ds.post();
        }
        ds.clearFilter();
        QVERIFY(ds.locate({"CODRE"}, {"1112.10"}));
        QCOMPARE(model.rowCount(), 200);
        QCOMPARE(resets.count() + changed.count(), 0);
        ds.enableControls();

        QCOMPARE(resets.count(), 1);
        QCOMPARE(ds.changeCount(), 110);  // 1112.10 to 1112.19 and 1112.100 to 1112.199
        QCOMPARE(model.data(model.index(9, 0)).toString(), QString("4112"));
    }

    void filterChangesRowCount()
    {
        ClientDataSet ds;
        fill(ds, 30);
        DataSetModel model(&ds);
        ds.setFilter(Filter::beginsWith("CODRE", "1112.2"));
        QCOMPARE(model.rowCount(), 10);
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString("1112.20"));
        ds.clearFilter();
        QCOMPARE(model.rowCount(), 30);
    }

    void viewAndDataSetShareTheCurrentRow()
    {
        ClientDataSet ds;
        fill(ds, 50);
        DataSetModel model(&ds);
        QTableView view;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        model.bindSelection(view.selectionModel());
        QCOMPARE(view.currentIndex().row(), 0);

        ds.setPosition(30);
        QCOMPARE(view.currentIndex().row(), 30);
        QVERIFY(view.selectionModel()->isRowSelected(30, {}));

        view.setCurrentIndex(model.index(7, 2));
        QCOMPARE(ds.position(), 7);
        QCOMPARE(ds.text("FICHA"), QString("8"));

        // After a reload the view stands on the dataset's current row again.
        ds.setIndexFieldNames("CONTA_SIOPE");
        QCOMPARE(view.currentIndex().row(), ds.position());
        QCOMPARE(ds.text("FICHA"), QString("8"));
        ds.setFilter(Filter::beginsWith("CODRE", "nada"));
        QVERIFY(!view.currentIndex().isValid());
    }
};

QTEST_MAIN(TstDataSetModel)
#include "tst_datasetmodel.moc"
