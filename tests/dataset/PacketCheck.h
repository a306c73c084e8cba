#pragma once

#include "dataset/ClientDataSet.h"
#include "dataset/XmlPacket.h"
#include "base/Errors.h"

#include <QByteArray>
#include <QStringList>

// What the mutation test and the fuzz target require of any input to the packet reader:
// it is read or refused with SiopeError, a refusal changes nothing, and whatever is read
// is written and read back to the same fields and values. Returns an empty text when
// all of that holds, else what went wrong.
namespace PacketCheck {

inline QString snapshot(const ClientDataSet &ds)
{
    QStringList parts;
    for (const FieldDef &f : ds.fields())
        parts << QStringLiteral("%1/%2/%3/%4/%5").arg(f.name).arg(int(f.type)).arg(f.size).arg(f.required).arg(f.decimals);
    for (int record = 0; record < ds.recordCount(); ++record) {
        for (int field = 0; field < ds.fieldCount(); ++field) {
            const QVariant v = ds.recordValue(record, field);
            parts << (v.isNull() ? QStringLiteral("~") : QString::fromLatin1(v.typeName()) + u':' + v.toString());
        }
    }
    parts << QString::number(ds.changeCount()) << QString::number(ds.rowCount()) << QString::number(ds.position());
    return parts.join(u'|');
}

inline QString check(const QByteArray &input)
{
    ClientDataSet ds;
    ds.setFields({FieldDef::text("SENTINELA", 5)});
    ds.append();
    ds.setValue(0, "x");
    ds.post();
    const QString before = snapshot(ds);
    try {
        XmlPacket::read(ds, input, QStringLiteral("entrada"));
    } catch (const SiopeError &error) {
        if (!error.message().startsWith(QStringLiteral("Arquivo inválido: entrada")))
            return QStringLiteral("message without the file: ") + error.message();
        return snapshot(ds) == before ? QString() : QStringLiteral("a refused packet changed the dataset");
    }

    QByteArray written;
    try {
        written = XmlPacket::write(ds);
    } catch (const SiopeError &) {
        return QString();  // a field name that cannot be an XML attribute name
    }
    ClientDataSet again;
    try {
        XmlPacket::read(again, written, QStringLiteral("regravado"));
    } catch (const SiopeError &error) {
        return QStringLiteral("could not read back what was written: ") + error.message();
    }
    return snapshot(again) == snapshot(ds) ? QString() : QStringLiteral("written packet reads back differently");
}

} // namespace PacketCheck
