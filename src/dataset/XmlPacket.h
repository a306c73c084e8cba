#pragma once

#include <QByteArray>
#include <QString>

class ClientDataSet;

// Client-dataset XML data packets: the files the suite's Windows programs
// exchange (DATAPACKET Version="2.0", METADATA with FIELDS and PARAMS, ROWDATA
// with one ROW per row and the values as attributes; a Null value is an absent
// attribute).
//
// Reading accepts what those programs write: Windows-1252 bytes without an
// encoding declaration (always read as Windows-1252), a declared encoding (UTF-8
// among others) or a UTF-8 byte order mark, RowState
// attributes of a saved change log (deleted rows are dropped, modifications
// merged into their row), and the field types string, string.uni, fixed-width
// text (SUBTYPE="FixedChar"), i1/i2/i4/i8 and their unsigned kinds, r8, fixed
// (DECIMALS/WIDTH), date (yyyymmdd), dateTime (yyyymmddThh:nn:ssmmm) and boolean.
// A string.uni WIDTH counts bytes, two per character.
//
// Writing uses the classic form: first line <?xml version="1.0" standalone="yes"?>,
// Windows-1252 bytes and no encoding declaration; a character the code page lacks
// becomes a character reference; floats are plain decimals with "." and no
// exponent, in at most 15 significant digits; control characters other than tab,
// CR and LF cannot live in XML and are left out.
//
// Errors throw SiopeError whose message names the file ("Arquivo inválido: <path>"
// and the reason); a failed load leaves the dataset exactly as it was.
class XmlPacket
{
public:
    // Replaces the dataset's fields and rows with the file's; its filter and index stay set
    // when the new fields have them; the change log starts empty and the first row is current.
    static void load(ClientDataSet &dataSet, const QString &path);
    // Posts an edit in progress and writes every row of the dataset, in record order,
    // whatever its filter. The file is replaced only once it is completely written and
    // on disk; a failed save throws FileWriteError and leaves the old file as it was.
    static void save(ClientDataSet &dataSet, const QString &path);

    // The same on bytes in memory; sourceName stands for the file in messages.
    static void read(ClientDataSet &dataSet, const QByteArray &bytes, const QString &sourceName);
    static QByteArray write(ClientDataSet &dataSet);
};
