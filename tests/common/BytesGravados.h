#pragma once

// The bytes a text column holds, whatever its character set: what the suite's other
// programs will read back. Qt's driver decodes every text it returns (OCTETS too), so
// the bytes are asked one by one.
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The bytes of column in the first row of table that where selects ("FICHA = 101");
// "<null>" for Null, "<refused>" when a statement fails.
inline QByteArray bytesGravados(QSqlDatabase db, const QString &table, const QString &column, const QString &where)
{
    const QString octetos = QStringLiteral("CAST(%1 AS VARCHAR(8000) CHARACTER SET OCTETS)").arg(column);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT OCTET_LENGTH(%1) FROM %2 WHERE %3").arg(octetos, table, where)) || !q.next())
        return QByteArrayLiteral("<refused>");
    if (q.isNull(0))
        return QByteArrayLiteral("<null>");
    const int n = q.value(0).toInt();
    QByteArray bytes;
    for (int i = 1; i <= n; ++i) {
        QSqlQuery b(db);
        if (!b.exec(QStringLiteral("SELECT ASCII_VAL(SUBSTRING(%1 FROM %2 FOR 1)) FROM %3 WHERE %4")
                        .arg(octetos)
                        .arg(i)
                        .arg(table, where))
            || !b.next())
            return QByteArrayLiteral("<refused>");
        bytes.append(char(b.value(0).toInt()));
    }
    return bytes;
}
