#include "dataset/ClientDataSet.h"

#include "base/Errors.h"
#include "dataset/TextoSql.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

const QString &asText(const QVariant &value)
{
    static const QString empty;
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    return empty;
}

// Order of two stored values of one field; Null (an invalid QVariant once stored) comes first.
int compareValues(const FieldDef &field, const QVariant &left, const QVariant &right)
{
    const bool leftNull = !left.isValid();
    const bool rightNull = !right.isValid();
    if (leftNull || rightNull)
        return int(rightNull) - int(leftNull);
    if (field.isText())
        return asText(left).compare(asText(right), Qt::CaseSensitive);
    switch (field.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 a = left.toLongLong(), b = right.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Float:
    case FieldType::Bcd: {
        const double a = left.toDouble(), b = right.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Date: {
        const QDate a = left.toDate(), b = right.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime a = left.toDateTime(), b = right.toDateTime();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Boolean:
        return int(left.toBool()) - int(right.toBool());
    default:
        return left.toString().compare(right.toString());
    }
}

bool sameValue(const FieldDef &field, const QVariant &left, const QVariant &right)
{
    return compareValues(field, left, right) == 0;
}

} // namespace

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

// ---------------------------------------------------------------- fields

void ClientDataSet::setFields(const FieldDefs &fields)
{
    replaceContents(fields, {});
}

int ClientDataSet::fieldIndex(const QString &name) const
{
    // Names are usually written as declared (upper case); skip the conversion then.
    const auto exact = m_fieldByName.constFind(name);
    if (exact != m_fieldByName.constEnd())
        return exact.value();
    return m_fieldByName.value(name.toUpper(), -1);
}

int ClientDataSet::field(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw SiopeError(QStringLiteral("Campo não encontrado: %1").arg(name));
    return index;
}

void ClientDataSet::replaceContents(const FieldDefs &fields, std::vector<std::vector<QVariant>> &&rows)
{
    QHash<QString, int> byName;
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = fields.at(i).name.toUpper();
        if (fields.at(i).name.isEmpty() || byName.contains(key))
            throw SiopeError(QStringLiteral("Nome de campo vazio ou repetido: \"%1\"").arg(fields.at(i).name));
        byName.insert(key, i);
    }
    m_fields = fields;
    m_fieldByName = std::move(byName);

    m_records.clear();
    m_records.reserve(rows.size());
    for (auto &values : rows) {
        values.resize(m_fields.size());
        m_records.push_back(Record{std::move(values), {}, RowStatus::Unchanged});
    }
    m_changeCount = 0;
    m_state = State::Browse;
    m_buffer.clear();
    dropUnknownSettings();
    rebuildView(-1);
    moveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    notifyReset();
}

void ClientDataSet::clear()
{
    replaceContents(m_fields, {});
}

// Filter and index survive a reload only when the new fields still have them.
void ClientDataSet::dropUnknownSettings()
{
    m_filterField = -1;
    if (m_filter) {
        m_filterField = fieldIndex(m_filter->field);
        if (m_filterField < 0)
            m_filter.reset();
    }
    m_indexFields.clear();
    for (const QString &name : std::as_const(m_indexNames)) {
        const int index = fieldIndex(name);
        if (index < 0) {
            m_indexNames.clear();
            m_indexFields.clear();
            break;
        }
        m_indexFields.push_back(index);
    }
}

// ---------------------------------------------------------------- view

bool ClientDataSet::passesFilter(const Record &record) const
{
    return !m_filter || m_filter->matches(record.values.at(m_filterField));
}

bool ClientDataSet::indexLess(int left, int right) const
{
    const Record &a = m_records.at(left);
    const Record &b = m_records.at(right);
    for (int field : m_indexFields) {
        const int order = compareValues(m_fields.at(field), a.values.at(field), b.values.at(field));
        if (order != 0)
            return order < 0;
    }
    return left < right;
}

// Whether the row at this position is still in index order with its neighbours.
bool ClientDataSet::staysInPlace(int position) const
{
    if (m_indexFields.empty())
        return true;
    const int record = m_view[position];
    return (position == 0 || indexLess(m_view[position - 1], record))
        && (position + 1 == int(m_view.size()) || indexLess(record, m_view[position + 1]));
}

int ClientDataSet::insertionPoint(int record) const
{
    if (m_indexFields.empty())
        return int(std::lower_bound(m_view.begin(), m_view.end(), record) - m_view.begin());
    return int(std::lower_bound(m_view.begin(), m_view.end(), record,
                                [this](int a, int b) { return indexLess(a, b); })
               - m_view.begin());
}

void ClientDataSet::rebuildView(int keepRecord)
{
    m_view.clear();
    m_view.reserve(m_records.size());
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (passesFilter(m_records[i]))
            m_view.push_back(i);
    }
    if (!m_indexFields.empty())
        std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return indexLess(a, b); });

    int position = keepRecord >= 0 ? positionOf(keepRecord) : -1;
    if (position < 0)
        position = m_view.empty() ? -1 : 0;
    m_position = position;
    m_bof = m_eof = m_view.empty();
}

int ClientDataSet::positionOf(int record) const
{
    if (record < 0 || record >= int(m_records.size()) || !passesFilter(m_records[record]))
        return -1;
    const int at = insertionPoint(record);
    return (at < int(m_view.size()) && m_view[at] == record) ? at : -1;
}

void ClientDataSet::setFilter(const Filter &filter)
{
    postIfEditing();
    const int index = field(filter.field);
    const int keep = m_position >= 0 ? m_view[m_position] : -1;
    m_filter = filter;
    m_filterField = index;
    rebuildView(keep);
    notifyReset();
}

void ClientDataSet::clearFilter()
{
    postIfEditing();
    if (!m_filter)
        return;
    const int keep = m_position >= 0 ? m_view[m_position] : -1;
    m_filter.reset();
    m_filterField = -1;
    rebuildView(keep);
    notifyReset();
}

void ClientDataSet::setIndexFieldNames(const QString &names)
{
    postIfEditing();
    QStringList list;
    std::vector<int> indexes;
    for (const QString &part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        indexes.push_back(field(name));
        list.append(name);
    }
    const int keep = m_position >= 0 ? m_view[m_position] : -1;
    m_indexNames = list;
    m_indexFields = std::move(indexes);
    rebuildView(keep);
    notifyReset();
}

// ---------------------------------------------------------------- cursor

void ClientDataSet::moveTo(int position)
{
    m_position = position;
}

bool ClientDataSet::setPosition(int position)
{
    postIfEditing();
    if (position < 0 || position >= int(m_view.size()))
        return false;
    m_bof = m_eof = false;
    if (position != m_position) {
        moveTo(position);
        notifyCurrent();
    }
    return true;
}

void ClientDataSet::first()
{
    postIfEditing();
    const int old = m_position;
    moveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    if (old != m_position)
        notifyCurrent();
}

void ClientDataSet::last()
{
    postIfEditing();
    const int old = m_position;
    moveTo(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
    if (old != m_position)
        notifyCurrent();
}

void ClientDataSet::next()
{
    postIfEditing();
    if (m_position + 1 >= int(m_view.size())) {
        m_eof = true;
        return;
    }
    m_bof = false;
    moveTo(m_position + 1);
    notifyCurrent();
}

void ClientDataSet::prior()
{
    postIfEditing();
    if (m_position <= 0) {
        m_bof = true;
        return;
    }
    m_eof = false;
    moveTo(m_position - 1);
    notifyCurrent();
}

// ---------------------------------------------------------------- values

QVariant ClientDataSet::value(int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        throw SiopeError(QStringLiteral("Campo não encontrado: %1").arg(field));
    if (m_state != State::Browse)
        return m_buffer.at(field);
    if (m_position < 0)
        return {};
    return m_records[m_view[m_position]].values.at(field);
}

QString ClientDataSet::text(int field) const
{
    const QVariant current = value(field);
    return m_fields.at(field).displayText(current);
}

QVariant ClientDataSet::valueAt(int position, int field) const
{
    if (position < 0 || position >= int(m_view.size()) || field < 0 || field >= int(m_fields.size()))
        return {};
    return m_records[m_view[position]].values[field];
}

void ClientDataSet::setValue(int field, const QVariant &value)
{
    if (m_state == State::Browse)
        throw SiopeError(QStringLiteral("O conjunto de dados não está em edição (campo %1).")
                             .arg(field >= 0 && field < m_fields.size() ? m_fields.at(field).name : QString::number(field)));
    if (field < 0 || field >= int(m_fields.size()))
        throw SiopeError(QStringLiteral("Campo não encontrado: %1").arg(field));
    m_buffer[field] = m_fields.at(field).convert(value);
}

const QVariant &ClientDataSet::originalValue(int record, int field) const
{
    static const QVariant null;
    const Record &r = m_records.at(record);
    if (r.status == RowStatus::Modified)
        return r.original.at(field);
    if (r.status == RowStatus::Inserted)
        return null;
    return r.values.at(field);
}

// ---------------------------------------------------------------- editing

bool ClientDataSet::edit()
{
    if (m_state != State::Browse)
        return true;
    if (m_readOnly || m_position < 0)
        return false;
    m_buffer = m_records[m_view[m_position]].values;
    m_state = State::Edit;
    return true;
}

bool ClientDataSet::append()
{
    postIfEditing();
    if (m_readOnly || !m_insertAllowed)
        return false;
    m_buffer.assign(m_fields.size(), QVariant());
    m_state = State::Insert;
    return true;
}

void ClientDataSet::cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
}

void ClientDataSet::postIfEditing()
{
    if (m_state != State::Browse)
        post();
}

void ClientDataSet::setChanged(Record &record, RowStatus status)
{
    const bool wasChanged = record.status != RowStatus::Unchanged;
    const bool isChanged = status != RowStatus::Unchanged;
    record.status = status;
    if (!isChanged)
        record.original.clear();
    m_changeCount += int(isChanged) - int(wasChanged);
}

void ClientDataSet::post()
{
    if (m_state == State::Browse)
        return;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (m_fields.at(i).required && !m_buffer.at(i).isValid())
            throw SiopeError(QStringLiteral("O campo %1 precisa ter um valor.").arg(m_fields.at(i).name));
    }

    int record;
    int oldPosition = -1;
    if (m_state == State::Insert) {
        record = int(m_records.size());
        m_records.push_back(Record{std::move(m_buffer), {}, RowStatus::Unchanged});
        setChanged(m_records.back(), RowStatus::Inserted);
    } else {
        record = m_view[m_position];
        oldPosition = m_position;
        Record &r = m_records[record];
        bool differs = false;
        for (int i = 0; i < int(m_fields.size()) && !differs; ++i)
            differs = !sameValue(m_fields.at(i), r.values[i], m_buffer[i]);
        if (!differs) {
            cancel();
            return;
        }
        if (r.status == RowStatus::Unchanged) {
            r.original = r.values;
            setChanged(r, RowStatus::Modified);
        }
        r.values = std::move(m_buffer);
        // Edited back to what the database holds: nothing left to send.
        if (r.status == RowStatus::Modified) {
            bool backToOriginal = true;
            for (int i = 0; i < int(m_fields.size()) && backToOriginal; ++i)
                backToOriginal = sameValue(m_fields.at(i), r.original[i], r.values[i]);
            if (backToOriginal)
                setChanged(r, RowStatus::Unchanged);
        }
    }
    m_state = State::Browse;
    m_buffer.clear();

    // Keep the view in step: the row may leave the filter or move in the index.
    const bool visible = passesFilter(m_records[record]);
    if (oldPosition >= 0 && visible && staysInPlace(oldPosition)) {
        notifyRow(oldPosition);
        return;
    }
    if (oldPosition >= 0)
        m_view.erase(m_view.begin() + oldPosition);
    const int previous = m_position;
    if (visible) {
        const int at = (m_indexFields.empty() && oldPosition >= 0) ? oldPosition : insertionPoint(record);
        m_view.insert(m_view.begin() + at, record);
        m_position = at;
    } else if (m_view.empty()) {
        m_position = -1;
    } else {
        m_position = std::clamp(oldPosition >= 0 ? oldPosition : previous, 0, int(m_view.size()) - 1);
    }
    m_bof = m_eof = m_view.empty();

    if (oldPosition >= 0 && oldPosition == m_position && m_view[m_position] == record) {
        notifyRow(m_position);
    } else {
        notifyReset();
    }
}

// ---------------------------------------------------------------- change log

QList<int> ClientDataSet::changedRecords() const
{
    QList<int> result;
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (m_records[i].status != RowStatus::Unchanged)
            result.append(i);
    }
    return result;
}

void ClientDataSet::mergeChangeLog()
{
    postIfEditing();
    for (Record &record : m_records)
        setChanged(record, RowStatus::Unchanged);
}

void ClientDataSet::mergeRecords(const QList<int> &records)
{
    for (int record : records) {
        if (record >= 0 && record < int(m_records.size()))
            setChanged(m_records[record], RowStatus::Unchanged);
    }
}

void ClientDataSet::removeRecords(std::vector<int> records)
{
    if (records.empty())
        return;
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    // Records after a removed one move down; renumber once.
    std::vector<int> newNumber(m_records.size(), -1);
    std::vector<Record> kept;
    kept.reserve(m_records.size() - records.size());
    auto removed = records.begin();
    for (int i = 0; i < int(m_records.size()); ++i) {
        if (removed != records.end() && *removed == i) {
            ++removed;
            continue;
        }
        newNumber[i] = int(kept.size());
        kept.push_back(std::move(m_records[i]));
    }
    m_records = std::move(kept);
    const int keep = m_position >= 0 ? newNumber[m_view[m_position]] : -1;
    rebuildView(keep);
}

void ClientDataSet::revertRecord(int record)
{
    cancel();
    if (record < 0 || record >= int(m_records.size()))
        return;
    Record &r = m_records[record];
    const int keep = m_position >= 0 ? m_view[m_position] : -1;
    if (r.status == RowStatus::Inserted) {
        setChanged(r, RowStatus::Unchanged);
        removeRecords({record});
    } else if (r.status == RowStatus::Modified) {
        r.values = std::move(r.original);
        setChanged(r, RowStatus::Unchanged);
        rebuildView(keep);
    }
    notifyReset();
}

void ClientDataSet::cancelUpdates()
{
    cancel();
    std::vector<int> inserted;
    for (int i = 0; i < int(m_records.size()); ++i) {
        Record &r = m_records[i];
        if (r.status == RowStatus::Modified)
            r.values = std::move(r.original);
        else if (r.status == RowStatus::Inserted)
            inserted.push_back(i);
        setChanged(r, RowStatus::Unchanged);
    }
    const int keep = m_position >= 0 ? m_view[m_position] : -1;
    if (inserted.empty())
        rebuildView(keep);
    else
        removeRecords(std::move(inserted));
    notifyReset();
}

// ---------------------------------------------------------------- look-up

bool ClientDataSet::valueMatches(int field, const QVariant &stored, const QVariant &wanted, TextMatch match) const
{
    const FieldDef &def = m_fields.at(field);
    if (def.isText()) {
        const QString &have = asText(stored);
        const QString &want = asText(wanted);
        switch (match) {
        case TextMatch::Prefix: return have.startsWith(want);
        case TextMatch::WithoutTrailingBlanks: return igualNoBanco(have, want);
        case TextMatch::Exact: break;
        }
        return have == want;
    }
    if (!wanted.isValid() || !stored.isValid())
        return !wanted.isValid() && !stored.isValid();
    return sameValue(def, stored, wanted);
}

int ClientDataSet::find(const QStringList &fields, const QVariantList &values, bool partialLastKey) const
{
    return findMatching(fields, values, partialLastKey ? TextMatch::Prefix : TextMatch::Exact, TextMatch::Exact);
}

int ClientDataSet::findAsDatabase(const QStringList &fields, const QVariantList &values) const
{
    return findMatching(fields, values, TextMatch::WithoutTrailingBlanks, TextMatch::WithoutTrailingBlanks);
}

int ClientDataSet::findMatching(const QStringList &fields, const QVariantList &values, TextMatch lastKey,
                                TextMatch others) const
{
    if (fields.isEmpty() || fields.size() != values.size())
        throw SiopeError(QStringLiteral("Busca com campos e valores que não se correspondem."));
    std::vector<int> indexes;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const int index = field(fields.at(i));
        indexes.push_back(index);
        QVariant value = m_fields.at(index).convert(values.at(i));
        if (m_fields.at(index).isText() && value.isNull())
            value = QString();
        wanted.append(value);
    }
    const int last = int(indexes.size()) - 1;
    const auto matchOf = [&](int i) { return i == last ? lastKey : others; };
    auto rowMatches = [&](int position) {
        const Record &record = m_records[m_view[position]];
        for (int i = 0; i <= last; ++i) {
            if (!valueMatches(indexes[i], record.values[indexes[i]], wanted.at(i), matchOf(i)))
                return false;
        }
        return true;
    };

    int start = 0;
    // Ordered by the first key field: jump to where its value begins. Texts equal but
    // for their trailing blanks need not lie together: those are searched throughout.
    const int firstField = indexes.front();
    const QVariant &firstValue = wanted.front();
    if (!m_indexFields.empty() && m_indexFields.front() == firstField && !firstValue.isNull()
        && !(m_fields.at(firstField).isText() && asText(firstValue).isEmpty())
        && matchOf(0) != TextMatch::WithoutTrailingBlanks) {
        const FieldDef &def = m_fields.at(firstField);
        start = int(std::partition_point(m_view.begin(), m_view.end(),
                                         [&](int record) {
                                             return compareValues(def, m_records[record].values[firstField], firstValue) < 0;
                                         })
                    - m_view.begin());
        for (int position = start; position < int(m_view.size()); ++position) {
            if (!valueMatches(firstField, m_records[m_view[position]].values[firstField], firstValue, matchOf(0)))
                return -1;
            if (rowMatches(position))
                return position;
        }
        return -1;
    }

    for (int position = start; position < int(m_view.size()); ++position) {
        if (rowMatches(position))
            return position;
    }
    return -1;
}

bool ClientDataSet::locate(const QStringList &fields, const QVariantList &values, bool partialLastKey)
{
    postIfEditing();
    const int position = find(fields, values, partialLastKey);
    if (position < 0)
        return false;
    setPosition(position);
    return true;
}

// ---------------------------------------------------------------- display updates

void ClientDataSet::disableControls()
{
    ++m_disabledCount;
}

void ClientDataSet::enableControls()
{
    if (m_disabledCount == 0)
        return;
    if (--m_disabledCount == 0)
        Q_EMIT dataSetChanged();
}

void ClientDataSet::notifyReset()
{
    if (m_disabledCount == 0)
        Q_EMIT dataSetChanged();
}

void ClientDataSet::notifyRow(int position)
{
    if (m_disabledCount == 0)
        Q_EMIT rowChanged(position);
}

void ClientDataSet::notifyCurrent()
{
    if (m_disabledCount == 0)
        Q_EMIT currentChanged(m_position);
}
