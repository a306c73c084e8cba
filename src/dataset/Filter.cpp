#include "dataset/Filter.h"

#include <cmath>

namespace {

// Upper-casing of the suite touches the letters a to z only; accented letters stay as they are.
inline char16_t foldAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

bool containsFolded(QStringView haystack, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    const qsizetype last = haystack.size() - needle.size();
    const char16_t first = foldAscii(needle.at(0).unicode());
    for (qsizetype start = 0; start <= last; ++start) {
        if (foldAscii(haystack.at(start).unicode()) != first)
            continue;
        qsizetype i = 1;
        while (i < needle.size() && foldAscii(haystack.at(start + i).unicode()) == foldAscii(needle.at(i).unicode()))
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

} // namespace

bool Filter::matches(const QVariant &value) const
{
    if (!value.isValid())
        return false;
    switch (kind) {
    case Kind::BeginsWith:
        if (value.typeId() == QMetaType::QString)
            return static_cast<const QString *>(value.constData())->startsWith(text);
        return value.toString().startsWith(text);
    case Kind::ContainsNoCase:
        if (value.typeId() == QMetaType::QString)
            return containsFolded(*static_cast<const QString *>(value.constData()), text);
        return containsFolded(value.toString(), text);
    case Kind::IntEquals:
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            return std::isfinite(d) && d == static_cast<double>(number);
        }
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            return ok && n == number;
        }
        return value.canConvert<qint64>() && value.toLongLong() == number;
    }
    return false;
}
