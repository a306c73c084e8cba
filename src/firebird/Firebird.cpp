/*
 * Public entry points over the program's Firebird driver: registration, cancel handles, the
 * attachment id, running work on a connection's thread and a column's character set. Each reaches
 * the FirebirdDriver behind a QSqlDatabase or QSqlDriver by qobject_cast (dynamic_cast for the
 * result), so a connection of another driver gets an invalid handle, 0, an invalid set or work run
 * in place. The two cancel-all functions instead walk every live attachment of the process.
 */
#include "firebird/Firebird.h"

#include "firebird/EmbeddedEngine.h"
#include "firebird/FirebirdDriver.h"

#include <QSqlDriverCreator>
#include <QSqlQuery>

#include <mutex>

namespace {
FirebirdDriver *driverOf(const QSqlDatabase &db)
{
    return qobject_cast<FirebirdDriver *>(db.driver());
}
}

QString registerFirebirdDriver()
{
    static const QString name = QStringLiteral("SIOPE_FIREBIRD");
    static std::once_flag registered;
    // Runs on each call, before the registration, but the engine preparation inside happens only
    // once per process.
    firebird::prepareEmbeddedEngine();
    std::call_once(registered, [] { QSqlDatabase::registerSqlDriver(name, new QSqlDriverCreator<FirebirdDriver>); });
    return name;
}

bool FirebirdCancel::cancel() const
{
    firebird::Status status;
    // A handle without an attachment returns false without any call.
    return m_attachment && m_attachment->cancel(fb_cancel_raise, status);
}

bool FirebirdCancel::abort() const
{
    firebird::Status status;
    return m_attachment && m_attachment->cancel(fb_cancel_abort, status);
}

FirebirdCancel firebirdCancel(const QSqlDatabase &db)
{
    FirebirdCancel cancel;
    if (FirebirdDriver *driver = driverOf(db))
        cancel.m_attachment = driver->sharedAttachment();
    return cancel;
}

qint64 firebirdAttachmentId(const QSqlDatabase &db)
{
    FirebirdDriver *driver = driverOf(db);
    // 0 both for a connection of another driver and for one that is not open.
    return driver && driver->isOpen() ? driver->attachment().attachmentId() : 0;
}

void firebirdCancelAllWork()
{
    firebirdCancelRemainingWork(false);
}

void firebirdCancelRemainingWork(bool dropRemote)
{
    for (const std::shared_ptr<firebird::Attachment> &attachment : firebird::liveAttachments()) {
        // Only a call in flight: a cancel that finds none may stop the next statement.
        if (attachment->callStartedMs() == 0)
            continue;
        firebird::Status status;
        // Only with dropRemote, and only for an attachment to a server, is the call aborted;
        // embedded attachments are always cancelled with raise.
        attachment->cancel(dropRemote && attachment->isRemote() ? fb_cancel_abort : fb_cancel_raise, status);
    }
}

void firebirdRunAside(const QSqlDatabase &db, const std::function<void()> &work)
{
    firebirdRunAside(db.driver(), work);
}

void firebirdRunWithInput(const QSqlDatabase &db, const std::function<void()> &work)
{
    if (auto *firebird = qobject_cast<const FirebirdDriver *>(db.driver()))
        const_cast<FirebirdDriver *>(firebird)->attachment().runAside(work, UserInput::Handled);
    else
        work();
}

void firebirdRunAside(const QSqlDriver *driver, const std::function<void()> &work)
{
    if (auto *firebird = qobject_cast<const FirebirdDriver *>(driver))
        const_cast<FirebirdDriver *>(firebird)->attachment().runAside(work);
    else
        work();
}

CharacterSet firebirdColumnCharacterSet(const QSqlQuery &query, int column)
{
    const auto *result = dynamic_cast<const FirebirdResult *>(query.result());
    // An invalid set also when the query is not active.
    return result && query.isActive() ? result->columnCharacterSet(column) : CharacterSet();
}
