// The page cache that the program's attachments ask the embedded engine for: a
// database file's pages up to a memory budget, the same for every attachment of it,
// nothing of their own for a server's database.
#include "DatabaseBuilder.h"
#include "firebird/EmbeddedEngine.h"
#include "frame/DatabaseSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstCacheDaBase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_base;  // a real database of some 20 MB, of 8 KB pages

    static qint64 paginas(const QString &arquivo) { return QFileInfo(arquivo).size() / 8192; }

    // A copy of the database whose file the system makes as large as tamanho (the
    // engine itself grows a file so); only its header and its size are read here.
    QString copiaCrescida(const QString &nome, qint64 tamanho)
    {
        const QString copia = m_dir.filePath(nome);
        QFile::remove(copia);
        if (!QFile::copy(m_base, copia))
            return {};
        QFile f(copia);
        return f.resize(tamanho) ? copia : QString();
    }

    static int buffersDe(QSqlDatabase db)
    {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")) && q.next() ? q.value(0).toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_base = m_dir.filePath(QStringLiteral("VOLUME.FDB"));
        createEmptyDatabase(m_base, true);
        {
            DatabaseConnection db(m_base);
            db.exec(QStringLiteral("CREATE TABLE VOLUME (TEXTO VARCHAR(3000))"));
            // Two rows to a page, text that the engine's compression leaves whole.
            db.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN "
                                   "INSERT INTO VOLUME VALUES (LPAD('', 3000, UUID_TO_CHAR(GEN_UUID()))); "
                                   "I = I + 1; END END"));
        }
        QVERIFY2(paginas(m_base) > 2048, "the database is not larger than the engine's own cache");
    }

    // The pages the attachments ask for, by what the location names.
    void paginasPedidas()
    {
        const int inteira = paginasDeCache(m_base);
        QCOMPARE(qint64(inteira), paginas(m_base));  // well within the budget: all of it

        const QString grande = copiaCrescida(QStringLiteral("GRANDE.FDB"), qint64(400) << 20);
        const QString maior = copiaCrescida(QStringLiteral("MAIOR.FDB"), qint64(2) << 30);
        QVERIFY(!grande.isEmpty() && !maior.isEmpty());
        const int teto = paginasDeCache(grande);
        QVERIFY2(teto > 2048 && teto < paginas(grande), qPrintable(QString::number(teto)));
        QCOMPARE(paginasDeCache(maior), teto);  // the budget, whatever the size beyond it

        // Where the attachments share one cache and the budget holds less than a third of
        // the file, a third, up to a larger budget; a file whose third lies beyond that
        // keeps the first. With a cache per attachment, the budget.
        const QString media = copiaCrescida(QStringLiteral("MEDIA.FDB"), qint64(100) << 20);
        const QString terco = copiaCrescida(QStringLiteral("TERCO.FDB"), qint64(150) << 20);
        const QString alem = copiaCrescida(QStringLiteral("ALEM.FDB"), qint64(200) << 20);
        QVERIFY(!media.isEmpty() && !terco.isEmpty() && !alem.isEmpty());
        QCOMPARE(paginasDeCache(media), teto);
        if (firebird::embeddedCachePerAttachment()) {
            QCOMPARE(paginasDeCache(terco), teto);
        } else {
            QCOMPARE(qint64(paginasDeCache(terco)), (paginas(terco) + 2) / 3);
            QVERIFY(paginasDeCache(terco) > teto);
        }
        QCOMPARE(paginasDeCache(alem), teto);

        QFile texto(m_dir.filePath(QStringLiteral("TEXTO.FDB")));
        QVERIFY(texto.open(QIODevice::WriteOnly) && texto.write(QByteArray(100, 'x')) == 100 && texto.resize(qint64(30) << 20));
        texto.close();
        QCOMPARE(paginasDeCache(texto.fileName()), 0);  // not a database

        const QString pequena = m_dir.filePath(QStringLiteral("PEQUENA.FDB"));
        createEmptyDatabase(pequena, true);
        QCOMPARE(paginasDeCache(pequena), 0);  // no more than the engine's own
        QCOMPARE(paginasDeCache(m_dir.filePath(QStringLiteral("NENHUMA.FDB"))), 0);
        QCOMPARE(paginasDeCache(QStringLiteral("127.0.0.1:") + m_base), 0);  // the server's cache
    }

    // An engine with one cache per database takes the cache of the attachment that opens
    // the file first: every one asks what the first asked, also after the file has grown.
    void todasAsConexoesPedemOMesmo()
    {
        const QString copia = copiaCrescida(QStringLiteral("CRESCE.FDB"), QFileInfo(m_base).size());
        QVERIFY(!copia.isEmpty());
        const int antes = paginasDeCache(copia);
        QVERIFY(QFile(copia).resize(qint64(300) << 20));
        QCOMPARE(paginasDeCache(copia), antes);
    }

    // The program's attachments get that cache from the embedded engine.
    void conexaoDoProgramaTemOCache()
    {
        {
            QSqlDatabase db = novaConexaoFirebird(QStringLiteral("cache"), m_base);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QCOMPARE(buffersDe(db), paginasDeCache(m_base));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cache"));
    }

    // An attachment that only scans asks a small cache of its own, open beside one with
    // the file's cache; through a server it asks what the location's others ask.
    void conexaoDeLeituraPedePouco()
    {
        QCOMPARE(opcoesConexaoDeLeitura(QStringLiteral("127.0.0.1:") + m_base),
                 QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName"));
        if (!firebird::embeddedCachePerAttachment()) {
            // One cache for the database: a scanning attachment asks what the others ask.
            QSqlDatabase db = novaConexaoFirebird(QStringLiteral("comum"), m_base);
            QCOMPARE(opcoesConexaoDeLeitura(m_base), db.connectOptions());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("comum"));
            return;
        }
        {
            QSqlDatabase db = novaConexaoFirebird(QStringLiteral("arquivo"), m_base);
            QSqlDatabase leitura = novaConexaoFirebird(QStringLiteral("leitura"), m_base);
            leitura.setConnectOptions(opcoesConexaoDeLeitura(m_base));
            QVERIFY2(db.open() && leitura.open(), qPrintable(db.lastError().text() + leitura.lastError().text()));
            QCOMPARE(buffersDe(db), paginasDeCache(m_base));
            QCOMPARE(buffersDe(leitura), (8 << 20) / 8192);
            leitura.close();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("arquivo"));
        QSqlDatabase::removeDatabase(QStringLiteral("leitura"));
    }
};

QTEST_GUILESS_MAIN(TstCacheDaBase)
#include "tst_cachedabase.moc"
