/*
 * Builds, in the user's cache folder, a private engine root that mirrors the installed Firebird
 * root but whose firebird.conf sets ServerMode to SuperClassic, and points this process's embedded
 * engine at it once. configuracao rewrites the installed configuration text, impressao hashes the
 * installed files together with that text into a short folder name, and espelha fills a folder
 * with links, copies and the rewritten configuration. embeddedEngineRoot joins these into a
 * build-aside-then-rename step, and prepareEmbeddedEngine sets FIREBIRD only while the engine
 * reads its root. The two queries at the end call prepareEmbeddedEngine first, so they see the
 * root the engine actually took.
 */
#include "firebird/EmbeddedEngine.h"

#include <firebird/Interface.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <mutex>

namespace firebird {

namespace {

// The mode written into the root's firebird.conf; embeddedCachePerAttachment accepts this name
// among those that give each attachment its own cache.
constexpr char kModo[] = "SuperClassic";

// The installed firebird.conf with no ServerMode of its own, and the program's.
QByteArray configuracao(const QString &origem)
{
    QFile arquivo(origem + QStringLiteral("/firebird.conf"));
    QByteArray texto;
    // A missing or unreadable firebird.conf leaves texto empty, so the result is only the appended
    // comment and ServerMode line.
    if (arquivo.open(QIODevice::ReadOnly))
        texto = arquivo.readAll();
    static const QRegularExpression modo(QStringLiteral("^\\s*ServerMode\\s*="),
                                         QRegularExpression::CaseInsensitiveOption);
    QByteArray saida;
    // Every ServerMode line, with any leading blanks and in any case, is dropped so that the one
    // appended below is the only one; splitting on '\n' and adding it back turns a final newline
    // in the input into one extra blank line.
    for (const QByteArray &linha : texto.split('\n')) {
        if (!modo.match(QString::fromLatin1(linha)).hasMatch())
            saida += linha + '\n';
    }
    saida += "\n# The SIOPE program's embedded engine: a page cache per attachment, so that\n"
             "# the program's reads side by side do not wait on one cache.\n";
    saida += QByteArray("ServerMode = ") + kModo + '\n';
    return saida;
}

// What the root made from origem depends on: the installed files it copies or links
// and the configuration it writes.
QByteArray impressao(const QString &origem, const QByteArray &conf)
{
    // The fingerprint covers the origin's canonical path, the generated configuration and each
    // file's path, size and modification time, so a change to any of them gives the root another
    // folder name.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QFileInfo(origem).canonicalFilePath().toUtf8());
    hash.addData(conf);
    QDirIterator arquivos(origem, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList vistos;
    while (arquivos.hasNext()) {
        const QFileInfo info(arquivos.next());
        vistos << QStringLiteral("%1 %2 %3")
                      .arg(info.filePath())
                      .arg(info.size())
                      .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorted so that the order in which the directory is walked does not change the hash.
    vistos.sort();
    hash.addData(vistos.join(u'\n').toUtf8());
    // The first 16 hex digits (8 bytes) of the SHA-1 become the folder's suffix.
    return hash.result().toHex().left(16);
}

// Fills destino with one entry per top-level entry of origem and writes conf as its firebird.conf;
// it stops at the first failure, puts the reason in *erro when erro is given and returns false,
// leaving what it made for the caller to remove.
bool espelha(const QString &origem, const QString &destino, const QByteArray &conf, QString *erro)
{
    const auto falha = [erro](const QString &texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const QDir dir(origem);
    for (const QFileInfo &item : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString alvo = destino + u'/' + item.fileName();
        // The installed configuration is skipped here because the rewritten one is written at the
        // end instead.
        if (item.fileName() == QLatin1String("firebird.conf"))
            continue;
        if (item.fileName() == QLatin1String("intl") && item.isDir()) {
            // The character set module is loaded only from a file that is the root's own.
            if (!QDir().mkpath(alvo))
                return falha(QStringLiteral("cannot create ") + alvo);
            for (const QFileInfo &modulo : QDir(item.filePath()).entryInfoList(QDir::Files | QDir::System)) {
                const QString copia = alvo + u'/' + modulo.fileName();
                // Files in intl whose name contains ".so" are copied from their resolved target;
                // the other files there are linked like the rest of the root.
                const bool ok = modulo.fileName().contains(QLatin1String(".so"))
                                    ? QFile::copy(modulo.canonicalFilePath(), copia)
                                    : QFile::link(modulo.absoluteFilePath(), copia);
                if (!ok)
                    return falha(QStringLiteral("cannot place ") + copia);
            }
            continue;
        }
        // Each link points at the absolute path of the installed entry.
        if (!QFile::link(item.absoluteFilePath(), alvo))
            return falha(QStringLiteral("cannot link ") + alvo);
    }
    QFile arquivo(destino + QStringLiteral("/firebird.conf"));
    // A short write or a failed flush also counts as failure, so a partly written configuration
    // never reaches the rename.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conf) != conf.size() || !arquivo.flush())
        return falha(QStringLiteral("cannot write ") + arquivo.fileName());
    return true;
}

} // namespace

QString installedEngineRoot()
{
#ifdef SIOPE_FIREBIRD_ROOT
    return QStringLiteral(SIOPE_FIREBIRD_ROOT);
#else
    return {};
#endif
}

QString embeddedEngineRoot(const QString &origem, const QString &base, QString *erro)
{
    // The plugins folder marks an installed root; an empty origem fails here as well.
    if (origem.isEmpty() || !QFileInfo::exists(origem + QStringLiteral("/plugins"))) {
        if (erro)
            *erro = QStringLiteral("no installed engine at ") + origem;
        return {};
    }
    const QByteArray conf = configuracao(origem);
    const QString pronto = base + QStringLiteral("/firebird-") + QString::fromLatin1(impressao(origem, conf));
    // A root with this fingerprint, made by an earlier run or by another process, is reused
    // untouched.
    if (QFileInfo::exists(pronto + QStringLiteral("/firebird.conf")))
        return pronto;
    // Made aside and renamed into place, so that programs starting together never see
    // half a root; the one renamed last finds the other's in place and drops its own.
    const QString parcial = pronto + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(parcial)) {
        if (erro)
            *erro = QStringLiteral("cannot create ") + parcial;
        return {};
    }
    // When another process renamed its folder into place first, this rename fails and the partial
    // folder is removed.
    const bool feito = espelha(origem, parcial, conf, erro) && QDir().rename(parcial, pronto);
    if (!feito)
        QDir(parcial).removeRecursively();
    // Checked on disk rather than through feito, so losing the race still returns the root the
    // other process made.
    return QFileInfo::exists(pronto + QStringLiteral("/firebird.conf")) ? pronto : QString();
}

void prepareEmbeddedEngine()
{
    // Later calls, from any thread, wait for the first to finish and then do nothing.
    static std::once_flag feito;
    std::call_once(feito, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD"))
            return;
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty())
            return;
        QString erro;
        // Roots for each fingerprint live side by side under the cache folder's siope-anual.
        const QString raiz = embeddedEngineRoot(installedEngineRoot(), base + QStringLiteral("/siope-anual"), &erro);
        if (raiz.isEmpty()) {
            qWarning("Embedded Firebird keeps its installed configuration: %s", qPrintable(erro));
            return;
        }
        // The engine reads its root and configuration once, at its first use: read here,
        // with the variable set only meanwhile, so that the processes this one starts
        // (a server, isql) keep the installation's.
        qputenv("FIREBIRD", QFile::encodeName(raiz));
        // Asking for the root and the configuration makes the engine read both now, while FIREBIRD
        // still names the new root; the configuration object is released at once.
        Firebird::IConfigManager *gerente = Firebird::fb_get_master_interface()->getConfigManager();
        gerente->getRootDirectory();
        if (Firebird::IFirebirdConf *conf = gerente->getFirebirdConf())
            conf->release();
        qunsetenv("FIREBIRD");
    });
}

QString engineRootDirectory()
{
    prepareEmbeddedEngine();
    const char *raiz = Firebird::fb_get_master_interface()->getConfigManager()->getRootDirectory();
    // A null root from the engine gives an empty string.
    return raiz ? QFile::decodeName(raiz) : QString();
}

bool embeddedCachePerAttachment()
{
    prepareEmbeddedEngine();
    Firebird::IFirebirdConf *conf = Firebird::fb_get_master_interface()->getConfigManager()->getFirebirdConf();
    if (!conf)
        return false;
    // The value is read as text, trimmed and compared without regard to case; a missing value
    // reads as empty and gives false.
    const char *modo = conf->asString(conf->getKey("ServerMode"));
    const QString nome = QString::fromLatin1(modo ? modo : "").trimmed();
    conf->release();
    // Any of these four names counts as a cache per attachment; Super, or any other value, gives
    // false.
    for (const char *proprio : {"SuperClassic", "ThreadedShared", "Classic", "MultiProcess"}) {
        if (nome.compare(QLatin1String(proprio), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace firebird
