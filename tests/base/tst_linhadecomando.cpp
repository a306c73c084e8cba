// Our benchmarks and tools answer --help with their usage and refuse a mistyped option
// or argument with a message, before any work starts (a benchmark would otherwise run
// for minutes, the builder would write databases).
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstLinhaDeComando : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void respondeOuRecusa_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("saida");
        QTest::addColumn<QString>("texto");  // in the usage (exit 0) or in the message (exit 2)

        const QStringList programas = QStringLiteral(SIOPE_PROGRAMAS).split(u'|');
        for (const QString &programa : programas) {
            const QString nome = QFileInfo(programa).fileName();
            QTest::newRow(qPrintable(nome + QStringLiteral(" --help")))
                << programa << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage:");
            QTest::newRow(qPrintable(nome + QStringLiteral(" --bogus")))
                << programa << QStringList{QStringLiteral("--bogus")} << 2 << QStringLiteral("bogus");
        }
        const auto de = [&](const char *nome) {
            for (const QString &p : programas) {
                if (QFileInfo(p).fileName() == QLatin1String(nome))
                    return p;
            }
            return QString();
        };
        const QString pasta = m_dir.filePath(QStringLiteral("nunca"));
        QTest::newRow("builder, size out of range")
            << de("siope-dbbuilder") << QStringList{QStringLiteral("--out"), pasta, QStringLiteral("--size"), QStringLiteral("401")}
            << 2 << QStringLiteral("--size");
        QTest::newRow("builder, size not a number")
            << de("siope-dbbuilder") << QStringList{QStringLiteral("--out"), pasta, QStringLiteral("--size"), QStringLiteral("cem")}
            << 2 << QStringLiteral("cem");
        QTest::newRow("builder, option without its value")
            << de("siope-dbbuilder") << QStringList{QStringLiteral("--out")} << 2 << QStringLiteral("out");
        QTest::newRow("scale benchmark, size out of range")
            << de("bench_geracao_escala") << QStringList{QStringLiteral("--size"), QStringLiteral("20")} << 2
            << QStringLiteral("--size");
        QTest::newRow("scale benchmark, no rounds")
            << de("bench_geracao_escala") << QStringList{QStringLiteral("--rodadas"), QStringLiteral("0")} << 2
            << QStringLiteral("--rodadas");
        QTest::newRow("scale benchmark, a stray argument")
            << de("bench_geracao_escala") << QStringList{QStringLiteral("grande")} << 2 << QStringLiteral("grande");
        QTest::newRow("packet benchmark, rows not a number")
            << de("bench_dataset") << QStringList{QStringLiteral("muitas")} << 2 << QStringLiteral("muitas");
        QTest::newRow("editor benchmark, one argument too many")
            << de("bench_relacionar") << QStringList{QStringLiteral("10"), QStringLiteral("a.png"), QStringLiteral("x")}
            << 2 << QStringLiteral("x");
        QTest::newRow("window walk, its folders missing") << de("siope-telas") << QStringList{} << 2
                                                           << QStringLiteral("missing");
    }

    void respondeOuRecusa()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(int, saida);
        QFETCH(QString, texto);
        QVERIFY2(QFileInfo::exists(programa), qPrintable(programa));

        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(programa, argumentos);
        QVERIFY(p.waitForStarted());
        // A program that started its work instead would go on for minutes.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not answer at once: it started its work");
        }
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), saida);
        QVERIFY2((saida == 0 ? out : err).contains(texto), qPrintable(out + err));
        if (saida == 2)
            QVERIFY2(err.contains(QStringLiteral("Usage:")), qPrintable(err));
        // Nothing was built or written.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstLinhaDeComando)
#include "tst_linhadecomando.moc"
