// Every file the program writes: a failure at any step leaves the old file as it was,
// leaves nothing behind and names the file and the reason.
#include "base/DurableFile.h"
#include "common/DiscoPequeno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

    // What a writer killed before its end (kill -9, a power cut) leaves beside the
    // file is removed by the next writer of that file; anything else stays: files
    // that only look alike, other kinds of entries, and a file a running writer holds.
    void sobrasDeGravacaoInterrompida_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("removida");
        QTest::newRow("left by a writer that never ended") << ".DADOS.XML.k3x9a0qz.tmp" << "arquivo" << true;
        QTest::newRow("digits only") << ".DADOS.XML.01234567.tmp" << "arquivo" << true;
        QTest::newRow("held by a running writer") << ".DADOS.XML.k3x9a0qz.tmp" << "presa" << false;
        QTest::newRow("suffix one letter short") << ".DADOS.XML.k3x9a0q.tmp" << "arquivo" << false;
        QTest::newRow("suffix one letter long") << ".DADOS.XML.k3x9a0qzz.tmp" << "arquivo" << false;
        QTest::newRow("capital letters") << ".DADOS.XML.K3X9A0QZ.tmp" << "arquivo" << false;
        QTest::newRow("another ending") << ".DADOS.XML.k3x9a0qz.tmp.bak" << "arquivo" << false;
        QTest::newRow("not hidden") << "DADOS.XML.k3x9a0qz.tmp" << "arquivo" << false;
        QTest::newRow("another file's") << ".LISTA.XML.k3x9a0qz.tmp" << "arquivo" << false;
        QTest::newRow("a file whose name begins alike") << ".DADOS.XML.BAK.k3x9a0qz.tmp" << "arquivo" << false;
        QTest::newRow("a folder") << ".DADOS.XML.k3x9a0qz.tmp" << "pasta" << false;
        QTest::newRow("a symbolic link") << ".DADOS.XML.k3x9a0qz.tmp" << "link" << false;
        QTest::newRow("a named pipe") << ".DADOS.XML.k3x9a0qz.tmp" << "fila" << false;
    }

    void sobrasDeGravacaoInterrompida()
    {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(bool, removida);
        QTemporaryDir pasta;
        const QString sobra = pasta.filePath(nome);
        const QString alvo = pasta.filePath(QStringLiteral("DADOS.XML"));
        const QString apontado = pasta.filePath(QStringLiteral("apontado"));
        int presa = -1;
        if (tipo == u"pasta") {
            QVERIFY(QDir().mkdir(sobra));
        } else if (tipo == u"link") {
            grava(apontado, "do link");
            QVERIFY(QFile::link(apontado, sobra));
        } else if (tipo == u"fila") {
            QVERIFY(::mkfifo(QFile::encodeName(sobra).constData(), 0600) == 0);
        } else {
            grava(sobra, "linhas de uma gravação");
            if (tipo == u"presa") {
                // As another process's writer does while it writes.
                presa = ::open(QFile::encodeName(sobra).constData(), O_WRONLY | O_CLOEXEC);
                QVERIFY(presa >= 0 && ::flock(presa, LOCK_EX | LOCK_NB) == 0);
            }
        }
        grava(alvo, "antigo");

        DurableFile::writeFile(alvo, "novo");
        if (presa >= 0)
            ::close(presa);

        QCOMPARE(conteudo(alvo), QByteArray("novo"));
        QCOMPARE(QFileInfo::exists(sobra) || QFileInfo(sobra).isSymLink(), !removida);
        if (tipo == u"link")
            QCOMPARE(conteudo(apontado), QByteArray("do link"));
        if (tipo == u"arquivo" || tipo == u"presa")
            QCOMPARE(conteudo(sobra), removida ? QByteArray("<missing>") : QByteArray("linhas de uma gravação"));
        QStringList esperados{QStringLiteral("DADOS.XML")};
        if (!removida && tipo != u"pasta")
            esperados << nome;
        if (tipo == u"link")
            esperados << QStringLiteral("apontado");
        esperados.sort();
        QStringList vistos = QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        vistos.sort();
        QCOMPARE(vistos, esperados);
    }

    // Processes killed while they write: a lock dies with its process, and the next
    // writer of the file removes what the killed one left.
    void gravadorMortoDeixaSobraQueOProximoRemove()
    {
        QTemporaryDir pasta;
        const QString alvo = pasta.filePath(QStringLiteral("SIOPE.csv"));
        grava(alvo, "antigo");
        for (int vez = 0; vez < 3; ++vez) {
            const pid_t filho = ::fork();
            QVERIFY(filho >= 0);
            if (filho == 0) {
                DurableFile arquivo(alvo);
                arquivo.open();
                arquivo.write("linha pela metade");
                ::kill(::getpid(), SIGKILL);
                ::_exit(0);
            }
            int estado = 0;
            QCOMPARE(::waitpid(filho, &estado, 0), filho);
            QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
        }
        // Each writer removed what the one before left: they do not pile up.
        QCOMPARE(QDir(pasta.path()).entryList({QStringLiteral(".SIOPE.csv.*.tmp")}, QDir::Files | QDir::Hidden).size(), 1);

        DurableFile::writeFile(alvo, "novo");
        QCOMPARE(conteudo(alvo), QByteArray("novo"));
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SIOPE.csv")});
    }

    // Two writers of one file at once (two instances of the program): neither takes
    // the other's file, and the one that ends last is what stays.
    void doisGravadoresAoMesmoTempo()
    {
        DurableFile primeiro(caminho());
        primeiro.open();
        primeiro.write("do primeiro");
        DurableFile::writeFile(caminho(), "do segundo");
        QCOMPARE(conteudo(caminho()), QByteArray("do segundo"));
        primeiro.commit();
        QCOMPARE(conteudo(caminho()), QByteArray("do primeiro"));
        QCOMPARE(arquivos(), QStringList{QStringLiteral("DADOS.XML")});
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
