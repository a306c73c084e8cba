#include "frame/Formatos.h"

#include <QtTest>

class TstFormatos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formataValor_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("thousands");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half a cent rounds up") << 0.005 << false << "0,01";
        QTest::newRow("sum carrying binary noise") << (0.1 + 0.2) << false << "0,30";
        QTest::newRow("binary below half still half") << 2.675 << false << "2,68";
        QTest::newRow("below half") << 2.674999 << false << "2,67";
        QTest::newRow("negative half away from zero") << -1.005 << false << "-1,01";
        QTest::newRow("carry into the integer part") << 9.995 << false << "10,00";
        QTest::newRow("zero") << 0.0 << false << "0,00";
        QTest::newRow("negative that rounds to zero") << -0.004 << false << "0,00";
        QTest::newRow("large without separators") << 1234567.891 << false << "1234567,89";
        QTest::newRow("thousands") << 1234567.891 << true << "1.234.567,89";
        QTest::newRow("thousands negative") << -1234.5 << true << "-1.234,50";
        QTest::newRow("three digits no separator") << 999.0 << true << "999,00";
        QTest::newRow("very small") << 1e-10 << false << "0,00";
        QTest::newRow("big exact") << 98765432109.99 << false << "98765432109,99";
    }

    void formataValor()
    {
        QFETCH(double, value);
        QFETCH(bool, thousands);
        QFETCH(QString, expected);
        QCOMPARE(::formataValor(value, 2, thousands, QLocale(QLocale::Portuguese, QLocale::Brazil)), expected);
    }

    void decimalPointFollowsTheLocale()
    {
        QCOMPARE(::formataValor(1234.5, 2, true, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("1,234.50"));
    }
};

QTEST_MAIN(TstFormatos)
#include "tst_formatos.moc"
