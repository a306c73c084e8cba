#pragma once

#include "base/Errors.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// A write that failed: the message names the file and the reason in the user's words.
class FileWriteError : public SiopeError
{
public:
    using SiopeError::SiopeError;
};

// Every file the program writes goes through here. The new content goes to a
// temporary file in the same folder; commit() checks that every byte reached the
// disk (each write, the size, fsync) and only then puts the file in place by a
// rename, so that a full disk or any other failure leaves the previous file as it
// was. A file that is dropped or never committed leaves no trace; one that a killed
// writer left behind is removed by the next writer of that file (open()), unless a
// running writer still holds it. On the window thread commit() waits for the disk
// without freezing the windows (base/WorkerThread.h).
class DurableFile
{
public:
    explicit DurableFile(QString path);
    ~DurableFile();  // discards an unfinished file
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Each throws FileWriteError.
    void open();
    void write(QByteArrayView bytes);
    void commit();

    void discard();
    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }

    // The whole file at once: open, write, commit.
    static void writeFile(const QString &path, QByteArrayView bytes);

    // The reason of a failed file operation as the user reads it.
    static QString reason(int error);

    // Tests make the disk fail the way a full or broken one does: the step of every
    // later write of a file with that name (no folder) fails with the error number.
    // With room, a write fails only once the file would grow past room bytes: a disk
    // with room for a small file but not for a larger one.
    enum class Step { Open, Write, Sync, Rename };
    static void injectFailure(const QString &fileName, Step step, int error, qint64 room = -1);
    static void clearInjectedFailures();
    // Tests see each commit's sync as it begins, on the thread that makes it; an empty
    // function stops it.
    static void setSyncObserver(std::function<void()> observer);

private:
    void commitOnThisThread();
    [[noreturn]] void fail(int error);
    void releaseLock();

    QString m_path;
    QString m_temporary;
    int m_fd = -1;
    int m_lock = -1;  // holds the temporary file's lock while it is written
    qint64 m_written = 0;
    bool m_hadOldFile = false;
};
