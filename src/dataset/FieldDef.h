#pragma once

#include "firebird/CharacterSets.h"

#include <QList>
#include <QString>
#include <QVariant>

// Kind of value a dataset field holds. Text keeps QString, the integer kinds
// qint64, Float and Bcd double, Date QDate, DateTime QDateTime, Boolean bool.
enum class FieldType {
    Text,       // variable-width text cut to the field's size
    FixedText,  // fixed-width text (SQL CHAR), kept as read: a CHAR value with its padding
    WideText,   // text declared as Unicode in a packet; held like Text
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Bcd,        // fixed-point number; held as double, written with its decimals
    Date,
    DateTime,
    Boolean,
};

// One field of a dataset. size is the width in characters of a text field
// (0 = unlimited) and the precision of a Bcd field; decimals is the scale of a Bcd field.
// characterSet is the set of the database column a text field was read from, learned
// when the rows were loaded (invalid otherwise): what may be written back into it.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;
    bool required = false;
    int decimals = 0;
    CharacterSet characterSet = {};

    static FieldDef text(const QString &name, int size, bool required = false)
    {
        return {name, FieldType::Text, size, required, 0};
    }
    static FieldDef fixedText(const QString &name, int size, bool required = false)
    {
        return {name, FieldType::FixedText, size, required, 0};
    }
    static FieldDef integer(const QString &name, bool required = false)
    {
        return {name, FieldType::Integer, 0, required, 0};
    }
    static FieldDef floating(const QString &name, bool required = false)
    {
        return {name, FieldType::Float, 0, required, 0};
    }
    static FieldDef date(const QString &name, bool required = false)
    {
        return {name, FieldType::Date, 0, required, 0};
    }

    bool isText() const
    {
        return type == FieldType::Text || type == FieldType::FixedText || type == FieldType::WideText;
    }
    bool isWholeNumber() const
    {
        return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
    }
    bool isNumber() const { return isWholeNumber() || type == FieldType::Float || type == FieldType::Bcd; }

    // The value as this field stores it: text cut to the width (blanks included: a
    // CHAR value keeps its padding), numbers and dates converted. A null or empty
    // non-text value gives Null. Throws SiopeError when the value does not fit the type.
    QVariant convert(const QVariant &value) const;

    // The first character of text that the column's character set cannot hold, as a
    // message names it ("ā" (U+0101)); empty when the set holds them all or is not known.
    QString characterNotHeld(const QString &text) const;
    // Why text cannot go into the column, naming the character, the field and the row
    // ("FICHA 2", as the caller names it); empty when the column can hold it.
    QString refusal(const QString &text, const QString &row) const;

    // The value as a grid shows it and as "as text" reads it: Null is empty,
    // numbers and dates follow the default locale, without thousands separators.
    QString displayText(const QVariant &value) const;

    bool operator==(const FieldDef &) const = default;
};

using FieldDefs = QList<FieldDef>;
