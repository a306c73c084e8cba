// Every file the program writes: a failure at any step leaves the old file as it was,
// leaves nothing behind and names the file and the reason.
#include "base/DurableFile.h"
#include "common/DiscoPequeno.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

class TstDurableFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString caminho() const { return m_dir.filePath(QStringLiteral("DADOS.XML")); }

    static QByteArray conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static void grava(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    QStringList arquivos() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void cleanup()
    {
        DurableFile::clearInjectedFailures();
        QFile::remove(caminho());
    }

    void substituiOArquivoInteiro()
    {
        grava(caminho(), "antigo");
        QVERIFY(QFile::setPermissions(caminho(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        DurableFile arquivo(caminho());
        arquivo.open();
        arquivo.write("novo ");
        arquivo.write("conteúdo");
        // Until the commit the old file is what a reader finds.
        QCOMPARE(conteudo(caminho()), QByteArray("antigo"));
        arquivo.commit();
        QCOMPARE(conteudo(caminho()), QByteArray("novo conteúdo"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(caminho()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        QCOMPARE(arquivos(), QStringList{QStringLiteral("DADOS.XML")});
    }

    void arquivoNaoConcluidoNaoDeixaRastro()
    {
        grava(caminho(), "antigo");
        {
            DurableFile arquivo(caminho());
            arquivo.open();
            arquivo.write("pela metade");
        }
        QCOMPARE(conteudo(caminho()), QByteArray("antigo"));
        QCOMPARE(arquivos(), QStringList{QStringLiteral("DADOS.XML")});
    }

    void falhaMantemOArquivoAnterior_data()
    {
        QTest::addColumn<int>("passo");
        QTest::addColumn<int>("erro");
        QTest::addColumn<bool>("haviaArquivo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("folder without permission") << int(DurableFile::Step::Open) << EACCES << true
                                                   << "sem permissão para gravar na pasta";
        QTest::newRow("full disk") << int(DurableFile::Step::Write) << ENOSPC << true << "não há espaço livre no disco";
        QTest::newRow("full disk, new file") << int(DurableFile::Step::Write) << ENOSPC << false
                                             << "não há espaço livre no disco";
        QTest::newRow("quota") << int(DurableFile::Step::Write) << EDQUOT << true
                               << "a cota de disco do usuário foi excedida";
        QTest::newRow("delayed failure at fsync") << int(DurableFile::Step::Sync) << EIO << true
                                                  << "erro de leitura ou gravação no disco";
        QTest::newRow("rename refused") << int(DurableFile::Step::Rename) << EROFS << true << "o disco só permite leitura";
    }

    void falhaMantemOArquivoAnterior()
    {
        QFETCH(int, passo);
        QFETCH(int, erro);
        QFETCH(bool, haviaArquivo);
        QFETCH(QString, motivo);
        if (haviaArquivo)
            grava(caminho(), "antigo");
        DurableFile::injectFailure(QStringLiteral("DADOS.XML"), DurableFile::Step(passo), erro);
        QString mensagem;
        try {
            DurableFile::writeFile(caminho(), "novo");
        } catch (const FileWriteError &e) {
            mensagem = e.message();
        }
        QString esperada = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(caminho(), motivo);
        if (haviaArquivo)
            esperada += QStringLiteral("\r\nO arquivo anterior foi mantido como estava.");
        QCOMPARE(mensagem, esperada);
        QCOMPARE(conteudo(caminho()), haviaArquivo ? QByteArray("antigo") : QByteArray("<missing>"));
        QCOMPARE(arquivos(), haviaArquivo ? QStringList{QStringLiteral("DADOS.XML")} : QStringList());
    }

    void pastaInexistente()
    {
        const QString dentro = m_dir.filePath(QStringLiteral("nao/existe.xml"));
        QVERIFY_THROWS_EXCEPTION(FileWriteError, DurableFile::writeFile(dentro, "x"));
        try {
            DurableFile::writeFile(dentro, "x");
        } catch (const FileWriteError &e) {
            QCOMPARE(e.message(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta não existe.").arg(dentro));
        }
    }

    // A real file system that fills up: the write that does not fit fails and the
    // old file survives, where a plain rewrite would have emptied it.
    void discoPequenoDeVerdade()
    {
        const QString pasta = m_dir.filePath(QStringLiteral("pequeno"));
        QVERIFY(QDir().mkpath(pasta));
        QByteArray depois;
        QStringList sobras;
        QString mensagem;
        const QByteArray antigo(4096, 'a');
        const QString alvo = pasta + QStringLiteral("/LISTA.XML");
        {
            const DiscoPequeno disco(pasta);
            if (!disco.montado())
                QSKIP(qPrintable(disco.motivo()));
            // The old file takes one of the two pages; the new one needs three.
            grava(alvo, antigo);
            try {
                DurableFile::writeFile(alvo, QByteArray(3 * 4096, 'b'));
            } catch (const FileWriteError &e) {
                mensagem = e.message();
            }
            depois = conteudo(alvo);
            sobras = QDir(pasta).entryList(QDir::Files | QDir::Hidden);
        }
        QCOMPARE(mensagem, QStringLiteral("Não foi possível gravar o arquivo \"%1\": não há espaço livre no disco.\r\n"
                                          "O arquivo anterior foi mantido como estava.")
                               .arg(alvo));
        QVERIFY(depois == antigo);
        QCOMPARE(sobras, QStringList{QStringLiteral("LISTA.XML")});
    }
};

QTEST_GUILESS_MAIN(TstDurableFile)
#include "tst_durablefile.moc"
