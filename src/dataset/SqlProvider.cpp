#include "dataset/SqlProvider.h"

#include "dataset/MensagemBanco.h"
#include "dataset/ClientDataSet.h"
#include "dataset/ObservadorInstrucoes.h"
#include "base/Errors.h"
#include "firebird/Firebird.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// Firebird's SQL type numbers for CHAR, with and without the nullable flag.
constexpr int sqlText = 452;
constexpr int sqlTextNullable = 453;

const QString recordNotFound = QStringLiteral("Registro não encontrado ou alterado por outro usuário.");
const QString newRecord = QStringLiteral("novo registro");

QString sqlName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

FieldDef fieldOfColumn(const QSqlField &column)
{
    FieldDef field;
    field.name = column.name();
    field.required = column.requiredStatus() == QSqlField::Required;
    switch (column.metaType().id()) {
    case QMetaType::QString: {
        const int sqlType = int(column.typeID());
        field.type = (sqlType == sqlText || sqlType == sqlTextNullable) ? FieldType::FixedText : FieldType::Text;
        // The driver gives a text column's width in characters.
        field.size = qMax(column.length(), 0);
        break;
    }
    case QMetaType::Int:
        field.type = column.length() == 2 ? FieldType::SmallInt : FieldType::Integer;
        break;
    case QMetaType::LongLong:
        field.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        field.type = FieldType::Float;
        break;
    case QMetaType::QDate:
        field.type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        field.type = FieldType::DateTime;
        break;
    case QMetaType::Bool:
        field.type = FieldType::Boolean;
        break;
    default:
        field.type = FieldType::Text;
        break;
    }
    return field;
}

QString trimmedRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

SqlProvider::SqlProvider(const QSqlDatabase &database) : m_database(database) {}

void SqlProvider::open(ClientDataSet &dataSet, const QString &statement, const QVariantMap &parameters) const
{
    fill(dataSet, read(statement, parameters));
}

void SqlProvider::open(ClientDataSet &dataSet, QSqlQuery &query) const
{
    fill(dataSet, read(query));
}

SqlProvider::Rows SqlProvider::read(const QString &statement, const QVariantMap &parameters) const
{
    observaInstrucao(m_database, statement, parameters);
    Rows rows;
    // The statement and all its rows as one piece of the connection's work.
    firebirdRunAside(m_database, [&] {
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            throw SiopeError(mensagemDoBanco(query.lastError()));
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            query.bindValue(u':' + it.key(), it.value());
        rows = fetchAll(query);
    });
    return rows;
}

SqlProvider::Rows SqlProvider::read(QSqlQuery &query) const
{
    Rows rows;
    firebirdRunAside(query.driver(), [&] { rows = fetchAll(query); });
    return rows;
}

SqlProvider::Rows SqlProvider::fetchAll(QSqlQuery &query) const
{
    if (!query.isActive() && !query.exec())
        throw SiopeError(mensagemDoBanco(query.lastError()));

    const QSqlRecord columns = query.record();
    FieldDefs fields;
    std::vector<int> columnOf;
    if (m_fieldDefs.isEmpty()) {
        for (int i = 0; i < columns.count(); ++i) {
            fields.append(fieldOfColumn(columns.field(i)));
            columnOf.push_back(i);
        }
    } else {
        fields = m_fieldDefs;
        for (const FieldDef &field : std::as_const(fields)) {
            int column = -1;
            for (int i = 0; i < columns.count() && column < 0; ++i) {
                if (columns.fieldName(i).compare(field.name, Qt::CaseInsensitive) == 0)
                    column = i;
            }
            if (column < 0)
                throw SiopeError(QStringLiteral("Campo não encontrado na consulta: %1").arg(field.name));
            columnOf.push_back(column);
        }
    }

    // What each text column may hold, for the save that writes it back.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).isText())
            fields[i].characterSet = firebirdColumnCharacterSet(query, columnOf[i]);
    }

    std::vector<bool> trim(fields.size(), false);
    for (const QString &name : m_trimmedFields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                trim[i] = true;
        }
    }

    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> values(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            if (query.isNull(columnOf[i]))
                continue;
            QVariant value = query.value(columnOf[i]);
            if (trim[i])
                value = trimmedRight(value.toString());
            values[i] = fields.at(i).convert(value);
        }
        rows.push_back(std::move(values));
    }
    if (query.lastError().isValid())
        throw SiopeError(mensagemDoBanco(query.lastError()));

    return {std::move(fields), std::move(rows)};
}

void SqlProvider::fill(ClientDataSet &dataSet, Rows rows) const
{
    dataSet.replaceContents(rows.fields, std::move(rows.values));
    dataSet.setReadOnly(m_readOnly);
}

QString SqlProvider::unwritableValue(const ClientDataSet &dataSet, int record, const std::vector<int> &keys,
                                     const std::vector<int> &updatable)
{
    const bool inserted = dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted;
    std::vector<int> written = updatable;
    if (inserted)
        written.insert(written.end(), keys.begin(), keys.end());
    for (int field : written) {
        const QVariant &value = dataSet.recordValue(record, field);
        const FieldDef &def = dataSet.fieldDef(field);
        if (value.isNull() || !def.characterSet.isValid() || (!inserted && value == dataSet.originalValue(record, field))
            || def.characterNotHeld(value.toString()).isEmpty())
            continue;
        QStringList key;
        for (int k : keys) {
            const QVariant &v = inserted ? dataSet.recordValue(record, k) : dataSet.originalValue(record, k);
            key << dataSet.fieldDef(k).name + QLatin1Char(' ') + dataSet.fieldDef(k).displayText(v);
        }
        return def.refusal(value.toString(), key.isEmpty() ? newRecord : key.join(QStringLiteral(", ")));
    }
    return {};
}

int SqlProvider::applyUpdates(ClientDataSet &dataSet)
{
    dataSet.postIfEditing();
    m_accepted.clear();
    QList<int> changed = dataSet.changedRecords();
    // An inserted row needs no key: only a row to update must be found by one.
    const bool updates = std::any_of(changed.cbegin(), changed.cend(), [&](int record) {
        return dataSet.recordStatus(record) != ClientDataSet::RowStatus::Inserted;
    });
    if (m_updateTable.isEmpty() || (updates && m_keyFields.isEmpty()))
        throw SiopeError(QStringLiteral("Tabela de gravação ou campos-chave não definidos."));

    std::vector<int> keys;
    for (const QString &name : std::as_const(m_keyFields))
        keys.push_back(dataSet.field(name));
    std::vector<int> updatable;
    if (m_updatableFields.isEmpty()) {
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            if (std::find(keys.begin(), keys.end(), i) == keys.end())
                updatable.push_back(i);
        }
    } else {
        for (const QString &name : std::as_const(m_updatableFields))
            updatable.push_back(dataSet.field(name));
    }

    if (m_applyInKeyOrder) {
        auto keyOf = [&](int record, int field) {
            return dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted ? dataSet.recordValue(record, field)
                                                                                     : dataSet.originalValue(record, field);
        };
        std::stable_sort(changed.begin(), changed.end(), [&](int left, int right) {
            for (int field : keys) {
                const QPartialOrdering order = QVariant::compare(keyOf(left, field), keyOf(right, field));
                if (order == QPartialOrdering::Less)
                    return true;
                if (order == QPartialOrdering::Greater)
                    return false;
            }
            return false;
        });
    }
    // Every value the save would write is checked against its column's character set
    // first: a row with a character the set cannot hold is refused before anything is
    // sent, and then nothing is sent at all.
    {
        int refusedBefore = 0;
        for (int record : changed) {
            const QString error = unwritableValue(dataSet, record, keys, updatable);
            if (error.isEmpty())
                continue;
            ++refusedBefore;
            if (m_reconcile)
                m_reconcile(dataSet, record, error);
        }
        if (refusedBefore > 0)
            return refusedBefore;
    }

    // Names quoted once: a large save builds the same statement for every row.
    const QString table = sqlName(m_updateTable);
    std::vector<QString> names;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        names.push_back(sqlName(dataSet.fieldDef(i).name));

    // What each changed row sends, built here from the dataset: which fields it writes,
    // its statement's shape (rows of one shape share a statement, whose text is made
    // once), and their values, one after another in values.
    struct Sent
    {
        int record = -1;
        int statement = -1;  // an index into texts; none when the row changed nothing that is written
        int firstValue = 0;
        int valueCount = 0;
        QString error;  // what the database said; empty when it took the row
    };
    constexpr int kInsert = -1;      // begins the shape of an inserted row: the fields written
    constexpr int kKeysFollow = -2;  // parts the fields an UPDATE sets from its keys, 1 for a Null key
    std::vector<int> inserted = keys;
    for (int field : updatable) {
        if (std::find(inserted.begin(), inserted.end(), field) == inserted.end())
            inserted.push_back(field);
    }
    auto textOf = [&](const std::vector<int> &shape) {
        QStringList columns;
        auto field = shape.cbegin();
        if (*field == kInsert) {
            for (++field; field != shape.cend(); ++field)
                columns.append(names[*field]);
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        }
        for (; *field != kKeysFollow; ++field)
            columns.append(names[*field] + QStringLiteral(" = ?"));
        QStringList conditions;
        for (int key : keys)
            conditions.append(names[key] + (*++field ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?")));
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + columns.join(QStringLiteral(", "))
               + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };

    std::vector<Sent> rows;
    rows.reserve(changed.size());
    std::vector<QVariant> values;
    QStringList texts;
    std::map<std::vector<int>, int> statementOfShape;
    std::vector<int> shape;
    for (int record : changed) {
        Sent row;
        row.record = record;
        row.firstValue = int(values.size());
        shape.clear();
        if (dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted) {
            shape.push_back(kInsert);
            for (int field : inserted) {
                const QVariant &value = dataSet.recordValue(record, field);
                if (value.isNull())
                    continue;
                shape.push_back(field);
                values.push_back(value);
            }
        } else {
            for (int field : updatable) {
                const QVariant &now = dataSet.recordValue(record, field);
                if (now == dataSet.originalValue(record, field))
                    continue;
                shape.push_back(field);
                values.push_back(now);
            }
            if (shape.empty()) {
                rows.push_back(std::move(row));
                continue;
            }
            shape.push_back(kKeysFollow);
            for (int field : keys) {
                const QVariant &key = dataSet.originalValue(record, field);
                shape.push_back(key.isNull() ? 1 : 0);
                if (!key.isNull())
                    values.push_back(key);
            }
        }
        const auto [found, added] = statementOfShape.try_emplace(shape, int(texts.size()));
        if (added)
            texts.append(textOf(shape));
        row.statement = found->second;
        row.valueCount = int(values.size()) - row.firstValue;
        rows.push_back(std::move(row));
    }

    // Every row sent as one piece of the connection's work, in the same order, each
    // tried whatever the others met.
    firebirdRunAside(m_database, [&] {
        // One prepared statement per distinct text; they do not outlive this call, since
        // a statement prepared before a commit cannot run after it.
        struct Statement
        {
            std::optional<QSqlQuery> query;
            QString prepareError;
        };
        std::vector<Statement> statements(texts.size());
        for (Sent &row : rows) {
            if (row.statement < 0)
                continue;
            Statement &statement = statements[row.statement];
            if (!statement.query) {
                statement.query.emplace(m_database);
                if (!statement.query->prepare(texts.at(row.statement)))
                    statement.prepareError = mensagemDoBanco(statement.query->lastError());
            }
            row.error = statement.prepareError;
            if (!row.error.isEmpty())
                continue;
            QSqlQuery &query = *statement.query;
            for (int i = 0; i < row.valueCount; ++i)
                query.bindValue(i, values[row.firstValue + i]);
            if (!query.exec())
                row.error = mensagemDoBanco(query.lastError());
            else if (query.numRowsAffected() == 0)
                row.error = recordNotFound;
        }
    });

    // The refused rows meet the reconcile handler here, in the order they were sent.
    int refused = 0;
    std::vector<int> cancelled;
    for (const Sent &row : rows) {
        if (row.error.isEmpty()) {
            m_accepted.append(row.record);
            continue;
        }
        ++refused;
        const ReconcileAction action =
            m_reconcile ? m_reconcile(dataSet, row.record, row.error) : ReconcileAction::KeepPending;
        if (action == ReconcileAction::CancelChange)
            cancelled.push_back(row.record);
    }

    // Undo from the last record back, so that dropping an inserted row does not renumber the rest.
    std::sort(cancelled.rbegin(), cancelled.rend());
    for (int record : cancelled) {
        if (dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted) {
            for (int &accepted : m_accepted) {
                if (accepted > record)
                    --accepted;
            }
        }
        dataSet.revertRecord(record);
    }
    return refused;
}
