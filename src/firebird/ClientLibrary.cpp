#include "firebird/ClientLibrary.h"

#include "base/Windows1252.h"
#include "firebird/EmbeddedEngine.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QStringDecoder>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>

namespace firebird {

namespace {

std::atomic<CallWatcher> g_watcher{nullptr};

// Segments of BLOBs as QIBASE reads and writes them.
constexpr int kBlobChunk = SHRT_MAX / 2;

// Never destroyed: the watchdog's thread and the signals' thread still look here while
// the process ends.
struct Live
{
    std::mutex mutex;
    std::vector<std::weak_ptr<Attachment>> attachments;
};
Live &live()
{
    static Live *const registry = new Live;
    return *registry;
}

void registerLive(const std::weak_ptr<Attachment> &attachment)
{
    std::lock_guard lock(live().mutex);
    std::erase_if(live().attachments, [&](const std::weak_ptr<Attachment> &seen) {
        return seen.expired() || (!seen.owner_before(attachment) && !attachment.owner_before(seen));
    });
    live().attachments.push_back(attachment);
}

// A location that names a host ("host:path", "host/port:path") goes to a server.
bool remoteLocation(const QByteArray &location)
{
    return !location.startsWith('/') && location.contains(':');
}

} // namespace

QString decodeDatabaseText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? Windows1252::decode(bytes) : text;
}

ISC_LONG Status::sqlcode() const
{
    return isc_sqlcode(vector);
}

qint64 infoInteger(const char *bytes, int length)
{
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(bytes), short(length));
}

QSqlError Status::error(const char *context, const char *driverText, QSqlError::ErrorType type) const
{
    const ISC_LONG code = sqlcode();
    QString text;
    char buffer[512];
    const ISC_STATUS *next = vector;
    while (fb_interpret(buffer, sizeof buffer, &next)) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += decodeDatabaseText(buffer);
    }
    return QSqlError(QCoreApplication::translate(context, driverText), text, type,
                     code != -1 ? QString::number(code) : QString());
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

std::vector<std::shared_ptr<Attachment>> liveAttachments()
{
    std::vector<std::shared_ptr<Attachment>> held;
    std::lock_guard lock(live().mutex);
    for (const std::weak_ptr<Attachment> &attachment : live().attachments) {
        if (std::shared_ptr<Attachment> one = attachment.lock())
            held.push_back(std::move(one));
    }
    return held;
}

ParameterBlock ParameterBlock::fromBytes(const QByteArray &bytes)
{
    ParameterBlock block;
    if (!bytes.isEmpty())
        block.m_bytes = bytes;
    return block;
}

bool ParameterBlock::contains(char tag) const
{
    // After the version byte: tag, length, value, again and again.
    for (qsizetype at = 1; at + 1 < m_bytes.size(); at += 2 + quint8(m_bytes[at + 1])) {
        if (m_bytes[at] == tag)
            return true;
    }
    return false;
}

ParameterBlock &ParameterBlock::add(char tag, QByteArrayView value)
{
    const qsizetype length = qMin<qsizetype>(value.size(), 255);
    m_bytes.append(tag);
    m_bytes.append(char(length));
    m_bytes.append(value.data(), length);
    return *this;
}

ParameterBlock &ParameterBlock::add(char tag, quint32 value)
{
    m_bytes.append(tag);
    m_bytes.append(char(4));
    for (int i = 0; i < 4; ++i)
        m_bytes.append(char((value >> (8 * i)) & 0xFF));
    return *this;
}

QByteArray transactionParameters()
{
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    return QByteArray(tpb, sizeof tpb);
}

void setCallWatcher(CallWatcher watcher)
{
    g_watcher.store(watcher);
}

template <typename Call>
ISC_STATUS Attachment::run(const char *name, Call &&call)
{
    auto body = [&]() -> ISC_STATUS {
        if (CallWatcher watcher = g_watcher.load())
            watcher(name);
        m_callCount.fetch_add(1);
        m_callStarted.store(steadyMs());
        const ISC_STATUS result = call();
        m_callStarted.store(0);
        return result;
    };
    if (!onWindowThread())
        return body();
    ISC_STATUS result = 0;
    m_thread.run([&] { result = body(); });
    return result;
}

Attachment::~Attachment()
{
    if (m_db) {
        Status status;
        detach(status);
    }
}

bool Attachment::attach(const QByteArray &location, const ParameterBlock &dpb, Status &status)
{
    prepareEmbeddedEngine();
    {
        QMutexLocker lock(&m_handleLock);
        m_location = location;
        m_dpb = dpb.bytes();
    }
    m_remote.store(remoteLocation(location));
    if (m_watched) {
        const std::weak_ptr<Attachment> self = weak_from_this();
        if (!self.expired())
            registerLive(self);
    }
    isc_db_handle db = 0;
    run("isc_attach_database", [&] {
        return isc_attach_database(status.vector, 0, location.constData(), &db, short(dpb.bytes().size()),
                                   dpb.bytes().constData());
    });
    if (status.failed())
        return false;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char answer[32] = {};
    Status infoStatus;
    run("isc_database_info", [&] {
        return isc_database_info(infoStatus.vector, &db, short(sizeof items), items, short(sizeof answer), answer);
    });
    qint64 id = 0;
    if (!infoStatus.failed() && answer[0] == isc_info_attachment_id)
        id = infoInteger(answer + 3, int(infoInteger(answer + 1, 2)));
    QMutexLocker lock(&m_handleLock);
    m_db = db;
    m_attachmentId = id;
    return true;
}

void Attachment::attachedAs(QByteArray &location, QByteArray &dpb, qint64 &id)
{
    QMutexLocker lock(&m_handleLock);
    location = m_location;
    dpb = m_dpb;
    id = m_db ? m_attachmentId : 0;
}

bool Attachment::detach(Status &status)
{
    isc_db_handle db = 0;
    {
        QMutexLocker lock(&m_handleLock);
        db = m_db;
    }
    if (!db)
        return true;
    // Not under the lock: a server gone may keep the call waiting until another thread
    // drops the connection, which needs the handle.
    run("isc_detach_database", [&] { return isc_detach_database(status.vector, &db); });
    // A connection that could not say goodbye (a server gone) is dropped all the same.
    QMutexLocker lock(&m_handleLock);
    m_db = 0;
    m_attachmentId = 0;
    return !status.failed();
}

bool Attachment::startTransaction(isc_tr_handle &transaction, Status &status)
{
    static const QByteArray tpb = transactionParameters();
    run("isc_start_transaction", [&] {
        return isc_start_transaction(status.vector, &transaction, 1, &m_db, short(tpb.size()), tpb.constData());
    });
    if (status.failed())
        transaction = 0;
    return !status.failed();
}

bool Attachment::commit(isc_tr_handle &transaction, Status &status)
{
    run("isc_commit_transaction", [&] { return isc_commit_transaction(status.vector, &transaction); });
    return !status.failed();
}

bool Attachment::rollback(isc_tr_handle &transaction, Status &status)
{
    run("isc_rollback_transaction", [&] { return isc_rollback_transaction(status.vector, &transaction); });
    return !status.failed();
}

bool Attachment::allocateStatement(isc_stmt_handle &statement, Status &status)
{
    run("isc_dsql_allocate_statement", [&] { return isc_dsql_allocate_statement(status.vector, &m_db, &statement); });
    return !status.failed();
}

bool Attachment::prepare(isc_tr_handle &transaction, isc_stmt_handle &statement, const QByteArray &sql,
                         XSQLDA *output, Status &status)
{
    run("isc_dsql_prepare", [&] {
        return isc_dsql_prepare(status.vector, &transaction, &statement, sql.size() > USHRT_MAX ? 0 : static_cast<unsigned short>(sql.size()), sql.constData(),
                                SQL_DIALECT_V6, output);
    });
    return !status.failed();
}

bool Attachment::describe(isc_stmt_handle &statement, XSQLDA *output, Status &status)
{
    run("isc_dsql_describe", [&] { return isc_dsql_describe(status.vector, &statement, SQL_DIALECT_V6, output); });
    return !status.failed();
}

bool Attachment::describeBind(isc_stmt_handle &statement, XSQLDA *input, Status &status)
{
    run("isc_dsql_describe_bind",
        [&] { return isc_dsql_describe_bind(status.vector, &statement, SQL_DIALECT_V6, input); });
    return !status.failed();
}

bool Attachment::statementInfo(isc_stmt_handle &statement, const QByteArray &items, QByteArray &answer,
                               Status &status)
{
    run("isc_dsql_sql_info", [&] {
        return isc_dsql_sql_info(status.vector, &statement, short(items.size()), items.constData(),
                                 short(answer.size()), answer.data());
    });
    return !status.failed();
}

bool Attachment::execute(isc_tr_handle &transaction, isc_stmt_handle &statement, XSQLDA *input, XSQLDA *output,
                         Status &status)
{
    if (output) {
        run("isc_dsql_execute2", [&] {
            return isc_dsql_execute2(status.vector, &transaction, &statement, SQL_DIALECT_V6, input, output);
        });
    } else {
        run("isc_dsql_execute",
            [&] { return isc_dsql_execute(status.vector, &transaction, &statement, SQL_DIALECT_V6, input); });
    }
    return !status.failed();
}

ISC_STATUS Attachment::fetch(isc_stmt_handle &statement, XSQLDA *output, Status &status)
{
    return run("isc_dsql_fetch", [&] { return isc_dsql_fetch(status.vector, &statement, SQL_DIALECT_V6, output); });
}

bool Attachment::freeStatement(isc_stmt_handle &statement, unsigned short option, Status &status)
{
    run("isc_dsql_free_statement", [&] { return isc_dsql_free_statement(status.vector, &statement, option); });
    return !status.failed();
}

bool Attachment::readBlob(isc_tr_handle &transaction, ISC_QUAD id, QByteArray &bytes, Status &status)
{
    isc_blob_handle blob = 0;
    run("isc_open_blob2",
        [&] { return isc_open_blob2(status.vector, &m_db, &transaction, &blob, &id, 0, nullptr); });
    if (status.failed())
        return false;
    bytes.resize(kBlobChunk);
    qsizetype read = 0;
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = run("isc_get_segment", [&] {
            return isc_get_segment(status.vector, &blob, &length, static_cast<unsigned short>(kBlobChunk), bytes.data() + read);
        });
        if (result != 0 && status.code() != isc_segment)
            break;
        read += length;
        bytes.resize(read + kBlobChunk);
    }
    bytes.resize(read);
    const bool ok = status.code() == isc_segstr_eof;
    Status closing;
    run("isc_close_blob", [&] { return isc_close_blob(closing.vector, &blob); });
    return ok;
}

bool Attachment::writeBlob(isc_tr_handle &transaction, ISC_QUAD &id, const QByteArray &bytes, int textSet,
                           Status &status)
{
    // Text already in the column's set goes in as it is: no filter converts it again.
    QByteArray bpb;
    if (textSet >= 0) {
        const char text[] = {isc_bpb_version1, isc_bpb_source_type, 1, isc_blob_text, isc_bpb_source_interp, 1,
                             char(textSet), isc_bpb_target_type, 1, isc_blob_text, isc_bpb_target_interp, 1,
                             char(textSet)};
        bpb = QByteArray(text, sizeof text);
    }
    isc_blob_handle blob = 0;
    run("isc_create_blob2", [&] {
        return isc_create_blob2(status.vector, &m_db, &transaction, &blob, &id, short(bpb.size()),
                                bpb.isEmpty() ? nullptr : bpb.constData());
    });
    if (status.failed())
        return false;
    for (qsizetype written = 0; written < bytes.size();) {
        const auto length = static_cast<unsigned short>(qMin<qsizetype>(bytes.size() - written, kBlobChunk));
        run("isc_put_segment",
            [&] { return isc_put_segment(status.vector, &blob, length, bytes.constData() + written); });
        if (status.failed()) {
            Status cancelling;
            run("isc_cancel_blob", [&] { return isc_cancel_blob(cancelling.vector, &blob); });
            return false;
        }
        written += length;
    }
    run("isc_close_blob", [&] { return isc_close_blob(status.vector, &blob); });
    return !status.failed();
}

bool Attachment::cancel(unsigned short kind, Status &status)
{
    // Never handed to the connection's thread: that thread may be inside the very call
    // to cancel.
    QMutexLocker lock(&m_handleLock);
    if (!m_db)
        return false;
    if (CallWatcher watcher = g_watcher.load())
        watcher("fb_cancel_operation");
    fb_cancel_operation(status.vector, &m_db, kind);
    return !status.failed();
}

void Attachment::runAside(const std::function<void()> &work, UserInput input)
{
    if (onWindowThread())
        m_thread.run(work, input);
    else
        work();
}

void Attachment::awaitTurn()
{
    if (onWindowThread() && m_thread.busy())
        m_thread.waitUntilIdle();
}

} // namespace firebird
