// Dependencies point one way: no file of src/ reaches itself through the files it
// includes, and no subsystem folder reaches itself through the others. A file is a
// header with its source (X.h and X.cpp), so a source that includes the header of a
// file that includes its own header is a circle too.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>

class TstDependencias : public QObject
{
    Q_OBJECT

    using Grafo = QHash<QString, QSet<QString>>;

    // Each file (or, per folder, each subsystem) and the ones its includes name.
    static Grafo inclusoes(const QString &src, bool porPasta)
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
        auto no = [porPasta](const QString &caminho) {
            const QString semExtensao = caminho.left(caminho.lastIndexOf(QLatin1Char('.')));
            return porPasta ? semExtensao.section(QLatin1Char('/'), 0, 0) : semExtensao;
        };
        Grafo grafo;
        QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            const QString de = no(QDir(src).relativeFilePath(arquivo));
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QSet<QString> &para = grafo[de];
            for (const QRegularExpressionMatch &m : include.globalMatch(QString::fromUtf8(f.readAll()))) {
                const QString alvo = m.captured(1);
                if (QFileInfo::exists(src + QLatin1Char('/') + alvo) && no(alvo) != de)
                    para.insert(no(alvo));
            }
        }
        return grafo;
    }

    // Every circle, each as the path that leaves a node and comes back to it.
    static QStringList circulos(const Grafo &grafo)
    {
        QStringList achados;
        QHash<QString, int> estado;  // 1 on the current path, 2 done
        QStringList caminho;
        std::function<void(const QString &)> visita = [&](const QString &no) {
            estado[no] = 1;
            caminho << no;
            QStringList seguintes = grafo.value(no).values();
            seguintes.sort();
            for (const QString &s : std::as_const(seguintes)) {
                if (estado.value(s) == 1)
                    achados << (caminho.mid(caminho.indexOf(s)) << s).join(QStringLiteral(" -> "));
                else if (estado.value(s) == 0)
                    visita(s);
            }
            caminho.removeLast();
            estado[no] = 2;
        };
        QStringList nos = grafo.keys();
        nos.sort();
        for (const QString &no : std::as_const(nos)) {
            if (estado.value(no) == 0)
                visita(no);
        }
        return achados;
    }

private Q_SLOTS:
    void semCirculos_data()
    {
        QTest::addColumn<bool>("porPasta");
        QTest::newRow("files") << false;
        QTest::newRow("subsystem folders") << true;
    }

    void semCirculos()
    {
        QFETCH(bool, porPasta);
        const QString src = qEnvironmentVariable("SIOPE_SOURCE_DIR") + QStringLiteral("/src");
        const Grafo grafo = inclusoes(src, porPasta);
        QVERIFY2(grafo.contains(porPasta ? QStringLiteral("generation") : QStringLiteral("generation/GeracaoAnual")),
                 qPrintable(src));
        const QStringList achados = circulos(grafo);
        QVERIFY2(achados.isEmpty(), qPrintable(achados.join(u'\n')));
    }

    // The check itself finds a circle through a header and the other file's source.
    void achaCirculoEntreCabecalhoEFonte()
    {
        QTemporaryDir pasta;
        auto escreve = [&](const QString &nome, const QByteArray &texto) {
            QDir().mkpath(QFileInfo(pasta.filePath(nome)).path());
            QFile f(pasta.filePath(nome));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(texto);
        };
        escreve(QStringLiteral("a/A.h"), "#pragma once\n");
        escreve(QStringLiteral("a/A.cpp"), "#include \"a/A.h\"\n#include \"b/B.h\"\n");
        escreve(QStringLiteral("b/B.h"), "#pragma once\n#include <QString>\n");
        escreve(QStringLiteral("b/B.cpp"), "#include \"b/B.h\"\n  #include \"a/A.h\"\n");
        QCOMPARE(circulos(inclusoes(pasta.path(), false)), QStringList{QStringLiteral("a/A -> b/B -> a/A")});
        QCOMPARE(circulos(inclusoes(pasta.path(), true)), QStringList{QStringLiteral("a -> b -> a")});
    }
};

QTEST_GUILESS_MAIN(TstDependencias)
#include "tst_dependencias.moc"
