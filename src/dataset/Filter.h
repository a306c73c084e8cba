#pragma once

#include <QString>
#include <QVariant>

// One condition that keeps a row in a dataset's view. It is always built from
// a field name and a value, never parsed from typed text, so an apostrophe or a
// "%" typed by the user is just one more character to look for.
struct Filter
{
    enum class Kind {
        BeginsWith,      // the field's text begins with the value (case-sensitive)
        ContainsNoCase,  // the field's text contains the value; only a-z and A-Z are folded
        IntEquals,       // the field's whole number equals the value
    };

    QString field;
    Kind kind = Kind::BeginsWith;
    QString text;
    qint64 number = 0;

    static Filter beginsWith(const QString &field, const QString &prefix)
    {
        return {field, Kind::BeginsWith, prefix, 0};
    }
    static Filter containsNoCase(const QString &field, const QString &part)
    {
        return {field, Kind::ContainsNoCase, part, 0};
    }
    static Filter intEquals(const QString &field, qint64 value)
    {
        return {field, Kind::IntEquals, {}, value};
    }

    // Whether a stored value passes. A Null value (an invalid QVariant, as datasets store it) never does.
    bool matches(const QVariant &value) const;

    bool operator==(const Filter &) const = default;
};
