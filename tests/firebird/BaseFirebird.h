#pragma once

// Scratch databases for the driver's tests, made by isql as an installation makes them.

#include "base/Windows1252.h"
#include "firebird/Firebird.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Runs script through isql-fb from a file (isql drops the bytes above 127 that reach it
// through standard input). With connectionSet "NONE" the script is written in
// Windows-1252, as an older installation's scripts are; else in UTF-8. Empty when it
// ran, else what isql said.
inline QString rodaIsql(const QString &folder, const QString &script, const QString &connectionSet)
{
    QByteArray bytes;
    if (connectionSet == QLatin1String("NONE")) {
        for (QChar c : script) {
            const int b = Windows1252::toByte(c.unicode());
            if (b < 0)
                return QStringLiteral("script character without Windows-1252 byte");
            bytes.append(char(b));
        }
    } else {
        bytes = script.toUtf8();
    }
    const QString path = folder + QStringLiteral("/script.sql");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write ") + path;
    file.close();
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {"-q", "-b", "-ch", connectionSet, "-i", path});
    if (!isql.waitForStarted())
        return QStringLiteral("isql-fb is needed (firebird3.0-utils)");
    isql.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(isql.readAll());
    return isql.exitCode() == 0 && output.trimmed().isEmpty() ? QString() : output;
}

// Creates the database at path with its default character set, then runs script on it.
inline QString criaBase(const QString &path, const QString &defaultSet, const QString &script = {},
                        const QString &connectionSet = QStringLiteral("NONE"))
{
    QFile::remove(path);
    const QString folder = path.left(path.lastIndexOf(u'/'));
    return rodaIsql(folder,
                    QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET %2;\n%3\nCOMMIT;\n")
                        .arg(path, defaultSet, script),
                    connectionSet);
}

// An embedded connection through driver ("QIBASE" or ours), opened as the owner.
inline QSqlDatabase abreBase(const QString &driver, const QString &name, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.open();
    return db;
}

inline void fechaBase(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
