#pragma once

// The program's Firebird driver for Qt's SQL classes. It attaches as the suite's own
// programs do: dialect 3, no connection character set (each text comes in its
// column's set and is read and written through it, never through a substitute
// character), transactions read committed, waiting on locks. Values, field
// descriptions and errors are otherwise those of Qt's QIBASE driver (see README.md).

#include "firebird/CharacterSets.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QSqlDriver;
class QSqlQuery;

namespace firebird {
class Attachment;
}

// The name QSqlDatabase::addDatabase() knows the driver by; the first call, from any
// thread, registers it.
QString registerFirebirdDriver();

// Stops what a connection is doing, from any thread. cancel(): the running statement
// fails with Firebird's "operation was cancelled" and the connection goes on; false
// when nothing was running. abort(): the connection is shut down (a server's socket
// closed), which also ends a call waiting on a server that no longer answers; every
// later call fails until the connection is closed and opened again. Copies share the
// connection; after it closed they do nothing.
class FirebirdCancel
{
public:
    FirebirdCancel() = default;
    bool isValid() const { return m_attachment != nullptr; }
    bool cancel() const;
    bool abort() const;

private:
    friend FirebirdCancel firebirdCancel(const QSqlDatabase &db);
    std::shared_ptr<firebird::Attachment> m_attachment;
};

// The cancel handle of an open connection of this driver (to be taken on the
// connection's own thread); an invalid one for any other connection.
FirebirdCancel firebirdCancel(const QSqlDatabase &db);

// The connection's CURRENT_CONNECTION, recorded when it attached; 0 when not open.
qint64 firebirdAttachmentId(const QSqlDatabase &db);

// The character set of a text column (or text BLOB) of an active query of this driver;
// invalid for any other column.
CharacterSet firebirdColumnCharacterSet(const QSqlQuery &query, int column);

// Runs work, which uses the connection db and nothing that the window thread may
// touch meanwhile, as one piece: on the window thread it runs on the connection's own
// thread while the windows go on painting (the user's input waits until it ends);
// elsewhere, or for a connection of another driver, it runs here. What work throws
// is thrown here. Every call of a connection goes to that thread on its own; a piece
// saves the handing over of each call in a loop of many.
void firebirdRunAside(const QSqlDatabase &db, const std::function<void()> &work);
// The same for the connection of a query's driver.
void firebirdRunAside(const QSqlDriver *driver, const std::function<void()> &work);
// As firebirdRunAside, but the window thread handles the user's input too while work
// runs: for a long statement during which the caller keeps refused whatever must not
// run meanwhile. A call that input makes on the same connection waits for work to end.
void firebirdRunWithInput(const QSqlDatabase &db, const std::function<void()> &work);

// At the program's end by a signal, from any thread: cancels the statement that every
// connection of this driver is running (it fails with "operation was cancelled").
void firebirdCancelAllWork();
// Cancels again what is still running; with dropRemote, drops instead the connections
// to a server whose call has not returned (a server or network that no longer answers).
void firebirdCancelRemainingWork(bool dropRemote);
