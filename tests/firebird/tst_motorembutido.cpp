// The program's own embedded engine: a root of its own that mirrors the installed
// engine's with a cache per attachment, kept as the installation configures the rest.
#include "BaseFirebird.h"
#include "firebird/EmbeddedEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {
// The lines of a configuration that set something, without their blanks.
QStringList ajustes(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList linhas;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QString l = QString::fromLatin1(linha).trimmed();
        if (!l.isEmpty() && !l.startsWith(u'#'))
            linhas << l;
    }
    return linhas;
}

bool escreve(const QString &arquivo, const QByteArray &texto)
{
    QDir().mkpath(QFileInfo(arquivo).path());
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto) == texto.size();
}

int buffersDe(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")) && q.next() ? q.value(0).toInt() : -1;
}
}

class TstMotorEmbutido : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // This process's engine is the one under test: nothing may have set its root.
        QVERIFY(!qEnvironmentVariableIsSet("FIREBIRD"));
        QVERIFY(m_dir.isValid());
        QVERIFY2(!firebird::installedEngineRoot().isEmpty(), "no installed Firebird root found at build time");
    }

    // The installed configuration is kept, with the program's mode in place of its own;
    // a root already made is found again, and a changed installation gets a new one.
    void raizPropria()
    {
        const QString origem = m_dir.filePath(QStringLiteral("instalado"));
        QVERIFY(escreve(origem + QStringLiteral("/firebird.conf"),
                        "# ServerMode = Classic\nDefaultDbCachePages = 1234\n  servermode = Super\nUdfAccess = None\n"));
        QVERIFY(escreve(origem + QStringLiteral("/plugins/libEngine12.so"), "engine"));
        QVERIFY(escreve(origem + QStringLiteral("/intl/libfbintl.so"), "intl"));
        QVERIFY(escreve(origem + QStringLiteral("/intl/fbintl.conf"), "conf"));
        QVERIFY(escreve(origem + QStringLiteral("/firebird.msg"), "msg"));
        const QString base = m_dir.filePath(QStringLiteral("cache"));

        QString erro;
        const QString raiz = firebird::embeddedEngineRoot(origem, base, &erro);
        QVERIFY2(!raiz.isEmpty(), qPrintable(erro));
        QCOMPARE(ajustes(raiz + QStringLiteral("/firebird.conf")),
                 QStringList({QStringLiteral("DefaultDbCachePages = 1234"), QStringLiteral("UdfAccess = None"),
                              QStringLiteral("ServerMode = SuperClassic")}));
        // The character set module is a file of the root's own, the rest the installation's.
        const QFileInfo modulo(raiz + QStringLiteral("/intl/libfbintl.so"));
        QVERIFY(modulo.isFile() && !modulo.isSymLink());
        QVERIFY(QFileInfo(raiz + QStringLiteral("/intl/fbintl.conf")).isSymLink());
        QVERIFY(QFileInfo(raiz + QStringLiteral("/plugins")).isSymLink());
        QVERIFY(QFileInfo::exists(raiz + QStringLiteral("/plugins/libEngine12.so")));
        QVERIFY(QFileInfo(raiz + QStringLiteral("/firebird.msg")).isSymLink());

        QCOMPARE(firebird::embeddedEngineRoot(origem, base), raiz);
        QCOMPARE(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        QVERIFY(escreve(origem + QStringLiteral("/firebird.conf"), "DefaultDbCachePages = 999\n"));
        const QString outra = firebird::embeddedEngineRoot(origem, base);
        QVERIFY(!outra.isEmpty() && outra != raiz);
        QCOMPARE(ajustes(outra + QStringLiteral("/firebird.conf")),
                 QStringList({QStringLiteral("DefaultDbCachePages = 999"), QStringLiteral("ServerMode = SuperClassic")}));

        // No installed engine there: nothing is made.
        QVERIFY(firebird::embeddedEngineRoot(m_dir.filePath(QStringLiteral("nada")), base).isEmpty());
    }

    // In this process: the engine runs with the program's root, each attachment with a
    // cache of its own, and text of a Windows-1252 database reads as it was written
    // (the character set module loads from the root).
    void motorDoProcesso()
    {
        firebird::prepareEmbeddedEngine();
        const QString raiz = firebird::engineRootDirectory();
        QVERIFY2(raiz.contains(QLatin1String("siope-anual/firebird-")), qPrintable(raiz));
        QVERIFY(firebird::embeddedCachePerAttachment());
        // Not passed on: isql below, a server started from here, keep the installation's.
        QVERIFY(!qEnvironmentVariableIsSet("FIREBIRD"));

        const QString path = m_dir.filePath(QStringLiteral("CACHE.FDB"));
        const QString erro = criaBase(path, QStringLiteral("WIN1252"),
                                      QStringLiteral("CREATE TABLE T (NOME VARCHAR(20));\n"
                                                     "INSERT INTO T VALUES ('Educação Infantil');"),
                                      QStringLiteral("UTF8"));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));

        const QString driver = registerFirebirdDriver();
        for (const auto &[nome, paginas] : {std::pair{QStringLiteral("grande"), 3000}, {QStringLiteral("pequena"), 300}}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(driver, nome);
            db.setDatabaseName(path);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_CONFIG=DefaultDbCachePages=%1").arg(paginas));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        }
        // Both attachments open at once, each with the cache it asked for.
        QCOMPARE(buffersDe(QSqlDatabase::database(QStringLiteral("grande"))), 3000);
        QCOMPARE(buffersDe(QSqlDatabase::database(QStringLiteral("pequena"))), 300);
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("pequena")));
        QVERIFY(q.exec(QStringLiteral("SELECT NOME FROM T")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Educação Infantil"));
        q.finish();
        q = QSqlQuery();
        fechaBase(QStringLiteral("grande"));
        fechaBase(QStringLiteral("pequena"));
    }
};

QTEST_GUILESS_MAIN(TstMotorEmbutido)
#include "tst_motorembutido.moc"
