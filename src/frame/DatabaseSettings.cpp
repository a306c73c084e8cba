#include "frame/DatabaseSettings.h"

#include "firebird/EmbeddedEngine.h"
#include "firebird/Firebird.h"

#include <QAtomicInt>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace {
// What the engine's cache may take of the program's memory. The expense check's
// DESPESA_NIVEL may sum the movement ficha by ficha (as a suite's own does), reading
// every page of it once per ficha: a cache that holds the movement answers it from
// memory, one that does not reads it again from the system's file cache each time.
constexpr qint64 kOrcamentoCache = qint64(40) << 20;
// Where that budget holds less than the share of the database that lets the expense
// sources be read beside the check (kParteDaBaseAoLado), the attachments ask for the
// share up to this much (measured on the realistic form at 100 %, a 152 MB file, with
// one cache for the database: a tenth less time for some 10 MB more memory, and the
// sources beside the check no longer cost). Beyond it, a larger database keeps the
// first budget: its own rows take the memory a share of it would need.
constexpr qint64 kOrcamentoParteAoLado = qint64(64) << 20;
// The engine's own default (firebird.conf, DefaultDbCachePages).
constexpr int kPaginasPadrao = 2048;
// The cache of an attachment that only scans, where each attachment has a cache of its
// own: the expense sources read beside the check took no longer with it than with the
// check's (realistic form at 100 %), some 50 MB less.
constexpr qint64 kCacheLeitura = qint64(8) << 20;

QString setting(const char *name, const char *defaultValue)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromLatin1(defaultValue) : v;
}

// The page size in the database's header page (its first page): a 16-byte page header,
// then the page size, as the engine writes it on this machine (little-endian). 0 when
// the file is not a database the engine could have written.
int tamanhoDaPagina(QFile &arquivo)
{
    const QByteArray cabecalho = arquivo.read(18);
    if (cabecalho.size() < 18 || cabecalho.at(0) != 1)  // 1: the header page
        return 0;
    const int tamanho = quint8(cabecalho.at(16)) | (quint8(cabecalho.at(17)) << 8);
    return tamanho >= 1024 && tamanho <= 32768 && (tamanho & (tamanho - 1)) == 0 ? tamanho : 0;
}

int calculaPaginas(const QString &location)
{
    if (ehServidor(location))
        return 0;
    QFile arquivo(location);
    if (!arquivo.open(QIODevice::ReadOnly))
        return 0;
    const int pagina = tamanhoDaPagina(arquivo);
    if (pagina == 0)
        return 0;
    qint64 bytes = std::min(arquivo.size(), kOrcamentoCache);
    // The share counts where the check and the sources share one cache. With a cache
    // per attachment the sources read in caches of their own, and the share bought the
    // check alone a twentieth of its time at most for 10 MB (realistic form at 100 %).
    const qint64 parte = (arquivo.size() + kParteDaBaseAoLado - 1) / kParteDaBaseAoLado;
    if (bytes < parte && parte <= kOrcamentoParteAoLado && !firebird::embeddedCachePerAttachment())
        bytes = parte;
    const qint64 paginas = (bytes + pagina - 1) / pagina;
    return paginas > kPaginasPadrao ? int(paginas) : 0;
}

// The attachment's options: the role, and the cache's pages unless 0 (the engine's own).
QString opcoesComCache(int paginas)
{
    // The suite's connections name this role; a database without it ignores it.
    QString opcoes = QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName");
    if (paginas > 0)
        opcoes += QStringLiteral(";ISC_DPB_CONFIG=DefaultDbCachePages=%1").arg(paginas);
    return opcoes;
}

QString opcoesConexao(const QString &location)
{
    return opcoesComCache(paginasDeCache(location));
}
}

bool ehServidor(const QString &location)
{
    static const QRegularExpression servidor(QStringLiteral("^[^/]+:"));
    return servidor.match(location).hasMatch();
}

QString usuarioBanco()
{
    return setting("SIOPE_DB_USER", "ATYOJTR4");
}

QString senhaBanco()
{
    return setting("SIOPE_DB_PASSWORD", "tulv");
}

int paginasDeCache(const QString &location)
{
    static QMutex trava;
    static QHash<QString, int> calculadas;
    const QMutexLocker lock(&trava);
    auto it = calculadas.constFind(location);
    if (it == calculadas.cend())
        it = calculadas.insert(location, calculaPaginas(location));
    return *it;
}

QSqlDatabase novaConexaoFirebird(const QString &connectionName, const QString &location)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(registerFirebirdDriver(), connectionName);
    db.setUserName(usuarioBanco());
    db.setPassword(senhaBanco());
    defineLocalConexao(db, location);
    return db;
}

void defineLocalConexao(QSqlDatabase &db, const QString &location)
{
    db.setDatabaseName(location);
    db.setConnectOptions(opcoesConexao(location));
}

QString opcoesConexaoDeLeitura(const QString &location)
{
    if (ehServidor(location) || !firebird::embeddedCachePerAttachment())
        return opcoesConexao(location);
    QFile arquivo(location);
    const int pagina = arquivo.open(QIODevice::ReadOnly) ? tamanhoDaPagina(arquivo) : 0;
    if (pagina == 0)
        return opcoesConexao(location);
    return opcoesComCache(int(kCacheLeitura / pagina));
}

bool abreETestaBase(const QString &location)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("FBConnection_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = novaConexaoFirebird(name, location);
        ok = db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
