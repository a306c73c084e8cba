#pragma once

#include <QString>
#include <QStringList>

// Text as Firebird compares and reads it, and text pasted into a statement.

// Firebird compares texts as if the shorter one were padded with blanks: two texts
// are equal for it when they are equal without their trailing blanks. A CHAR value
// keeps its padding as read; a comparison that the database would make drops it.
QString semBrancosFinais(QString texto);
bool igualNoBanco(const QString &a, const QString &b);

// A value pasted into a statement as a literal, quotes doubled. The connection has no
// character set and sends the statement as Windows-1252, so a plain literal is text of
// no set: right for ASCII in every database, and for the other letters only in NONE
// and Windows-1252 columns. A literal with other letters therefore names its set:
// _WIN1252 '...' (which Firebird converts to any column's set, NONE included), or,
// when Windows-1252 lacks one of them, its UTF-8 bytes as _UTF8 x'...'.
QString literalSql(const QString &texto);

// The values of a list of literals as literalSql() writes them ("'a',_WIN1252 'b'").
QStringList valoresDaListaSql(const QString &lista);
