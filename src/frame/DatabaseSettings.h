#pragma once

#include <QSqlDatabase>
#include <QString>

// The database login of the suite. It is a setting (environment variables
// SIOPE_DB_USER and SIOPE_DB_PASSWORD) whose default is the suite's own login;
// it is never written to a file, a log or the screen.
QString usuarioBanco();
QString senhaBanco();

// A Firebird connection through Qt's QIBASE driver, not yet open: dialect 3 (the
// driver's), the login above and the location: a file path for the embedded
// engine, or "host:path" for a server. The connection name must be unique.
QSqlDatabase novaConexaoFirebird(const QString &connectionName, const QString &location);

// Opens location on a temporary connection, closes it and releases it.
// True when the database could be opened; never shows or throws anything.
bool abreETestaBase(const QString &location);
