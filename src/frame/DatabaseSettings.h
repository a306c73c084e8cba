#pragma once

#include <QSqlDatabase>
#include <QString>

// The database login of the suite. It is a setting (environment variables
// SIOPE_DB_USER and SIOPE_DB_PASSWORD) whose default is the suite's own login;
// it is never written to a file, a log or the screen.
QString usuarioBanco();
QString senhaBanco();

// A Firebird connection through the program's driver (firebird/Firebird.h), not yet
// open, as the suite's programs connect: dialect 3, no connection character set, the
// login above, the role name "RoleName", read-committed transactions waiting on locks;
// the location is a file path for the embedded engine, or "host:path" for a server.
// The connection name must be unique.
QSqlDatabase novaConexaoFirebird(const QString &connectionName, const QString &location);

// Points a connection made by novaConexaoFirebird() at another location, with the
// attachment options of that location.
void defineLocalConexao(QSqlDatabase &db, const QString &location);

// True when location names a server's database ("host:path", "host/port:path"), false
// for a file of the embedded engine.
bool ehServidor(const QString &location);

// The share of a database that the engine's cache must hold for the expense sources
// to be read beside the expense check: 1 / kParteDaBaseAoLado of its pages.
constexpr int kParteDaBaseAoLado = 3;

// The pages of the embedded engine's page cache that every attachment of the program
// asks for a database file (DefaultDbCachePages): the file's pages, up to a memory
// budget; where that falls short of the share above and the attachments share one
// cache, the share, up to a second, larger budget. An engine with one cache per
// database takes the number from the attachment that opens the file first, so all
// attachments of a file ask alike (it is worked out once per location); the program's
// own embedded engine gives each attachment the cache it asks for
// (opcoesConexaoDeLeitura() asks less). 0, the engine's own default, for a server's
// database ("host:path": its cache is the server's), for a file whose header cannot
// be read, and where the budget would give no more than the default.
int paginasDeCache(const QString &location);

// The options of an attachment to location that only scans tables (the expense
// sources): where the embedded engine gives each attachment a cache of its own
// (firebird/EmbeddedEngine.h), a small cache, as a scan reads each page once; elsewhere
// the location's own (the cache is then the database's, not the attachment's).
QString opcoesConexaoDeLeitura(const QString &location);

// Opens location on a temporary connection, closes it and releases it.
// True when the database could be opened; never shows or throws anything.
bool abreETestaBase(const QString &location);
