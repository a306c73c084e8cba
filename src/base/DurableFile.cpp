#include "base/DurableFile.h"

#include "base/WorkerThread.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMsgFalhaGravacao = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.");
const QString kMsgAnteriorMantido = QStringLiteral("\r\nO arquivo anterior foi mantido como estava.");

struct Injected
{
    DurableFile::Step step;
    int error;
    qint64 room;  // a write fails only past this size; negative: every write
};

// The disk may keep a sync waiting for a long while (a busy disk, a pen drive, a
// network folder): asked for on the window thread, the steps that wait for it run on
// a thread of the files' own, and the windows go on painting meanwhile.
WorkerThread &syncThread()
{
    static WorkerThread thread;
    return thread;
}

std::function<void()> g_syncObserver;

QHash<QString, Injected> &injected()
{
    static QHash<QString, Injected> failures;
    return failures;
}

int injectedError(const QString &path, DurableFile::Step step, qint64 size = 0)
{
    if (injected().isEmpty())
        return 0;
    const auto it = injected().constFind(path.section(QLatin1Char('/'), -1));
    if (it == injected().cend() || it->step != step || (it->room >= 0 && size <= it->room))
        return 0;
    return it->error;
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("./") : path.left(slash + 1);
}

// The name lands in place only when complete; meanwhile it hides beside it as
// ".<name>.<eight letters or digits>.tmp".
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const int kSuffixLength = 8;
const QByteArray kTemporaryEnd = QByteArrayLiteral(".tmp");

QByteArray temporaryStart(const QString &path)
{
    return '.' + QFile::encodeName(path.section(QLatin1Char('/'), -1)) + '.';
}

QString temporaryName(const QString &path)
{
    QByteArray suffix;
    for (int i = 0; i < kSuffixLength; ++i)
        suffix += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return folderOf(path) + QFile::decodeName(temporaryStart(path) + suffix + kTemporaryEnd);
}

// A name the program gives its own temporary files of that target, and no other.
bool isTemporaryOf(const QByteArray &start, const char *name)
{
    const qsizetype length = qsizetype(std::strlen(name));
    if (length != start.size() + kSuffixLength + kTemporaryEnd.size() || std::strncmp(name, start.constData(), size_t(start.size())) != 0
        || std::strcmp(name + start.size() + kSuffixLength, kTemporaryEnd.constData()) != 0)
        return false;
    for (int i = 0; i < kSuffixLength; ++i) {
        const char c = name[start.size() + i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A writer holds its temporary file locked from its creation until the file is in
// place or dropped. The kernel releases the lock of a process that dies, so a
// temporary file that can be locked belongs to no running writer.
bool holdsLock(int fd, bool wait)
{
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Removes the temporary files of the target that a writer killed before its end
// (power cut, kill -9) left behind: names of the program's own pattern for this
// target, regular files, and none that a running writer still holds. Nothing else
// is touched, and a file that cannot be looked at is left alone.
void removeStaleTemporaries(const QString &path)
{
    const QByteArray folder = QFile::encodeName(folderOf(path));
    const QByteArray start = temporaryStart(path);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryOf(start, entry->d_name))
            continue;
        const QByteArray stale = folder + entry->d_name;
        struct stat named {};
        // Only a regular file is opened at all: opening a device may act on it.
        if (::lstat(stale.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        int fd = ::open(stale.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(stale.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // Still the file that was looked at, and no writer's.
        if (::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino
            && holdsLock(fd, false))
            ::unlink(stale.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

DurableFile::DurableFile(QString path) : m_path(std::move(path)) {}

DurableFile::~DurableFile()
{
    discard();
}

QString DurableFile::reason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("não há espaço livre no disco");
    case EDQUOT: return QStringLiteral("a cota de disco do usuário foi excedida");
    case EFBIG: return QStringLiteral("o arquivo ficou maior do que o disco permite");
    case EACCES:
    case EPERM: return QStringLiteral("sem permissão para gravar na pasta");
    case EROFS: return QStringLiteral("o disco só permite leitura");
    case EIO: return QStringLiteral("erro de leitura ou gravação no disco");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("a pasta não existe");
    case EISDIR: return QStringLiteral("o caminho é de uma pasta");
    case ENAMETOOLONG: return QStringLiteral("o nome do arquivo é longo demais");
    default: break;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

void DurableFile::fail(int error)
{
    discard();
    QString message = kMsgFalhaGravacao.arg(m_path, reason(error));
    if (m_hadOldFile)
        message += kMsgAnteriorMantido;
    throw FileWriteError(message);
}

void DurableFile::open()
{
    discard();
    struct stat old {};
    m_hadOldFile = ::stat(nativePath(m_path).constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (const int error = injectedError(m_path, Step::Open))
        fail(error);
    // Before the new file takes room: leftovers of a writer that never ended may be what fills the disk.
    removeStaleTemporaries(m_path);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        const QString candidate = temporaryName(m_path);
        // 0666 through the umask, as any file the program creates.
        const int fd = ::open(nativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST || attempt == 100)
                fail(errno);
            continue;
        }
        // Where the file system keeps no locks, no other writer can take one either,
        // and so none removes this file.
        (void)holdsLock(fd, true);
        // The lock stays with this second descriptor until the file is in place or dropped.
        m_lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        struct stat created {};
        if (m_lock < 0 || ::fstat(fd, &created) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(nativePath(candidate).constData());
            releaseLock();
            fail(error);
        }
        // Another writer's clean-up may have taken the file between its creation and
        // the lock: the name is gone then, and another one is made.
        if (created.st_nlink == 0) {
            ::close(fd);
            releaseLock();
            if (attempt == 100)
                fail(ENOENT);
            continue;
        }
        m_fd = fd;
        m_temporary = candidate;
    }
    // A file that is replaced keeps its permissions.
    if (m_hadOldFile)
        (void)::fchmod(m_fd, old.st_mode & 07777);
    m_written = 0;
}

void DurableFile::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        fail(EBADF);
    if (const int error = injectedError(m_path, Step::Write, m_written + bytes.size()))
        fail(error);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(m_fd, data, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += done;
        left -= done;
        m_written += done;
    }
}

void DurableFile::commit()
{
    if (onWindowThread())
        syncThread().run([this] { commitOnThisThread(); });
    else
        commitOnThisThread();
}

void DurableFile::commitOnThisThread()
{
    if (m_fd < 0)
        fail(EBADF);
    struct stat written {};
    if (::fstat(m_fd, &written) != 0)
        fail(errno);
    if (written.st_size != m_written)
        fail(EIO);
    if (const int error = injectedError(m_path, Step::Sync))
        fail(error);
    if (g_syncObserver)
        g_syncObserver();
    if (::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // Some file systems report a delayed write failure only here.
    if (::close(fd) != 0)
        fail(errno);
    if (const int error = injectedError(m_path, Step::Rename))
        fail(error);
    if (::rename(nativePath(m_temporary).constData(), nativePath(m_path).constData()) != 0)
        fail(errno);
    m_temporary.clear();
    releaseLock();
    // The new name itself must survive a power cut. The file is complete and in
    // place by now, so a folder that cannot be synced (some file systems refuse)
    // does not undo the write.
    const int folder = ::open(nativePath(folderOf(m_path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

void DurableFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(nativePath(m_temporary).constData());
        m_temporary.clear();
    }
    releaseLock();
}

void DurableFile::releaseLock()
{
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

void DurableFile::writeFile(const QString &path, QByteArrayView bytes)
{
    DurableFile file(path);
    file.open();
    file.write(bytes);
    file.commit();
}

void DurableFile::injectFailure(const QString &fileName, Step step, int error, qint64 room)
{
    injected().insert(fileName, {step, error, room});
}

void DurableFile::setSyncObserver(std::function<void()> observer)
{
    g_syncObserver = std::move(observer);
}

void DurableFile::clearInjectedFailures()
{
    injected().clear();
}
