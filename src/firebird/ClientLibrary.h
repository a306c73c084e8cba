#pragma once

// The Firebird client library (libfbclient, its ISC interface) as the driver uses it.
// Every call made for a connection goes through one Attachment, and there through
// run(): the one place that watches the calls and moves those of the window thread
// to the connection's own thread. Only the driver includes this header.

#include "base/WorkerThread.h"

#include <ibase.h>

#include <QByteArray>
#include <QMutex>
#include <QSqlError>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace firebird {

// The status vector of one call.
struct Status
{
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};

    bool failed() const { return vector[0] == 1 && vector[1] > 0; }
    ISC_STATUS code() const { return vector[1]; }
    ISC_LONG sqlcode() const;
    // The error as QIBASE reports it: Firebird's messages joined with " - ", the
    // SQLCODE as the native code (none for -1) and driverText translated in context.
    QSqlError error(const char *context, const char *driverText, QSqlError::ErrorType type) const;
};

// A number in an information answer (little-endian, length bytes long).
qint64 infoInteger(const char *bytes, int length);

// Bytes of the database's messages and names: UTF-8 when they are valid UTF-8, else
// the Windows-1252 of a database without character set.
QString decodeDatabaseText(QByteArrayView bytes);

// Attachment options (the DPB), each added once.
class ParameterBlock
{
public:
    ParameterBlock() { m_bytes.append(char(isc_dpb_version1)); }
    // The options of an earlier block, as bytes() gave them.
    static ParameterBlock fromBytes(const QByteArray &bytes);
    ParameterBlock &add(char tag, QByteArrayView value);
    ParameterBlock &add(char tag, quint32 value);
    bool contains(char tag) const;
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// How long an attachment to a server waits for the server to answer before it gives
// up: a server or a network that no longer answers is a failure to connect, not a wait.
constexpr quint32 kConnectTimeoutSeconds = 10;

// The times of the watchdog that tells a connection to a server that died from one
// whose call merely takes long (see Watchdog.cpp).
struct WatchdogTiming
{
    // A call in flight this long has the server asked about its connection,
    std::chrono::milliseconds suspicion{5000};
    // and again this long after each question while it goes on.
    std::chrono::milliseconds interval{5000};
    // A question the server has not answered by then counts as no answer.
    std::chrono::milliseconds answerDeadline{15000};
};
WatchdogTiming watchdogTiming();
void setWatchdogTiming(const WatchdogTiming &timing);  // tests

// A clock in milliseconds, never 0, for the start of calls.
qint64 steadyMs();

// Read committed (newest committed version), waiting on locks without limit, read-write:
// the transactions of the suite's programs.
QByteArray transactionParameters();

// Sees every client library call of every connection, by name, before it is made
// (from the thread that makes it). Null to stop watching.
using CallWatcher = void (*)(const char *call);
void setCallWatcher(CallWatcher watcher);

// One connection's calls into the client library.
class Attachment : public std::enable_shared_from_this<Attachment>
{
public:
    Attachment() = default;
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    bool isAttached() const { return m_db != 0; }
    qint64 attachmentId() const { return m_attachmentId; }
    // Whether it goes to a server ("host:path"), which may stop answering.
    bool isRemote() const { return m_remote.load(); }
    // Where and how it attached, and the id the server gave it (0 while not attached).
    void attachedAs(QByteArray &location, QByteArray &dpb, qint64 &id);
    // When the call in flight began (steadyMs()), 0 when none is; and how many calls
    // have begun, which tells one long call from a run of short ones.
    qint64 callStartedMs() const { return m_callStarted.load(); }
    quint64 callCount() const { return m_callCount.load(); }
    // An attachment held by a shared pointer is looked after by the watchdog and
    // reached by the cancels of every connection unless told otherwise (the
    // watchdog's own).
    void setWatched(bool watched) { m_watched = watched; }

    bool attach(const QByteArray &location, const ParameterBlock &dpb, Status &status);
    bool detach(Status &status);

    bool startTransaction(isc_tr_handle &transaction, Status &status);
    bool commit(isc_tr_handle &transaction, Status &status);
    bool rollback(isc_tr_handle &transaction, Status &status);

    bool allocateStatement(isc_stmt_handle &statement, Status &status);
    bool prepare(isc_tr_handle &transaction, isc_stmt_handle &statement, const QByteArray &sql, XSQLDA *output,
                 Status &status);
    bool describe(isc_stmt_handle &statement, XSQLDA *output, Status &status);
    bool describeBind(isc_stmt_handle &statement, XSQLDA *input, Status &status);
    bool statementInfo(isc_stmt_handle &statement, const QByteArray &items, QByteArray &answer, Status &status);
    bool execute(isc_tr_handle &transaction, isc_stmt_handle &statement, XSQLDA *input, XSQLDA *output,
                 Status &status);
    // 0 for a row, 100 past the last one, anything else an error.
    ISC_STATUS fetch(isc_stmt_handle &statement, XSQLDA *output, Status &status);
    bool freeStatement(isc_stmt_handle &statement, unsigned short option, Status &status);

    bool readBlob(isc_tr_handle &transaction, ISC_QUAD id, QByteArray &bytes, Status &status);
    // A BLOB of text (textSet >= 0: the id of its character set) or of bytes (-1).
    bool writeBlob(isc_tr_handle &transaction, ISC_QUAD &id, const QByteArray &bytes, int textSet, Status &status);

    // fb_cancel_operation: callable from any thread while the owner's thread is
    // inside a call; false when nothing was attached or the library refused.
    bool cancel(unsigned short kind, Status &status);

    // Runs work, a piece of this connection's calls, on the connection's own thread
    // when called on the window thread (which meanwhile waits without freezing), and
    // here on any other thread; throws here what work threw.
    void runAside(const std::function<void()> &work, UserInput input = UserInput::Held);
    // Called where the driver is entered: on the window thread, waits (without
    // freezing) while work handed to the connection's thread is running, so that code
    // run by that wait never uses the connection at the same time.
    void awaitTurn();

private:
    template <typename Call>
    ISC_STATUS run(const char *name, Call &&call);

    isc_db_handle m_db = 0;
    qint64 m_attachmentId = 0;
    QByteArray m_location;
    QByteArray m_dpb;
    std::atomic<bool> m_remote{false};
    std::atomic<qint64> m_callStarted{0};
    std::atomic<quint64> m_callCount{0};
    bool m_watched = true;
    // Held while the handle changes and while another thread cancels with it, never
    // across a call that may wait.
    QMutex m_handleLock;
    WorkerThread m_thread;
};

// The attachments alive that are watched (held by shared pointers).
std::vector<std::shared_ptr<Attachment>> liveAttachments();

} // namespace firebird
