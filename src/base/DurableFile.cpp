#include "base/DurableFile.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    return slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
}

// The name lands in place only when complete; meanwhile it hides beside it.
QString temporaryName(const QString &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return folderOf(path) + QLatin1Char('.') + path.section(QLatin1Char('/'), -1) + QLatin1Char('.') + suffix
           + QStringLiteral(".tmp");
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
    for (int attempt = 0; m_fd < 0; ++attempt) {
        const QString candidate = temporaryName(m_path);
        // 0666 through the umask, as any file the program creates.
        m_fd = ::open(nativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = candidate;
        } else if (errno != EEXIST || attempt == 100) {
            fail(errno);
        }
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
    if (m_fd < 0)
        fail(EBADF);
    struct stat written {};
    if (::fstat(m_fd, &written) != 0)
        fail(errno);
    if (written.st_size != m_written)
        fail(EIO);
    if (const int error = injectedError(m_path, Step::Sync))
        fail(error);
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

void DurableFile::clearInjectedFailures()
{
    injected().clear();
}
