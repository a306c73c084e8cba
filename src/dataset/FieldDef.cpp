#include "dataset/FieldDef.h"

#include "base/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

const char *const kCaractereSemLugar =
    "Não é possível gravar o caractere %1 no campo %2 (%3): o conjunto de caracteres %4 do banco de dados não o "
    "contém.";

[[noreturn]] void refuse(const FieldDef &field, const QVariant &value)
{
    throw SiopeError(QStringLiteral("Valor inválido para o campo %1: \"%2\"").arg(field.name, value.toString()));
}

qint64 toWholeNumber(const FieldDef &field, const QVariant &value)
{
    bool ok = false;
    qint64 result = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18)
            refuse(field, value);
        result = static_cast<qint64>(d);
        ok = true;
        break;
    }
    case QMetaType::QString:
        result = value.toString().trimmed().toLongLong(&ok);
        break;
    default:
        result = value.toLongLong(&ok);
    }
    if (!ok)
        refuse(field, value);
    const qint64 low = field.type == FieldType::SmallInt ? -32768
                     : field.type == FieldType::Integer  ? std::numeric_limits<qint32>::min()
                                                         : std::numeric_limits<qint64>::min();
    const qint64 high = field.type == FieldType::SmallInt ? 32767
                      : field.type == FieldType::Integer  ? std::numeric_limits<qint32>::max()
                                                          : std::numeric_limits<qint64>::max();
    if (result < low || result > high)
        refuse(field, value);
    return result;
}

} // namespace

QVariant FieldDef::convert(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};

    if (isText()) {
        QString text = value.toString();
        if (size > 0 && text.size() > size)
            text.truncate(size);
        return text;
    }

    // An empty text means "no value" for every other kind, as a cleared grid cell does.
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};

    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return toWholeNumber(*this, value);
    case FieldType::Float:
    case FieldType::Bcd: {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                              : value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            refuse(*this, value);
        return d;
    }
    case FieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString)
            date = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        else
            date = value.toDate();
        if (!date.isValid())
            refuse(*this, value);
        return date;
    }
    case FieldType::DateTime: {
        QDateTime moment;
        if (value.typeId() == QMetaType::QDate)
            moment = value.toDate().startOfDay();
        else if (value.typeId() == QMetaType::QString)
            moment = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        else
            moment = value.toDateTime();
        if (!moment.isValid())
            refuse(*this, value);
        return moment;
    }
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed().toUpper();
            if (text == u"TRUE" || text == u"1")
                return true;
            if (text == u"FALSE" || text == u"0")
                return false;
            refuse(*this, value);
        }
        if (!value.canConvert<bool>())
            refuse(*this, value);
        return value.toBool();
    }
    default:
        break;
    }
    return value;
}

QString FieldDef::displayText(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Float:
    case FieldType::Bcd: {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    case FieldType::Date:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case FieldType::DateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString FieldDef::characterNotHeld(const QString &text) const
{
    if (!isText() || !characterSet.isValid())
        return {};
    TextCodec codec(characterSet);
    QByteArray bytes;
    qsizetype refused = -1;
    if (!codec.isSupported() || codec.encode(text, bytes, refused) || refused < 0)
        return {};
    return describeCharacter(text, refused);
}

QString FieldDef::refusal(const QString &text, const QString &row) const
{
    const QString character = characterNotHeld(text);
    return character.isEmpty() ? QString()
                               : QString::fromUtf8(kCaractereSemLugar).arg(character, name, row, characterSet.name);
}
